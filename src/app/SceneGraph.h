#pragma once

namespace app {

// The page reaches the screen through Qt Quick. Where OpenGL would be drawn by
// the processor anyway, Qt Quick's own software renderer does the same job
// with a fraction of the work and memory: the engine's frames are then copied
// to the window instead of being uploaded to an emulated graphics card and
// composed there again with the rest of the window.
bool useSoftwareSceneGraph(bool rendererChosenByUser, bool hardwareRenderingDevice);

// Chooses accordingly, with the OpenGL set-up that goes with the choice (a
// context shared with the engine, or none at all). Must run before the
// application object exists.
void chooseSceneGraph();

} // namespace app
