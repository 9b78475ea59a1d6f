// The input events a cell console holds for the seam's peek and read, oldest
// first, as a console queues its own.
#pragma once

#include <cstddef>
#include <deque>

#include "platform/Platform.h"

namespace quellivax::platform::cells {

class EventQueue {
public:
    void push(const InputEvent& event) { events_.push_back(event); }
    bool empty() const { return events_.empty(); }
    size_t size() const { return events_.size(); }
    // The oldest event; false when none is queued. `take` also removes it.
    bool peek(InputEvent& event) const {
        if (events_.empty()) return false;
        event = events_.front();
        return true;
    }
    bool take(InputEvent& event) {
        if (!peek(event)) return false;
        events_.pop_front();
        return true;
    }

private:
    std::deque<InputEvent> events_;
};

}  // namespace quellivax::platform::cells
