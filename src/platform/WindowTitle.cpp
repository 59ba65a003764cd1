/*
 * Doubles every "[*]" in a copy of the caption: "a[*]b" becomes "a[*][*]b".
 */
#include "platform/WindowTitle.h"

namespace platform {

QString titleAsWritten(const QString &caption)
{
    QString title = caption;
    return title.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
}

} // namespace platform
