// The runtime's process-wide records.
#include "runtime/Random.h"
#include "runtime/Runtime.h"

namespace quellivax::runtime {

namespace {
// These three are constant-initialised at load, before dynamic initialisers run, so even another
// file's static constructor can use the accessors below.
RandomGenerator generatorState;
Clock clockState;
ExitSteps exitStepState;
}  // namespace

RandomGenerator& randomGenerator() { return generatorState; }
Clock& clock() { return clockState; }
ExitSteps& exitSteps() { return exitStepState; }

}  // namespace quellivax::runtime
