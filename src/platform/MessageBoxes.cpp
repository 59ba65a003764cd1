#include "platform/MessageBoxes.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>

namespace platform {
namespace {

// Centred on the screen of the active window (or the primary one), once the
// box has its final size: a message box sizes itself to its text only as it
// is shown.
class CentredMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        QScreen *screen = QApplication::activeWindow() ? QApplication::activeWindow()->screen()
                                                       : QGuiApplication::primaryScreen();
        if (!screen)
            return;
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
};

} // namespace

void showWarningMessageBox(const QString &text)
{
    CentredMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::Yes);
    box.setDefaultButton(QMessageBox::Yes);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void showDefaultErrorBox(const QString &message, QWidget *owner)
{
    QString text = message;
    if (!text.endsWith(QLatin1Char('.')) && !text.endsWith(QChar(u'。')))
        text += QLatin1Char('.');
    // The application's title is the program file's name, as on any desktop.
    const QString title = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    QMessageBox box(QMessageBox::Critical, title, text,
                    QMessageBox::Ok, owner ? owner : QApplication::activeWindow());
    box.exec();
}

void showSystemErrorBox(const QString &text, const QString &caption)
{
    CentredMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace platform
