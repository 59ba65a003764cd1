#pragma once

#include <QJsonObject>
#include <QString>

// Page-side code lives in .js and .html files built into the program as
// resources (":/appshell/<folder>/<file>"); these read them.
namespace channel {

// The text of a page file; a file missing from the program is a build fault.
QString pageFile(const QString &path);

// Where the wrapper (js/wrapper.js) takes the script and its constants. The
// lint and the syntax check of the test command wrap scripts with the same file.
inline constexpr char PageScriptBodyPlace[] = "/* script */";
inline constexpr char PageScriptProtocolPlace[] = "/* protocol */";

// `body` as a script to run: the body of a function that is called at once
// with `protocol`, so files name no constant themselves.
QString wrapPageScript(const QString &body, const QJsonObject &protocol);

// The script file at `path`, wrapped.
QString pageScript(const QString &path, const QJsonObject &protocol);

} // namespace channel
