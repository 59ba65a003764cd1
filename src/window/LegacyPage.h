#pragma once

#include <QString>
#include <QUrl>
#include <QWebEngineUrlRequestInfo>

class BrowserControl;

// Pages written for the old browser control call what today's engine lacks
// (ActiveXObject, attachEvent, showModalDialog, ...). Every page of the shell
// gets a script, run in each frame before the page's own scripts, that
// provides those calls over what the engine has (LegacyPage.js).
namespace window {

// Gives the control's page the legacy page script. The script is the same for
// every page: the engine may run a closed page's scripts in a new page that
// shares its process, so nothing in it may say which page it is.
void attachLegacyPage(BrowserControl &control);

QString legacyPageScript();

// Every request of the dialog scheme passes the asking page's request
// interceptor first: only a script's request (XMLHttpRequest) goes on, and
// the shell notes which page made it.
bool admitDialogRequest(BrowserControl &control, const QUrl &url, QWebEngineUrlRequestInfo::ResourceType type);

// The control whose page made the admitted request `url`, once; none for a
// request no interceptor admitted, or whose page is gone.
BrowserControl *takeDialogCaller(const QUrl &url);

} // namespace window
