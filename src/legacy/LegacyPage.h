#pragma once

#include <QString>

class QWebEngineProfile;

// Pages written for the old browser control call what today's engine lacks
// (ActiveXObject, attachEvent, showModalDialog, ...). Every page of the shell
// gets a script, run in each frame before the page's own scripts, that
// provides those calls over what the engine has (the sections of js/, joined
// in name order when the program is built).
namespace legacy {

// The script as pages run it.
QString legacyPageScript();

// Gives every page of the profile the legacy page script. It is the profile's,
// not each page's: the engine runs a closed page's own scripts again in the
// next page that shares its process, so a script given to each page would
// run more than once per document, and say nothing reliable about the page.
void attachLegacyPages(QWebEngineProfile &profile);

} // namespace legacy
