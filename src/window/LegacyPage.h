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

// Gives the control's page the legacy page script, with a token of its own:
// the page's scripts name it when they ask the shell for a dialog.
void attachLegacyPage(BrowserControl &control);

// The control whose page was given `token`; none once it is gone.
BrowserControl *legacyPageControl(const QString &token);

// The script for a page with `token`.
QString legacyPageScript(const QString &token);

// A request of the dialog scheme may go on only from a script's request
// (XMLHttpRequest) of the page that was given the token it carries.
bool isOwnDialogRequest(const BrowserControl &control, const QUrl &url,
                        QWebEngineUrlRequestInfo::ResourceType type);

} // namespace window
