/*
 * Gives assistive technology a view of the status bar. The installed factory answers Qt's query
 * for a StatusBar with an interface whose children are two painted text panels, then the progress
 * bar while it sits on the bar. The panel interfaces are made with the bar's interface and deleted
 * with it, and each reads its text and place from the bar when asked, so no copy goes stale.
 */
#include "window/Accessibility.h"

#include "window/StatusBar.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QPointer>

namespace window {
namespace {

// One text panel of a status bar (the state text, the rights notice): it
// has no widget of its own, so its status bar's interface makes it.
class PanelText : public QAccessibleInterface
{
public:
    PanelText(StatusBar &bar, int panel) : m_bar(&bar), m_panel(panel) {}

    // The QPointer turns null when the bar is destroyed, so an interface still held by a client
    // reports itself invalid instead of touching a dead widget.
    bool isValid() const override { return !m_bar.isNull(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_bar ? m_bar->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_bar.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        return m_bar && t == QAccessible::Name ? m_bar->panelText(m_panel) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!m_bar)
            return {};
        // The panel's rectangle is in the bar's coordinates: only its corner moves. A panel at
        // (100, 0) in a bar at screen (300, 700) gives (400, 700), size unchanged.
        const QRect panel = m_bar->panelRect(m_panel);
        return QRect(m_bar->mapToGlobal(panel.topLeft()), panel.size());
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !m_bar || !m_bar->isVisible();
        state.readOnly = true;
        return state;
    }

private:
    QPointer<StatusBar> m_bar;
    int m_panel;
};

// The status bar: its state text, its rights notice and, while it is on the
// bar, the progress bar (Qt's own interface, with its value).
class StatusBarInterface : public QAccessibleWidget
{
public:
    explicit StatusBarInterface(StatusBar *bar) : QAccessibleWidget(bar, QAccessible::StatusBar)
    {
        // Child indexes are not panel numbers: panel 0 is child 0, panel 2 is child 1, and the
        // progress bar, when present, is child 2.
        for (int panel : {0, 2}) {
            auto *text = new PanelText(*bar, panel);
            // With no QObject behind it, a panel is known to Qt only by the id this registration
            // gives.
            QAccessible::registerAccessibleInterface(text);
            m_panels.append(text);
        }
    }
    ~StatusBarInterface() override
    {
        // No object's destruction would drop these from Qt's cache, so they are deleted here by
        // id.
        for (QAccessibleInterface *panel : std::as_const(m_panels))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(panel));
    }

    int childCount() const override { return int(m_panels.size()) + (progressBar() ? 1 : 0); }
    QAccessibleInterface *child(int index) const override
    {
        if (index >= 0 && index < m_panels.size())
            return m_panels[index];
        if (index == m_panels.size())
            return QAccessible::queryAccessibleInterface(progressBar());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const int panel = int(m_panels.indexOf(const_cast<QAccessibleInterface *>(child)));
        if (panel >= 0)
            return panel;
        // Panels return a null object(), so without the progressBar() test an unknown one would
        // match an absent progress bar.
        return child && progressBar() && child->object() == progressBar() ? int(m_panels.size()) : -1;
    }

private:
    QWidget *progressBar() const
    {
        auto *bar = static_cast<StatusBar *>(widget());
        QWidget *progress = bar->progressBar();
        return progress && progress->parentWidget() == bar ? progress : nullptr;
    }

    QList<QAccessibleInterface *> m_panels;
};

QAccessibleInterface *shellInterfaces(const QString &className, QObject *object)
{
    if (auto *bar = qobject_cast<StatusBar *>(object); bar && className == QLatin1String("StatusBar"))
        return new StatusBarInterface(bar);
    // Null lets Qt go on to its other factories.
    return nullptr;
}

} // namespace

void installAccessibility()
{
    QAccessible::installFactory(&shellInterfaces);
}

} // namespace window
