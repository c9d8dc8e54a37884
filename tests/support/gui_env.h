// The one GUI test environment: GTK on the X11 backend of the display the test runs
// on, brought up once per test program before any test, with the sockets and files
// of GTK's services and of our windows in a private runtime folder.
#pragma once

namespace guitest {

// Brings the GUI up (once); true when a display is open. GUI test programs call it
// from their main (support/gui_main.cpp) before any environment or test.
bool StartGui();
// Whether StartGui succeeded.
bool GuiReady();

}  // namespace guitest
