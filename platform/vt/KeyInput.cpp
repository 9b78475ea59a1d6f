// The key events of a terminal's bytes, into the cell console's queue.
#include "platform/vt/KeyInput.h"

namespace quellivax::platform::vt {

void KeyInput::feed(const uint8_t* bytes, size_t count, int64_t nowMs) {
    for (size_t i = 0; i < count; ++i) feedKeyByte(decoder_, bytes[i], nowMs, decoded_);
    queueDecoded();
}

void KeyInput::feedFound(const uint8_t* bytes, size_t count, int64_t nowMs) {
    // The deadline moves before any byte is decoded: an ESC begun at 100 with more found at 180
    // gets 230 instead of the already passed 150.
    if (keyDecoderWaiting(decoder_)) decoder_.startedAtMs = nowMs;
    feed(bytes, count, nowMs);
}

std::optional<int64_t> KeyInput::settlesAtMs() const {
    if (!keyDecoderWaiting(decoder_)) return std::nullopt;
    // A point on the caller's clock, not a remaining wait; it may already be past.
    return decoder_.startedAtMs + EscapeTimeoutMs;
}

void KeyInput::settle(int64_t nowMs) {
    settleKeyDecoder(decoder_, nowMs, decoded_);
    queueDecoded();
}

void KeyInput::queueDecoded() {
    for (const KeyEvent& key : decoded_) {
        InputEvent event;
        event.key = key;
        queue_.push(event);
    }
    // The decoder only appends, so keys left here would be queued again by the next feed or
    // settle.
    decoded_.clear();
}

}  // namespace quellivax::platform::vt
