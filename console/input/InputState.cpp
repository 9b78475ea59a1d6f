// The keyboard's process-wide records: the key queue and the input stream.
#include "console/input/Keyboard.h"
#include "console/input/LineInput.h"

namespace quellivax::console::input {

namespace {
KeyQueue queueState;
InputStream streamState;
}  // namespace

KeyQueue& keyQueue() { return queueState; }

void resetKeyQueue() {
    std::lock_guard<std::mutex> guard(queueState.lock);
    queueState.codes.fill(0);
    queueState.readIndex = 0;
    queueState.writeIndex = 0;
    queueState.keyArrived = false;
    queueState.altCode = 0;
    queueState.handlerInstalled = false;
}

InputStream& inputStream() { return streamState; }

}  // namespace quellivax::console::input
