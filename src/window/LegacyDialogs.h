#pragma once

#include <QObject>

class QWebEngineUrlSchemeHandler;

// The shell's side of showModalDialog and showModelessDialog: every dialog
// is a window of the shell's own class, owned by the window of the page that
// opened it. A modal dialog's caller waits in its request to the dialog
// scheme; the request is answered with the dialog's returnValue once the
// dialog is closed. The shell's event loop runs on meanwhile, as ever.
namespace window {

// How long a closing dialog's page has to give its returnValue; a page that
// does not answer by then (hung, or its process gone) returns undefined.
inline constexpr int ReturnValueWaitMs = 5000;

// Answers the dialog scheme for the shared profile.
QWebEngineUrlSchemeHandler *newDialogSchemeHandler(QObject *parent);

} // namespace window
