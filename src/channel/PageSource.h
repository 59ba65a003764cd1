#pragma once

#include <QJsonObject>
#include <QString>

// Page-side code lives in .js and .html files built into the program as
// resources (":/appshell/<folder>/<file>"); these read them.
namespace channel {

// The text of a page file; a file missing from the program is a build fault.
QString pageFile(const QString &path);

// A script file as a script to run: its text is the body of a function that
// is called at once with `protocol`, so files name no constant themselves.
QString pageScript(const QString &path, const QJsonObject &protocol);

} // namespace channel
