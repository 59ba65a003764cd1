#include "services/PageDialogs.h"

#include "platform/MessageBoxes.h"
#include "platform/WindowTitle.h"
#include "services/PageServiceRules.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

PageDialogs::PageDialogs(QWidget &view) : QObject(&view), m_view(view) {}

QCheckBox *PageDialogs::stopBox()
{
    return services::offerToStopDialogs(m_shown) ? new QCheckBox(services::StopDialogsText) : nullptr;
}

// Runs a box in a local event loop, the view taking no input, the window
// free to close. The engine asked from its own work and waits for the answer:
// while the box is up, every page of the program stops.
bool PageDialogs::run(QDialog &dialog, QCheckBox *stop)
{
    ++m_shown;
    dialog.setWindowModality(Qt::NonModal);
    QEventLoop loop;
    bool accepted = false;
    connect(&dialog, &QDialog::finished, &loop, [&](int result) {
        accepted = result == QDialog::Accepted || result == QMessageBox::Ok;
        loop.quit();
    });
    m_open.append(&dialog);
    // The view's own setting, not its effective state: a view disabled only
    // by a disabled window part around it gets no setting of its own.
    const bool wasEnabled = !m_view.testAttribute(Qt::WA_ForceDisabled);
    m_view.setEnabled(false);
    platform::widenToTitle(dialog);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    loop.exec();
    m_open.removeAll(&dialog);
    m_open.removeAll(nullptr);
    m_view.setEnabled(wasEnabled);
    if (stop && stop->isChecked())
        m_stopped = true;
    if (m_ending) {
        accepted = false;
        if (m_open.isEmpty())
            emit ended();
    }
    return accepted;
}

void PageDialogs::alert(const QString &caption, const QString &message)
{
    if (answersAtOnce())
        return;
    QMessageBox box(QMessageBox::Information, platform::titleAsWritten(caption), message, QMessageBox::Ok, m_view.window());
    QCheckBox *stop = stopBox();
    if (stop)
        box.setCheckBox(stop);
    run(box, stop);
}

bool PageDialogs::confirm(const QString &caption, const QString &message)
{
    if (answersAtOnce())
        return false;
    QMessageBox box(QMessageBox::Question, platform::titleAsWritten(caption), message,
                    QMessageBox::Ok | QMessageBox::Cancel, m_view.window());
    box.setDefaultButton(QMessageBox::Ok);
    QCheckBox *stop = stopBox();
    if (stop)
        box.setCheckBox(stop);
    return run(box, stop);
}

bool PageDialogs::prompt(const QString &caption, const QString &message, const QString &defaultValue,
                         QString *result)
{
    if (answersAtOnce())
        return false;
    QDialog dialog(m_view.window());
    dialog.setWindowTitle(platform::titleAsWritten(caption));
    auto *layout = new QVBoxLayout(&dialog);
    auto *label = new QLabel(message, &dialog);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    auto *text = new QLineEdit(defaultValue, &dialog);
    label->setBuddy(text);
    layout->addWidget(label);
    layout->addWidget(text);
    QCheckBox *stop = stopBox();
    if (stop)
        layout->addWidget(stop);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    text->selectAll();
    text->setFocus();
    const bool accepted = run(dialog, stop);
    if (accepted && result)
        *result = text->text();
    return accepted;
}

void PageDialogs::pageChanged()
{
    m_shown = 0;
    m_stopped = false;
}

void PageDialogs::endAll()
{
    m_ending = true;
    const QList<QPointer<QDialog>> open = m_open;
    for (const QPointer<QDialog> &dialog : open) {
        if (dialog)
            dialog->reject();
    }
}
