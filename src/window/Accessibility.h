#pragma once

namespace window {

// What a screen reader finds of the shell: the program by its main window's
// title, the status bar's panels by their texts, the progress bar with its
// value. Installed once, after the application object exists.
void installAccessibility();

} // namespace window
