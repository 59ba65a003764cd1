#pragma once

namespace window {

// What a screen reader finds of a shell window: the status bar's panels by
// their texts, the progress bar with its value. Installed once, after the
// application object exists. (The program itself, named by its main
// window's title, is the program object's: app/Program.)
void installAccessibility();

} // namespace window
