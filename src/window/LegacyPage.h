#pragma once

#include <QString>
#include <QUrl>
#include <QWebEngineUrlRequestInfo>

class BrowserControl;
class QWebEngineProfile;

// Pages written for the old browser control call what today's engine lacks
// (ActiveXObject, attachEvent, showModalDialog, ...). Every page of the shell
// gets a script, run in each frame before the page's own scripts, that
// provides those calls over what the engine has (LegacyPage.js).
namespace window {

// Gives every page of the profile the legacy page script. It is the profile's,
// not each page's: the engine runs a closed page's own scripts again in the
// next page that shares its process, so a script given to each page would
// run more than once per document, and say nothing reliable about the page.
void attachLegacyPages(QWebEngineProfile &profile);

QString legacyPageScript();

// The engine starts a page's next process after a renderer loss without the
// profile's scripts: a control whose renderer was lost gets the script as its
// own page's.
void keepLegacyPageAfterLoss(BrowserControl &control);

// Every request of the dialog scheme passes the asking page's request
// interceptor first: only a script's request (XMLHttpRequest) goes on, and
// the shell notes which page made it.
bool admitDialogRequest(BrowserControl &control, const QUrl &url, QWebEngineUrlRequestInfo::ResourceType type);

// The control whose page made the admitted request `url`, once; none for a
// request no interceptor admitted, or whose page is gone.
BrowserControl *takeDialogCaller(const QUrl &url);

} // namespace window
