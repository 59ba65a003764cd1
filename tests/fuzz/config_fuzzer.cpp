// File bytes -> every key's value or warning text.
#include "config/ConfigFile.h"
#include "platform/Error.h"

#include <QString>
#include <cstddef>
#include <cstdint>

// Runs the input through the reader once for each of five settings. A value or an Error with text
// passes; an Error with an empty message traps.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Wraps the fuzzer's buffer without copying, so nothing may use source after this call
    // returns.
    const QByteArray source = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QString &key : {config::AppNameKey, config::UrlKey, config::DialogBoxTitleKey, config::AppUrlKey,
                               config::CustomerNumberKey}) {
        try {
            const QString value = config::readSettingFromSource(source, key);
            (void)value;
        } catch (const platform::Error &error) {
            if (error.message().isEmpty())
                __builtin_trap(); // every failure tells the user something
        }
    }
    return 0;
}
