/*
 * Checks free functions from WindowRules.h against tables of inputs and expected results. Qt Test
 * pairs each test slot with the slot of the same name plus `_data`, runs the latter first, then
 * calls the test once per row. QFETCH looks columns up by name and type, so both must match the
 * addColumn calls. Rows share no state, and expected values are written out rather than computed,
 * so a changed rule has to be changed here too.
 */
#include "window/WindowRules.h"

#include <QtTest>

using namespace window;

class TestWindowRules : public QObject
{
    Q_OBJECT

private slots:
    void mainCaption_data()
    {
        QTest::addColumn<QString>("appName");
        QTest::addColumn<QString>("caption");
        QTest::newRow("a name") << "Orders" << "Orders";
        QTest::newRow("blanks around a word are kept") << "  Orders " << "  Orders ";
        // Blank-only input yields the default caption, while the row above shows that a real name
        // is returned untrimmed.
        QTest::newRow("blanks only") << "   " << "Quorvane";
        // The space ends the \x01 escape; a hex digit there would be read as part of it.
        QTest::newRow("control characters only") << QString("\t\r\n\x01 ") << "Quorvane";
        QTest::newRow("empty") << "" << "Quorvane";
        // QChar::isSpace accepts this character and U+00A0 below, so a blank test built on
        // QString::trimmed would fail both rows.
        QTest::newRow("ideographic space is not blank") << QString(QChar(0x3000)) << QString(QChar(0x3000));
        QTest::newRow("no-break space is not blank") << QString(QChar(0xA0)) << QString(QChar(0xA0));
    }
    void mainCaption()
    {
        QFETCH(QString, appName);
        QFETCH(QString, caption);
        QCOMPARE(mainWindowCaption(appName), caption);
    }

