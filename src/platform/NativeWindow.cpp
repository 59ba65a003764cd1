#include "platform/NativeWindow.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(APPSHELL_HAVE_XCB)
#define APPSHELL_X11 1
#include <QGuiApplication>
#include <xcb/xcb.h>
#include <cstdlib>
#endif

namespace platform {
namespace {

#if defined(APPSHELL_X11)
xcb_connection_t *x11Connection()
{
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}
#endif

// Clears the native title of every top-level widget whose title is empty,
// each time Qt has set one of its own (on creation, on a change of title).
class EmptyTitleKeeper : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Show || type == QEvent::WindowTitleChange || type == QEvent::WinIdChange) {
            auto *widget = qobject_cast<QWidget *>(watched);
            if (widget && widget->isWindow() && widget->windowTitle().isEmpty() && widget->windowHandle())
                clearNativeTitle(widget->windowHandle());
        }
        return false;
    }
};

} // namespace

void clearNativeTitle(QWindow *window)
{
    if (!window || !window->handle())
        return;
#if defined(Q_OS_WIN)
    SetWindowTextW(reinterpret_cast<HWND>(window->winId()), L"");
#elif defined(APPSHELL_X11)
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return;
    const auto id = xcb_window_t(window->winId());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom(connection, "_NET_WM_NAME"),
                        atom(connection, "UTF8_STRING"), 8, 0, nullptr);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(connection);
#endif
}

void setSkipTaskbar(QWindow *window)
{
#if defined(APPSHELL_X11)
    if (!window || !window->handle() || window->isVisible())
        return;
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return;
    // Qt keeps the states already on an unmapped window when it maps it.
    const xcb_atom_t states[] = {atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                 atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, xcb_window_t(window->winId()),
                        atom(connection, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 2, states);
    xcb_flush(connection);
#else
    Q_UNUSED(window);
#endif
}

void keepEmptyTitlesEmpty()
{
    static EmptyTitleKeeper *keeper = nullptr;
    if (keeper || !qApp)
        return;
    keeper = new EmptyTitleKeeper(qApp);
    qApp->installEventFilter(keeper);
}

void requestAttention(QWindow *window)
{
    if (!window || !window->handle())
        return;
#if defined(Q_OS_WIN)
    FLASHWINFO flash{sizeof(FLASHWINFO), reinterpret_cast<HWND>(window->winId()), FLASHW_ALL, 5, 0};
    FlashWindowEx(&flash);
#elif defined(APPSHELL_X11)
    xcb_connection_t *connection = x11Connection();
    if (!connection) {
        window->alert(0);
        return;
    }
    // Asks the window manager to add the attention state, as a normal
    // application (source indication 1).
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window->winId());
    message.type = atom(connection, "_NET_WM_STATE");
    message.data.data32[0] = 1; // add
    message.data.data32[1] = atom(connection, "_NET_WM_STATE_DEMANDS_ATTENTION");
    message.data.data32[2] = 0;
    message.data.data32[3] = 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection);
#else
    window->alert(0);
#endif
}

} // namespace platform
