// Start-up and shutdown: the floating-point environment, the exit steps in
// reverse order of registration, and the exit status.
#pragma once

#include <array>
#include <cstddef>

namespace quellivax::runtime {

using ExitStep = void (*)();

struct ExitSteps {
    static constexpr size_t Capacity = 8;
    std::array<ExitStep, Capacity> steps{};
    size_t count = 0;
    bool initialized = false;  // initRuntime has run its body
};

ExitSteps& exitSteps();

void initRuntime();
void finalizeRuntime();
void registerExitStep(ExitStep step);
[[noreturn]] void endProgram(int code);

}  // namespace quellivax::runtime
