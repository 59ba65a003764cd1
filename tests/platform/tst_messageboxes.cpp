#include "DialogDriver.h"
#include "GuiTestSupport.h"
#include "platform/MessageBoxes.h"
#include "platform/WarningBox.h"
#include "app/FirstCopy.h"
#include "engine/DialogGate.h"
#include "services/PageDialogs.h"

#include <QScreen>

class TestMessageBoxes : public QObject
{
    Q_OBJECT

private slots:
    void warningBox()
    {
        DialogCatcher catcher;
        platform::WarningBox warnings;
        warnings.setPresenter(&platform::showWarningMessageBox);
        warnings.show(u8"读取应用程序URL发生异常：List index out of bounds (0)");
        QCOMPARE(catcher.seen.size(), 1);
        const DialogCatcher::Seen &box = catcher.seen[0];
        QCOMPARE(box.title, "Warning");
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.text, u8"读取应用程序URL发生异常：List index out of bounds (0)");
        QCOMPARE(box.buttons, QStringList{"&Yes"});
        QCOMPARE(box.defaultButton, "&Yes");
        QCOMPARE(box.modality, Qt::ApplicationModal);
    }

    // A full stop is added only where the message does not end in one already, Latin or Chinese.
    void defaultErrorBox_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("full stop appended") << "QProgressBar property out of range" << "QProgressBar property out of range.";
        QTest::newRow("not doubled") << "Already said." << "Already said.";
        QTest::newRow("a Chinese full stop is one") << u8"无法打开。" << u8"无法打开。";
    }
    void defaultErrorBox()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        DialogCatcher catcher;
        // guarded catches the error and shows it, so the test goes on after this line and can look
        // at the box.
        platform::guarded([&] { throw platform::Error(message); });
        QCOMPARE(catcher.seen.size(), 1);
        QCOMPARE(catcher.seen[0].title, "tst_messageboxes"); // the application's title
        QCOMPARE(catcher.seen[0].icon, QMessageBox::Critical);
        QCOMPARE(catcher.seen[0].text, shown);
        QCOMPARE(catcher.seen[0].buttons, QStringList{"OK"});
    }

    // Centred once the box has the width of its text.
    void longTextsAreCentred()
    {
        const QString text = QString(u8"读取应用程序URL发生异常：") + QString(160, QChar(u'长'));
        QRect frame;
        QRect screen;
        DialogDriver<QMessageBox> driver([&](QMessageBox *box) {
            // Framed by the window manager, and placed where it goes.
            screen = box->screen()->availableGeometry();
            waitUntil([&] {
                frame = box->frameGeometry();
                return frame != box->geometry() && qAbs(frame.center().x() - screen.center().x()) <= 2
                    && qAbs(frame.center().y() - screen.center().y()) <= 30;
            }, 10000);
            box->button(QMessageBox::Yes)->click();
        });
        platform::showWarningMessageBox(text);
        QVERIFY(driver.done());
        QVERIFY2(frame.width() > 400, "the box grows with its text");
        QVERIFY2(qAbs(frame.center().x() - screen.center().x()) <= 2, qPrintable(QString("%1 vs %2").arg(frame.center().x()).arg(screen.center().x())));
        QVERIFY2(qAbs(frame.center().y() - screen.center().y()) <= 30, qPrintable(QString("%1 vs %2").arg(frame.center().y()).arg(screen.center().y())));
    }

    void startupRefusal()
    {
        DialogCatcher catcher;
        startup::showStartupRefusal();
        QCOMPARE(catcher.seen.size(), 1);
        QCOMPARE(catcher.seen[0].title, u8"错误提示");
        QCOMPARE(catcher.seen[0].text, u8"程序初始化失败，无法加载配置文件. ");
        QCOMPARE(catcher.seen[0].icon, QMessageBox::Critical);
        QCOMPARE(catcher.seen[0].buttons, QStringList{"OK"});
    }

    // A page's box with a short message and a long title (dialogBoxTitle)
    // shows the whole title; one longer than the screen makes a wide box that
    // stays on the screen.
    void pageBoxesAreAsWideAsTheirTitles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("repeat");
        for (const char *kind : {"alert", "confirm", "prompt"}) {
            QTest::addRow("%s, a long title", kind) << kind << 1;
            QTest::addRow("%s, a title longer than the screen", kind) << kind << 20;
        }
    }
    void pageBoxesAreAsWideAsTheirTitles()
    {
        QFETCH(QString, kind);
        QFETCH(int, repeat);
        const QString title = QString(u8"华东区订单管理系统 — 来自网页的消息 ").repeated(repeat).trimmed();
        QWidget window;
        auto *view = new QWidget(&window);
        engine::DialogGate gate;
        PageDialogs dialogs(*view, gate);
        const QUrl page("http://127.0.0.1/page");
        window.show();
        int frameWidth = 0, titleBar = 0, titleWidth = 0;
        QString shownTitle;
        DialogDriver<QDialog> answer([&](QDialog *box) {
            // Its frame as the window manager drew it around the box.
            QVERIFY(QTest::qWaitForWindowExposed(box));
            QVERIFY(waitUntil([&] { return box->frameGeometry().height() > box->height(); }));
            shownTitle = box->windowTitle();
            frameWidth = box->frameGeometry().width();
            const int border = (frameWidth - box->width()) / 2;
            titleBar = box->frameGeometry().height() - box->height() - border;
            titleWidth = QFontMetrics(box->font()).horizontalAdvance(shownTitle);
            box->reject();
        });
        QString value;
        if (kind == "alert")
            dialogs.alert(page, title, "OK");
        else if (kind == "confirm")
            dialogs.confirm(page, title, "OK?");
        else
            dialogs.prompt(page, title, "Name", "", &value);
        QVERIFY(answer.done());
        QCOMPARE(shownTitle, title);
        // The title bar holds the title, the window's icon and its three
        // buttons (minimise, maximise, close), each as wide as the bar is high.
        const int wanted = titleWidth + 4 * titleBar;
        const int screenWidth = window.screen()->availableGeometry().width();
        const QString sizes = QString("box %1, title %2, title bar %3, screen %4").arg(frameWidth).arg(titleWidth).arg(titleBar).arg(screenWidth);
        if (wanted < screenWidth / 2)
            QVERIFY2(frameWidth >= wanted, qPrintable(sizes));
        else
            QVERIFY2(frameWidth >= screenWidth / 2, qPrintable(sizes));
        QVERIFY2(frameWidth <= screenWidth, qPrintable(sizes));
    }
};

APPSHELL_GUI_TEST_MAIN(TestMessageBoxes)
#include "tst_messageboxes.moc"
