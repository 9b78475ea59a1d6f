// Start-up and shutdown: the one-time floating-point set-up, the exit steps
// and the end of the process with its exit status.
#include "runtime/Runtime.h"

#include <cfenv>
#include <cstdlib>

#include "platform/Platform.h"

namespace quellivax::runtime {

namespace {

// Intermediate results get a 64-bit significand where the x87 unit is the one
// doing them; SSE arithmetic has no precision control and needs none, as the
// game only asks for at least double precision.
void setExtendedPrecision() {
#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
    uint16_t control = 0;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    // Precision control (bits 8-9) to 64-bit, rounding control (bits 10-11)
    // to nearest; the exception masks (bits 0-5) stay as they are.
    control = uint16_t((control & ~0x0F00u) | 0x0300u);
    __asm__ volatile("fldcw %0" : : "m"(control));
#endif
}

}  // namespace

void initRuntime() {
    ExitSteps& state = exitSteps();
    if (state.initialized) return;
    state.initialized = true;
    setExtendedPrecision();
    std::fesetround(FE_TONEAREST);
}

void finalizeRuntime() {
    // The runtime holds nothing that needs giving back at exit.
}

void registerExitStep(ExitStep step) {
    ExitSteps& state = exitSteps();
    if (step == nullptr || state.count >= ExitSteps::Capacity) return;
    state.steps[state.count++] = step;
}

void endProgram(int code) {
    ExitSteps& state = exitSteps();
    // Each step leaves the list before it runs, so none runs twice even if a
    // step ends the program itself.
    while (state.count > 0) {
        const ExitStep step = state.steps[--state.count];
        step();
    }
    platform::current().exitProcess(code);
    // The call through the seam does not carry the no-return promise.
    std::abort();
}

}  // namespace quellivax::runtime
