#pragma once

#include <QLocale>

namespace app {

// Loads Qt's own translations (file, print and other standard dialogs, the
// engine's texts) for `locale` from Qt's translations folder, so that Qt's
// dialogs speak the system's language. True when Qt's base texts were found.
bool installQtTranslations(const QLocale &locale = QLocale());

} // namespace app
