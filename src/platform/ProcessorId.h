#pragma once

#include <cstdint>

namespace platform {

// The feature-flag word and the processor signature of the first processor:
// CPUID leaf 1 EDX and EAX on x86. Elsewhere the closest identification the
// platform offers (see ProcessorId.cpp).
struct ProcessorIdentification
{
    std::uint32_t featureFlags = 0; // EDX
    std::uint32_t signature = 0;    // EAX
};

ProcessorIdentification readProcessorIdentification();

// Binds every thread of the process to the first logical processor. Threads
// started later inherit the binding. Failures are ignored: the binding is a
// best effort and never stops the caller.
void bindProcessToFirstProcessor();

} // namespace platform
