// Address and customer number -> login request.
#include "login/LoginRequest.h"
#include "platform/Error.h"

#include <QDateTime>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = input.indexOf('\0');
    const QString address = QString::fromUtf8(split < 0 ? input : input.left(split));
    const QString customerNumber = split < 0 ? QString() : QString::fromUtf8(input.mid(split + 1));
    const QDateTime time(QDate(2013, 12, 26), QTime(3, 39, 36, int(size % 1000)));

    IsLoginNavigation(address);
    FormEncode(address);
    try {
        const LoginRequest request =
            BuildLoginRequest(address, QStringLiteral("BFEBFBFF000906EA"), time, [&] { return customerNumber; });
        // The re-issued request must pass the next time, or it would loop.
        if (IsLoginNavigation(request.address) || !request.address.startsWith(address))
            __builtin_trap();
        if (request.bodyBytes.size() != request.body.size() || request.headers.size() != 50)
            __builtin_trap();
    } catch (const platform::Error &error) {
        // Only a character that does not fit one byte may fail the build.
        bool wide = false;
        for (QChar c : customerNumber)
            wide = wide || c.unicode() > 0xFF;
        if (!wide || error.message().isEmpty())
            __builtin_trap();
    }
    return 0;
}
