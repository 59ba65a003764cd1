#include "platform/MessageBoxes.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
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

// How high the window manager draws a title bar: that of the window the box
// belongs to, once it has a frame; else about a line and a half of text.
int titleBarHeight(const QDialog &box, const QFontMetrics &metrics)
{
    int height = metrics.height() * 3 / 2;
    if (const QWidget *owner = box.parentWidget() ? box.parentWidget()->window() : nullptr) {
        const QRect frame = owner->frameGeometry();
        const int border = (frame.width() - owner->width()) / 2;
        height = qMax(height, frame.height() - owner->height() - 2 * border);
    }
    return height;
}

} // namespace

void widenToTitle(QDialog &box)
{
    // The window manager's title font is its own; the box's font stands in.
    const QFontMetrics metrics(box.font());
    // Besides the title, the title bar holds the window's icon and its
    // buttons, each about as wide as the bar is high, with gaps between them.
    int wanted = metrics.horizontalAdvance(box.windowTitle()) + 5 * titleBarHeight(box, metrics);
    if (QScreen *screen = box.screen())
        wanted = qMin(wanted, screen->availableGeometry().width() - 4 * metrics.height());
    // A message box fixes its own size from its layout's as it is shown
    // (within a bound of its own).
    if (auto *grid = qobject_cast<QMessageBox *>(&box) ? qobject_cast<QGridLayout *>(box.layout()) : nullptr) {
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
        return;
    }
    box.setMinimumWidth(qMax(box.minimumWidth(), wanted));
}

void showWarningMessageBox(const QString &text)
{
    CentredMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::Yes);
    box.setDefaultButton(QMessageBox::Yes);
    box.setWindowModality(Qt::ApplicationModal);
    widenToTitle(box);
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
    widenToTitle(box);
    box.exec();
}

void showSystemErrorBox(const QString &text, const QString &caption)
{
    CentredMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    widenToTitle(box);
    box.exec();
}

} // namespace platform
