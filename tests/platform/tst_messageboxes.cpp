#include "DialogDriver.h"
#include "GuiTestSupport.h"
#include "platform/MessageBoxes.h"
#include "platform/WarningBox.h"
#include "app/FirstCopy.h"

#include <QScreen>

class TestMessageBoxes : public QObject
{
    Q_OBJECT

private slots:
    void warningBox()
    {
        DialogCatcher catcher;
        platform::setWarningPresenter(&platform::showWarningMessageBox);
        platform::showWarningBox(u8"读取应用程序URL发生异常：List index out of bounds (0)");
        QCOMPARE(catcher.seen.size(), 1);
        const DialogCatcher::Seen &box = catcher.seen[0];
        QCOMPARE(box.title, "Warning");
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.text, u8"读取应用程序URL发生异常：List index out of bounds (0)");
        QCOMPARE(box.buttons, QStringList{"&Yes"});
        QCOMPARE(box.defaultButton, "&Yes");
        QCOMPARE(box.modality, Qt::ApplicationModal);
    }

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
};

APPSHELL_GUI_TEST_MAIN(TestMessageBoxes)
#include "tst_messageboxes.moc"
