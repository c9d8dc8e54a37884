// Start-up wiring of the program: registers, once and before the first window opens,
// every hook by which the login screen, the main window, the player windows and the
// download windows reach each other. UI thread only.
#pragma once

// Connects login hand-over and return, main window parts and companions, lesson
// playback and progress, the download windows and offline play.
void WireApplication();
// The program is asked to end (SIGTERM, SIGINT): the main window closes for real when
// it exists (its close ends the message loop), else the login screen does.
void RequestApplicationClose();
// After the message loop: player windows still open are closed, the main window object
// goes before the browser framework, and players still releasing get a bounded moment
// to finish.
void ReleaseApplicationWindows();
// Drops the registrations (tests that wire more than once).
void UnwireApplication();
