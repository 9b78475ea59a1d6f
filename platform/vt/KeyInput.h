// The key events a terminal's bytes decode to, queued for the seam's peek and
// read in the cell console's queue, as a console queues its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Platform.h"
#include "platform/cells/EventQueue.h"
#include "platform/vt/KeyDecoder.h"

namespace quellivax::platform::vt {

class KeyInput {
public:
    // The keys go into `queue`, which outlives this.
    explicit KeyInput(cells::EventQueue& queue) : queue_(queue) {}
    // Decodes bytes read at `nowMs`; every key they complete is queued.
    void feed(const uint8_t* bytes, size_t count, int64_t nowMs);
    // The same for bytes the program found waiting to be read at `nowMs`:
    // they go on with an unfinished sequence however long ago it began, since
    // they were there before the program looked. A lone ESC is one that the
    // program, looking, saw nothing follow within the timeout.
    void feedFound(const uint8_t* bytes, size_t count, int64_t nowMs);
    // Queues what waited too long by `nowMs` (a lone ESC is then the Esc key).
    void settle(int64_t nowMs);
    // When settle is next due to decide on bytes that wait for more, if any do.
    std::optional<int64_t> settlesAtMs() const;

private:
    void queueDecoded();

    cells::EventQueue& queue_;
    KeyDecoder decoder_;
    std::vector<KeyEvent> decoded_;
};

}  // namespace quellivax::platform::vt
