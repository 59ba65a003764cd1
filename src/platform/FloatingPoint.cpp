/*
 * Loads the x87 control word by inline assembly or the 32-bit MSVC runtime; other builds, 64-bit
 * MSVC included, get an empty function.
 */
#include "platform/FloatingPoint.h"

#include <QtGlobal>

#if defined(Q_PROCESSOR_X86) && defined(Q_CC_MSVC) && !defined(Q_PROCESSOR_X86_64)
#include <float.h>
#endif

namespace platform {

// The control word is per-thread state, so a call changes it for the calling thread.
void setFloatingPointControlWord()
{
#if defined(Q_PROCESSOR_X86) && (defined(Q_CC_GNU) || defined(Q_CC_CLANG))
    const unsigned short controlWord = 0x133F;
    asm volatile("fldcw %0" : : "m"(controlWord));
#elif defined(Q_PROCESSOR_X86) && defined(Q_CC_MSVC) && !defined(Q_PROCESSOR_X86_64)
    _control87(_MCW_EM | _PC_64 | _RC_NEAR, _MCW_EM | _MCW_PC | _MCW_RC);
#endif
}

} // namespace platform