    void startAddressFault_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("text");
        const QString unset = u8"没有设置要打开的网址：请在 app.config 中填写 url。";
        QTest::newRow("empty") << "" << unset;
        QTest::newRow("blanks") << " \t " << unset;
        // The IPv6 host lacks its closing bracket. The message quotes the address as given, unlike
        // the one for an unset address.
        QTest::newRow("not an address") << "http://[::1" << u8"无法打开网址“http://[::1”：请检查 app.config 中的 url。";
    }
    void startAddressFault()
    {
        QFETCH(QString, address);
        QFETCH(QString, text);
        QCOMPARE(startAddressFaultText(address), text);
    }

    void droppedKeys_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("dropped");
        // Event types, keys and modifiers travel as int columns and are cast back in the test.
        // `override` is a keyword only in certain positions, so it can name a variable.
        const int press = QEvent::KeyPress, release = QEvent::KeyRelease, override = QEvent::ShortcutOverride;
        QTest::newRow("F5") << press << int(Qt::Key_F5) << 0 << true;
        QTest::newRow("Shift+F5") << press << int(Qt::Key_F5) << int(Qt::ShiftModifier) << true;
        QTest::newRow("Ctrl+F5") << press << int(Qt::Key_F5) << int(Qt::ControlModifier) << true;
        QTest::newRow("Ctrl+Shift+F5") << press << int(Qt::Key_F5) << int(Qt::ControlModifier | Qt::ShiftModifier) << true;
        QTest::newRow("F5 shortcut override") << override << int(Qt::Key_F5) << 0 << true;
        QTest::newRow("Alt+F5 passes") << press << int(Qt::Key_F5) << int(Qt::AltModifier) << false;
        QTest::newRow("F5 key-up passes") << release << int(Qt::Key_F5) << 0 << false;
        // The keypad flag must be masked out before modifiers are compared, whereas Alt or an
        // extra Shift on Ctrl+N must still count.
        QTest::newRow("keypad flag ignored") << press << int(Qt::Key_F5) << int(Qt::KeypadModifier) << true;
        QTest::newRow("Ctrl+N") << press << int(Qt::Key_N) << int(Qt::ControlModifier) << true;
        QTest::newRow("Ctrl+Shift+N passes") << press << int(Qt::Key_N) << int(Qt::ControlModifier | Qt::ShiftModifier) << false;
        QTest::newRow("Ctrl+Alt+N passes") << press << int(Qt::Key_N) << int(Qt::ControlModifier | Qt::AltModifier) << false;
        QTest::newRow("N passes") << press << int(Qt::Key_N) << 0 << false;
        QTest::newRow("F4 passes") << press << int(Qt::Key_F4) << 0 << false;
        QTest::newRow("Ctrl+R passes") << press << int(Qt::Key_R) << int(Qt::ControlModifier) << false;
    }
    void droppedKeys()
    {
        QFETCH(int, type);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, dropped);
        QCOMPARE(isDroppedKey(QEvent::Type(type), key, Qt::KeyboardModifiers(modifiers)), dropped);
    }

    void panelWidths_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("outerWidth");
        QTest::addColumn<int>("after");
        QTest::newRow("1280") << 1000 << 1280 << 830;
        // The third width is the outer width less the two fixed ones: 601 - 150 - 300 = 151. It is
        // taken only above 150, so 600 leaves the old value.
        QTest::newRow("601: 151 > 150") << 1000 << 601 << 151;
        QTest::newRow("600: unchanged") << 1000 << 600 << 1000;
        QTest::newRow("narrow keeps an earlier width") << 830 << 300 << 830;
        QTest::newRow("wide") << 830 << 1920 << 1470;
    }
    void panelWidths()
    {
        QFETCH(int, before);
        QFETCH(int, outerWidth);
        QFETCH(int, after);
        // 20 and 40 differ from the expected 150 and 300, proving that the first two widths are
        // reset even when the third is kept.
        const PanelWidths widths = resizedPanelWidths(PanelWidths{before, 20, 40}, outerWidth);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(widths, (PanelWidths{after, 150, 300}));
    }

    void stateTexts_data()
    {
        QTest::addColumn<int>("readyState");
        QTest::addColumn<QString>("text");
        QTest::newRow("uninitialised") << 0 << "Quorvane";
        QTest::newRow("loading") << 1 << u8"正在请求网络资源...";
        QTest::newRow("loaded") << 2 << u8"正在加载网络资源...";
        QTest::newRow("interactive") << 3 << u8"正在加载网络资源...";
        QTest::newRow("complete") << 4 << "Quorvane";
        // States outside 0 to 4 return the text passed in, here "current".
        QTest::newRow("unknown keeps") << 5 << "current";
        QTest::newRow("negative keeps") << -1 << "current";
    }
    void stateTexts()
    {
        QFETCH(int, readyState);
        QFETCH(QString, text);
        QCOMPARE(stateText(readyState, "current"), text);
    }

    void frameLengths_data()
    {
        QTest::addColumn<qreal>("refreshRate");
        QTest::addColumn<int>("frame");
        QTest::newRow("60 Hz") << qreal(60) << 17;
        QTest::newRow("59.95 Hz") << qreal(59.95) << 17;
        QTest::newRow("144 Hz") << qreal(144) << 7;
        // 1000 / 30 is 33.3, so the result is rounded up; rounding to nearest would give 33.
        QTest::newRow("30 Hz") << qreal(30) << 34;
        QTest::newRow("unknown (0) counts as 60 Hz") << qreal(0) << 17;
        QTest::newRow("negative counts as 60 Hz") << qreal(-1) << 17;
        // NaN fails every ordered comparison, so a check for rates <= 0 alone would miss it.
        QTest::newRow("not a number counts as 60 Hz") << qQNaN() << 17;
        QTest::newRow("absurdly fast still waits 1 ms") << qreal(1e6) << 1;
    }
    void frameLengths()
    {
        QFETCH(qreal, refreshRate);
        QFETCH(int, frame);
        QCOMPARE(frameMs(refreshRate), frame);
    }

    void paintDelays_data()
    {
        QTest::addColumn<qint64>("sinceLastPaint");
        QTest::addColumn<int>("delay");
        // -1 marks no earlier paint; plain subtraction would give 17 + 1 = 18.
        QTest::newRow("never painted: at once") << qint64(-1) << 0;
        QTest::newRow("just painted: a whole frame") << qint64(0) << 17;
        // The remainder of a 17 ms frame: 17 - 5 = 12.
        QTest::newRow("within the frame: its rest") << qint64(5) << 12;
        QTest::newRow("last moment of the frame") << qint64(16) << 1;
        QTest::newRow("a frame ago: at once") << qint64(17) << 0;
        QTest::newRow("long ago: at once") << qint64(100000) << 0;
    }
    void paintDelays()
    {
        QFETCH(qint64, sinceLastPaint);
        QFETCH(int, delay);
        QCOMPARE(paintDelayMs(sinceLastPaint, 17), delay);
    }
};

// Runs the tests without creating an application object, so the functions tested must not depend
// on one.
QTEST_APPLESS_MAIN(TestWindowRules)
#include "tst_windowrules.moc"
