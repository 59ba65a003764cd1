#pragma once

class BrowserControl;
class QString;
class QWidget;

namespace engine {

// What the parts that serve a shell window's page (its services, the
// legacy dialogs, the program) need of the window; the window class
// implements it, and nothing else reaches into the window's widgets.
class PageWindow
{
public:
    // The shell window `widget` is in (or is); none when it is in none.
    static PageWindow *of(QWidget *widget);

    // The window itself: to put dialogs over, to show, to take actions.
    virtual QWidget &widget() = 0;
    // The window's page.
    virtual BrowserControl &browser() = 0;

    // A bar of the window's own below the page: right below the page, or
    // right above the status bar. The window owns it from then on.
    enum class BarPlace { BelowPage, AboveStatusBar };
    virtual void addBar(QWidget &bar, BarPlace place) = 0;

    // Says `text` in the status bar's first panel (until the load state changes).
    virtual void tellUser(const QString &text) = 0;

    // The status bar (a page's dialog may go without one), and its height.
    virtual void showStatusBar(bool shown) = 0;
    virtual int statusBarHeight() const = 0;

    // Everything but the page (its bars, its status bar), hidden while the
    // page is shown full screen and shown again as it was.
    virtual void showChrome(bool shown) = 0;

    // Whether the page and its bars take the user's input (not while a modal
    // dialog of the page is open).
    virtual void setTakesInput(bool takes) = 0;

    virtual ~PageWindow() = default;
};

} // namespace engine
