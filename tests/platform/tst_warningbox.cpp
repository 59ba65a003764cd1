#include "platform/WarningBox.h"

#include <QtTest>

namespace {

QStringList shown;
// What the presenter does while its box is open: warnings that come
// meanwhile, as from other frames while the box's event loop runs.
std::function<void()> whileOpen;

void present(const QString &text)
{
    shown.append(text);
    if (auto meanwhile = std::exchange(whileOpen, nullptr))
        meanwhile();
}

} // namespace

class TestWarningBox : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        shown.clear();
        whileOpen = nullptr;
        m_previous = platform::setWarningPresenter(&present);
    }
    void cleanup() { platform::setWarningPresenter(m_previous); }

    void oneBoxPerCauseAtATime()
    {
        whileOpen = [] {
            for (int frame = 0; frame < 30; ++frame)
                platform::showWarningBox(QStringLiteral("cause A"));
            platform::showWarningBox(QStringLiteral("cause B")); // another cause is shown
        };
        platform::showWarningBox(QStringLiteral("cause A"));
        QCOMPARE(shown, (QStringList{"cause A", "cause B"}));
        // Once closed, the same cause is shown again.
        platform::showWarningBox(QStringLiteral("cause A"));
        platform::showWarningBox(QStringLiteral("cause B"));
        QCOMPARE(shown, (QStringList{"cause A", "cause B", "cause A", "cause B"}));
    }

private:
    platform::WarningPresenter m_previous = nullptr;
};

QTEST_GUILESS_MAIN(TestWarningBox)
#include "tst_warningbox.moc"
