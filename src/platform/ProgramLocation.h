#pragma once

#include <QString>

namespace platform {

// Directory of the running program file, with a trailing separator. Symbolic
// links are resolved, so a link on the PATH finds the files beside its target.
// Works before any application object exists.
QString programDirectory();

} // namespace platform
