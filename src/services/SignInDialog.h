#pragma once

#include <QDialog>

class QAuthenticator;
class QLineEdit;
class QUrl;

namespace engine {
class DialogGate;
}

// Asks for a user name and a password for a server or a proxy that wants
// them. What is typed goes to the request that asked and nowhere else: it is
// neither kept nor written anywhere.
class SignInDialog : public QDialog
{
    Q_OBJECT

public:
    SignInDialog(const QString &prompt, QWidget *parent);
    ~SignInDialog() override;

    QString userName() const;
    QString password() const;

    QLineEdit *userNameEdit = nullptr;
    QLineEdit *passwordEdit = nullptr;

    // Shows the dialog for `host` over the window of `view`, whose page's
    // document of `origin` caused it, as the program's rule for page dialogs
    // allows; fills `authenticator` when the user signs in, and cancels the
    // request when they do not (or the document's dialogs were stopped).
    static void ask(engine::DialogGate &gate, QWidget &view, const QUrl &origin, const QString &host, bool proxy,
                    QAuthenticator *authenticator);
};
