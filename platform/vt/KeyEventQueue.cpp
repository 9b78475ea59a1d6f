// The queue of the key events a terminal's bytes decode to.
#include "platform/vt/KeyEventQueue.h"

namespace quellivax::platform::vt {

void KeyEventQueue::feed(const uint8_t* bytes, size_t count, int64_t nowMs) {
    for (size_t i = 0; i < count; ++i) feedKeyByte(decoder_, bytes[i], nowMs, decoded_);
    queueDecoded();
}

void KeyEventQueue::feedFound(const uint8_t* bytes, size_t count, int64_t nowMs) {
    // Restarting the clock keeps feedKeyByte from settling first: with ESC at 100 and "[A" found
    // at 180, the 80 ms would otherwise give Esc, [ and A instead of Up.
    if (keyDecoderWaiting(decoder_)) decoder_.startedAtMs = nowMs;
    feed(bytes, count, nowMs);
}

std::optional<int64_t> KeyEventQueue::settlesAtMs() const {
    if (!keyDecoderWaiting(decoder_)) return std::nullopt;
    // Settling works from this very millisecond on: an ESC at 100 is due at 150.
    return decoder_.startedAtMs + EscapeTimeoutMs;
}

void KeyEventQueue::settle(int64_t nowMs) {
    settleKeyDecoder(decoder_, nowMs, decoded_);
    queueDecoded();
}

void KeyEventQueue::queueDecoded() {
    for (const KeyEvent& key : decoded_) {
        InputEvent event;
        event.key = key;
        push(event);
    }
    // Feed and settle both append here, so keys left behind would be queued twice.
    decoded_.clear();
}

}  // namespace quellivax::platform::vt
