#pragma once

#include <QString>

namespace platform {

// A caption as Qt must be given it to show it as written: Qt reads "[*]" in
// a window title as the place of its modified marker, and "[*][*]" as "[*]".
QString titleAsWritten(const QString &caption);

} // namespace platform
