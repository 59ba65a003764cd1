#pragma once

#include <QString>
#include <optional>

// Reports of the shell's own scripts reach the program as console messages
// that start with a per-run secret (see channel/PageProtocol.h); pages cannot
// guess it, so cannot forge one. Everything else on the console is the
// page's business.
namespace engine {

struct PageReport
{
    enum class Kind { Ready, LoginFrame, LoginAnswered, Close, OwnLoginForm };
    Kind kind = Kind::Ready;
    // Ready: the document's readyState; LoginFrame, LoginAnswered: the
    // ticket; OwnLoginForm: the frame document's address, a blank, the form's
    QString value;
};

// A new secret for a run of the program.
QString makeReportPrefix();

std::optional<PageReport> readPageReport(const QString &message, const QString &prefix);

} // namespace engine
