/*
 * Asks for a user name and password while the engine waits, and writes the answer into the
 * engine's authenticator. ask() runs the whole course: it gets a ticket from the gate, builds the
 * dialog with the decoded realm, runs it, closes the ticket, and only then copies the fields or
 * cancels. On return the authenticator holds what was typed or is null.
 */
#include "services/SignInDialog.h"

#include "engine/DialogGate.h"
#include "services/PageServiceRules.h"
#include "services/ServerText.h"

#include <QAuthenticator>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

SignInDialog::SignInDialog(const QString &prompt, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(services::SignInTitle);
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(prompt, this);
    text->setTextFormat(Qt::PlainText); // the realm is the server's text
    text->setWordWrap(true);
    layout->addWidget(text);

    auto *form = new QFormLayout;
    userNameEdit = new QLineEdit(this);
    passwordEdit = new QLineEdit(this);
    passwordEdit->setEchoMode(QLineEdit::Password);
    // The form makes each field its label's buddy, so the & in the label gives a key that moves
    // the focus there.
    form->addRow(services::UserNameLabel, userNameEdit);
    form->addRow(services::PasswordLabel, passwordEdit);
    layout->addLayout(form);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *signIn = buttons->addButton(services::SignInButtonText, QDialogButtonBox::AcceptRole);
    buttons->addButton(services::CancelText, QDialogButtonBox::RejectRole);
    signIn->setDefault(true); // Enter signs in; Escape cancels (QDialog)
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    setTabOrder(userNameEdit, passwordEdit);
    userNameEdit->setFocus();
}

SignInDialog::~SignInDialog()
{
    // Nothing typed outlives the dialog in its widgets.
    userNameEdit->clear();
    passwordEdit->clear();
}

QString SignInDialog::userName() const
{
    return userNameEdit->text();
}

QString SignInDialog::password() const
{
    return passwordEdit->text();
}

void SignInDialog::ask(engine::DialogGate &gate, QWidget &view, const QUrl &origin, const QString &host, bool proxy,
                       QAuthenticator *authenticator)
{
    const engine::DialogGate::Ticket ticket = gate.open(view, origin);
    if (!ticket.granted) {
        *authenticator = QAuthenticator(); // a null authenticator cancels the request
        return;
    }
    // The engine waits for the answer while the dialog is open; the window it
    // belongs to may close meanwhile, so the dialog is held by a guard.
    QPointer<SignInDialog> dialog =
        new SignInDialog(services::signInPrompt(host,
                                                services::textFromServerBytes(authenticator->realm(),
                                                                              services::legacyCodePageOfThisSystem()),
                                                proxy),
                         view.window());
    QCheckBox *stop = gate.stopBox(ticket, dialog);
    // The layout holds text, form and buttons, so count() - 1 is 2 and the box lands between the
    // form and the buttons.
    if (stop)
        qobject_cast<QBoxLayout *>(dialog->layout())->insertWidget(dialog->layout()->count() - 1, stop);
    const bool accepted = gate.exec(*dialog, &view) == QDialog::Accepted;
    // The box is a child of the dialog and goes with it, so the guard is tested before the box is
    // touched.
    gate.close(ticket, dialog && stop && stop->isChecked());
    // Both are needed: the dialog may be gone after exec, and its fields count only when accepted.
    if (dialog && accepted) {
        authenticator->setUser(dialog->userName());
        authenticator->setPassword(dialog->password());
    } else {
        *authenticator = QAuthenticator();
    }
    // Comes after the fields are read, since the destructor clears them; deleting a null guard
    // does nothing.
    delete dialog;
}
