// Start-up wiring of the program: registers, once and before the first window opens,
// every hook by which the login screen, the main window, the player windows and the
// download windows reach each other. UI thread only.
#pragma once

// Connects login hand-over and return, main window parts and companions, lesson
// playback and progress, the download windows and offline play.
void WireApplication();
// Drops the registrations (tests that wire more than once).
void UnwireApplication();
