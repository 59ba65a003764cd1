/*
 * Compares users by the security identifiers in their process tokens. The pipe checks get the
 * other end's process id from the system, open that process and compare its identifier with our
 * own; any step that fails counts as a different user. currentUserSid gives our own identifier as
 * text.
 */
#include "platform/WindowsUser.h"

#ifdef Q_OS_WIN

#include <vector>
#include <windows.h>
#include <sddl.h>

namespace platform {
namespace {

// The TOKEN_USER of a process, in its own buffer; empty when it cannot be read.
std::vector<unsigned char> tokenUser(HANDLE process)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    // The first call only learns the size needed; it stays 0 if that fails, and the second call is
    // then skipped.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    const bool read = size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    CloseHandle(token);
    return read ? buffer : std::vector<unsigned char>();
}

// The result points into the buffer, which must be non-empty and outlive it.
PSID userSid(std::vector<unsigned char> &tokenUserBuffer)
{
    return reinterpret_cast<TOKEN_USER *>(tokenUserBuffer.data())->User.Sid;
}

bool processIsThisUser(ULONG processId)
{
    std::vector<unsigned char> own = tokenUser(GetCurrentProcess());
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process)
        return false;
    std::vector<unsigned char> peer = tokenUser(process);
    CloseHandle(process);
    // The empty tests come first because userSid reads the buffer without checking it.
    return !own.empty() && !peer.empty() && EqualSid(userSid(own), userSid(peer));
}

} // namespace

QString currentUserSid()
{
    std::vector<unsigned char> own = tokenUser(GetCurrentProcess());
    LPWSTR text = nullptr;
    if (own.empty() || !ConvertSidToStringSidW(userSid(own), &text))
        return QString();
    const QString sid = QString::fromWCharArray(text);
    // ConvertSidToStringSidW allocates the text, and the caller must release it with LocalFree.
    LocalFree(text);
    return sid;
}

bool pipeServerIsThisUser(qintptr pipe, unsigned long &serverProcessId)
{
    ULONG processId = 0;
    // The caller's serverProcessId is written only after both checks succeed.
    if (!GetNamedPipeServerProcessId(reinterpret_cast<HANDLE>(pipe), &processId)
        || !processIsThisUser(processId))
        return false;
    serverProcessId = processId;
    return true;
}

bool pipeClientIsThisUser(qintptr pipe)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(pipe);
    // Fails with ERROR_PIPE_LOCAL exactly when the client is on this computer.
    wchar_t computer[MAX_COMPUTERNAME_LENGTH + 1];
    // Success here means a remote client, so it is refused, as is any error other than the local
    // one.
    if (GetNamedPipeClientComputerNameW(handle, computer, sizeof computer)
        || GetLastError() != ERROR_PIPE_LOCAL)
        return false;
    ULONG processId = 0;
    return GetNamedPipeClientProcessId(handle, &processId) && processIsThisUser(processId);
}

} // namespace platform

#endif
