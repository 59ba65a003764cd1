#pragma once

#include <QString>

namespace platform {
class WarningBox;
}

// The settings of app.config, read anew at every use.
namespace config {

inline const QString AppNameKey = QStringLiteral("appName");
inline const QString UrlKey = QStringLiteral("url");
inline const QString DialogBoxTitleKey = QStringLiteral("dialogBoxTitle");
inline const QString AppUrlKey = QStringLiteral("appURL");
inline const QString CustomerNumberKey = QStringLiteral("customerNumber");
// Optional: further origins of the web application that may receive the
// login data (login/HandOffRule.h).
inline const QString LoginOriginsKey = QStringLiteral("loginOrigins");

// "app.config" in the directory of the running program file.
QString configFilePath();

// The text that leads the warning of a failed read of `key`.
QString warningPrefix(const QString &key);

// Reads one setting from the file at `path`. Throws platform::Error with the
// user-facing message when the file cannot be read or parsed, or when the
// key's element holds more than a single text.
QString readSetting(const QString &path, const QString &key);

// The same, from the file's bytes.
QString readSettingFromSource(const QByteArray &source, const QString &key);

} // namespace config

// Reads `key` from app.config beside the program. Never fails towards the
// caller: a failure shows `warnings` (the key's prefix, then the message)
// and yields empty text. Never writes the file.
QString ReadConfigValue(const QString &key, platform::WarningBox &warnings);

// The same, from an explicit file.
QString ReadConfigValueFrom(const QString &path, const QString &key, platform::WarningBox &warnings);
