#include "platform/WarningBox.h"

#include <QtTest>

class TestWarningBox : public QObject
{
    Q_OBJECT

private slots:
    void oneBoxPerCauseAtATime()
    {
        platform::WarningBox box;
        QStringList shown;
        // What the presenter does while its box is open: warnings that come
        // meanwhile, as from other frames while the box's event loop runs.
        std::function<void()> whileOpen = [&box] {
            for (int frame = 0; frame < 30; ++frame)
                box.show(QStringLiteral("cause A"));
            box.show(QStringLiteral("cause B")); // another cause is shown
        };
        box.setPresenter([&](const QString &text) {
            shown.append(text);
            if (auto meanwhile = std::exchange(whileOpen, nullptr))
                meanwhile();
        });
        box.show(QStringLiteral("cause A"));
        QCOMPARE(shown, (QStringList{"cause A", "cause B"}));
        // Once closed, the same cause is shown again.
        box.show(QStringLiteral("cause A"));
        box.show(QStringLiteral("cause B"));
        QCOMPARE(shown, (QStringList{"cause A", "cause B", "cause A", "cause B"}));
    }
};

QTEST_GUILESS_MAIN(TestWarningBox)
#include "tst_warningbox.moc"
