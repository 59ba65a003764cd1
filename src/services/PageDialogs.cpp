/*
 * Puts up a page's message, question and text-entry boxes, all by one sequence: a ticket is opened
 * at the gate, the dialog is built with the gate's stop box if it gives one, the gate runs it, and
 * the ticket is closed with the state of that box. A ticket that is not granted ends the call
 * before a dialog is built, and is not closed. The dialog is deleted last, because the stop box
 * and the typed text are read from its children.
 */
#include "services/PageDialogs.h"

#include "engine/DialogGate.h"
#include "platform/MessageBoxes.h"
#include "platform/WindowTitle.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>

namespace {

// On the heap, held by a guard: the window it belongs to may go while it is up.
QMessageBox *makeBox(QMessageBox::Icon icon, const QString &caption, const QString &message,
                     QMessageBox::StandardButtons buttons, QWidget *window)
{
    return new QMessageBox(icon, platform::titleAsWritten(caption), message, buttons, window);
}

} // namespace

// The view is the QObject parent, so this object is destroyed along with the view it refers to.
PageDialogs::PageDialogs(QWidget &view, engine::DialogGate &gate) : QObject(&view), m_view(view), m_gate(gate) {}

void PageDialogs::alert(const QUrl &origin, const QString &caption, const QString &message)
{
    const engine::DialogGate::Ticket ticket = m_gate.open(m_view, origin);
    if (!ticket.granted)
        return;
    QPointer<QMessageBox> box = makeBox(QMessageBox::Information, caption, message, QMessageBox::Ok, m_view.window());
    QCheckBox *stop = m_gate.stopBox(ticket, box);
    if (stop)
        box->setCheckBox(stop);
    platform::widenToTitle(*box);
    m_gate.exec(*box, &m_view);
    // The stop box belongs to the message box and goes with it, so `box` is tested before the
    // plain `stop` pointer is read; a box that has gone counts as not ticked.
    m_gate.close(ticket, box && stop && stop->isChecked());
    delete box;
}

bool PageDialogs::confirm(const QUrl &origin, const QString &caption, const QString &message)
{
    const engine::DialogGate::Ticket ticket = m_gate.open(m_view, origin);
    if (!ticket.granted)
        return false;
    QPointer<QMessageBox> box = makeBox(QMessageBox::Question, caption, message,
                                        QMessageBox::Ok | QMessageBox::Cancel, m_view.window());
    box->setDefaultButton(QMessageBox::Ok);
    QCheckBox *stop = m_gate.stopBox(ticket, box);
    if (stop)
        box->setCheckBox(stop);
    platform::widenToTitle(*box);
    const int result = m_gate.exec(*box, &m_view);
    m_gate.close(ticket, box && stop && stop->isChecked());
    delete box;
    // A message box reports the value of the button pressed (Ok is 1024), a dialog ended by
    // accept() reports Accepted (1). Cancel's value and Rejected (0) match neither, so they give
    // false.
    return result == QMessageBox::Ok || result == QDialog::Accepted;
}

bool PageDialogs::prompt(const QUrl &origin, const QString &caption, const QString &message,
                         const QString &defaultValue, QString *result)
{
    const engine::DialogGate::Ticket ticket = m_gate.open(m_view, origin);
    if (!ticket.granted)
        return false;
    QPointer<QDialog> dialog = new QDialog(m_view.window());
    dialog->setWindowTitle(platform::titleAsWritten(caption));
    auto *layout = new QVBoxLayout(dialog);
    auto *label = new QLabel(message, dialog);
    label->setWordWrap(true);
    // By default a label guesses its format, and a message such as "<b>x</b>" would lose its tags.
    label->setTextFormat(Qt::PlainText);
    auto *text = new QLineEdit(defaultValue, dialog);
    label->setBuddy(text);
    layout->addWidget(label);
    layout->addWidget(text);
    QCheckBox *stop = m_gate.stopBox(ticket, dialog);
    if (stop)
        layout->addWidget(stop);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    text->selectAll();
    text->setFocus();
    platform::widenToTitle(*dialog);
    const bool accepted = m_gate.exec(*dialog, &m_view) == QDialog::Accepted;
    m_gate.close(ticket, dialog && stop && stop->isChecked());
    // `*result` is left untouched on cancel, and `result` may be null.
    if (accepted && dialog && result)
        *result = text->text();
    delete dialog;
    return accepted;
}
