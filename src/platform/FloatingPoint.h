#pragma once

namespace platform {

// x87 control word 0x133F: every floating-point exception masked, 64-bit
// precision, round to nearest. Pages' scripts and the engine then never trap
// on a floating-point fault. No effect on other processors.
void setFloatingPointControlWord();

} // namespace platform
