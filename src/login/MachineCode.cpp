/*
 * Makes the machine code by writing two processor words as fixed-width hexadecimal.
 */
#include "login/MachineCode.h"

#include "platform/ProcessorId.h"

QString FormatMachineCode(std::uint32_t featureFlags, std::uint32_t signature)
{
    return QStringLiteral("%1%2")
        .arg(featureFlags, 8, 16, QLatin1Char('0'))
        .arg(signature, 8, 16, QLatin1Char('0'))
        .toUpper();
}

QString GetMachineCode()
{
    // Must come before the read, so that the identification is taken on the first processor
    // whenever the binding succeeds.
    platform::bindProcessToFirstProcessor();
    const platform::ProcessorIdentification id = platform::readProcessorIdentification();
    return FormatMachineCode(id.featureFlags, id.signature);
}
