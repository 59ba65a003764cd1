#include "platform/NativeWindow.h"

#include "platform/StartupNotification.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(APPSHELL_HAVE_XCB)
#define APPSHELL_X11 1
#include <xcb/xcb.h>
#include <cstdlib>
#include <cstring>
#endif

namespace platform {
namespace {

#if defined(APPSHELL_X11)
// Null without an application object or when Qt runs on another platform plugin, such as Wayland.
// The connection belongs to Qt and must not be closed here.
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
        // WinIdChange covers a native window that is created anew and so gets its title again.
        if (type == QEvent::Show || type == QEvent::WindowTitleChange || type == QEvent::WinIdChange) {
            auto *widget = qobject_cast<QWidget *>(watched);
            if (widget && widget->isWindow() && widget->windowTitle().isEmpty() && widget->windowHandle())
                clearNativeTitle(widget->windowHandle());
        }
        return false;
    }
};

#if defined(APPSHELL_X11)
xcb_window_t rootWindow(xcb_connection_t *connection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// Ends the launcher's feedback for `startupId`, as the program it started
// would when its window appears.
void endStartup(xcb_connection_t *connection, const QByteArray &startupId)
{
    const xcb_window_t root = rootWindow(connection);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 8;
    message.window = root;
    message.type = atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(connection, "_NET_STARTUP_INFO");
    for (const QByteArray &piece : startupMessagePieces(startupRemoveMessage(startupId))) {
        std::memcpy(message.data.data8, piece.constData(), StartupMessagePieceSize);
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char *>(&message));
        message.type = more;
    }
}

// Asks the window manager to activate `window` as an application asking at
// `time` (source indication 1), the time the user started the program.
void activateAt(xcb_connection_t *connection, QWindow *window, quint32 time)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window->winId());
    message.type = atom(connection, "_NET_ACTIVE_WINDOW");
    message.data.data32[0] = 1;
    message.data.data32[1] = time;
    message.data.data32[2] = 0;
    xcb_send_event(connection, 0, rootWindow(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&message));
}
#endif

} // namespace

void clearNativeTitle(QWindow *window)
{
    // The handle is tested first because winId() would otherwise create the native window.
    if (!window || !window->handle())
        return;
#if defined(Q_OS_WIN)
    SetWindowTextW(reinterpret_cast<HWND>(window->winId()), L"");
#elif defined(APPSHELL_X11)
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return;
    const auto id = xcb_window_t(window->winId());
    // Writes zero elements, which leaves the property present but empty. Both the UTF-8 title and
    // the older WM_NAME are cleared, since a window manager may fall back to the second.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom(connection, "_NET_WM_NAME"),
                        atom(connection, "UTF8_STRING"), 8, 0, nullptr);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(connection);
#endif
}

void setSkipTaskbar(QWindow *window)
{
#if defined(APPSHELL_X11)
    // Once a window is mapped, its state is changed by a message to the window manager, as in
    // requestAttention, not by writing the property.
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

void keepEmptyTitlesEmpty(QObject &owner)
{
    qApp->installEventFilter(new EmptyTitleKeeper(&owner));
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
    // Sent to the root window with these masks so that the window manager, which listens there,
    // receives it.
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection);
#else
    window->alert(0);
#endif
}

void bringForward(QWidget *window, const QByteArray &activationToken)
{
    if (!window)
        return;
    window->raise();
#if defined(APPSHELL_X11)
    if (xcb_connection_t *connection = x11Connection(); connection && !activationToken.isEmpty()) {
        const quint32 launchTime = startupLaunchTime(activationToken);
        if (launchTime != 0 && window->windowHandle())
            activateAt(connection, window->windowHandle(), launchTime);
        else
            window->activateWindow();
        endStartup(connection, activationToken);
        xcb_flush(connection);
        return;
    }
#endif
    // Qt's Wayland client activates with the token it finds in the
    // environment, and takes it out; where the compositor has no activation
    // it is left there, so it is taken out here, lest a program started
    // later (a browser for About) inherit it.
    const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    if (wayland && !activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", activationToken);
    window->activateWindow();
    if (wayland)
        qunsetenv("XDG_ACTIVATION_TOKEN");
}

} // namespace platform
