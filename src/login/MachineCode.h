#pragma once

#include <QString>
#include <cstdint>

// 16 uppercase hexadecimal digits: the feature flags, then the signature.
QString FormatMachineCode(std::uint32_t featureFlags, std::uint32_t signature);

// The computer's machine code from the processor identification. Binds the
// whole process to the first logical processor, for good, as a side effect.
QString GetMachineCode();
