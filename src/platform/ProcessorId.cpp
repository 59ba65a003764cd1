/*
 * Reads two identifying words of the processor and pins the process to processor 0. On x86 the
 * words describe the processor the calling thread is running on, so a caller wanting a stable
 * answer binds first. A word that cannot be read stays 0.
 */
#include "platform/ProcessorId.h"

#include <QtGlobal>

#if defined(Q_PROCESSOR_X86) && !defined(Q_CC_MSVC)
#include <cpuid.h>
#elif defined(Q_PROCESSOR_X86) && defined(Q_CC_MSVC)
#include <intrin.h>
#endif

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(Q_OS_LINUX)
#include <QDir>
#include <QFile>
#include <sched.h>
#include <sys/auxv.h>
#endif

namespace platform {

ProcessorIdentification readProcessorIdentification()
{
    ProcessorIdentification id;
#if defined(Q_PROCESSOR_X86) && !defined(Q_CC_MSVC)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // Returns 0 when the processor does not offer leaf 1; both fields then keep their zeros.
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        id.featureFlags = edx;
        id.signature = eax;
    }
#elif defined(Q_PROCESSOR_X86) && defined(Q_CC_MSVC)
    int regs[4] = {};
    __cpuid(regs, 1);
    // __cpuid fills the array in the order EAX, EBX, ECX, EDX.
    id.featureFlags = std::uint32_t(regs[3]);
    id.signature = std::uint32_t(regs[0]);
#elif defined(Q_OS_LINUX)
    // No CPUID: the hardware capability word stands for the feature flags and
    // the main ID register of processor 0 (implementer, variant, part,
    // revision) for the signature. Both are fixed for a given computer.
    id.featureFlags = std::uint32_t(getauxval(AT_HWCAP));
    QFile midr(QStringLiteral("/sys/devices/system/cpu/cpu0/regs/identification/midr_el1"));
    // Base 0 accepts the "0x" prefix of the file's text: 0x00000000410fd034 gives the signature
    // 0x410FD034.
    if (midr.open(QIODevice::ReadOnly))
        id.signature = std::uint32_t(midr.readAll().trimmed().toULongLong(nullptr, 0));
#endif
    return id;
}

void bindProcessToFirstProcessor()
{
#if defined(Q_OS_WIN)
    SetProcessAffinityMask(GetCurrentProcess(), 1);
#elif defined(Q_OS_LINUX)
    cpu_set_t first;
    CPU_ZERO(&first);
    CPU_SET(0, &first);
    // Linux sets affinity per thread, so each thread listed for the process is bound in turn.
    const QStringList threads = QDir(QStringLiteral("/proc/self/task"))
                                    .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &thread : threads)
        sched_setaffinity(pid_t(thread.toInt()), sizeof first, &first);
    // Thread id 0 means the calling thread, which is thus bound even if the listing came back
    // empty.
    sched_setaffinity(0, sizeof first, &first);
#endif
}

} // namespace platform
