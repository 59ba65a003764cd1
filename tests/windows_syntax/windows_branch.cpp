// Must not compile under the Windows syntax check, and must fail there for
// this reason alone: proof that the check's flags select Qt's Windows branch
// and reach the Windows API headers.
#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
static_assert(sizeof(HWND) == 0, "the Windows branch was compiled");
#endif
