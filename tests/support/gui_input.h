// Test helpers for real input: XTest pointer and key events on the X server, waiting
// with the UI loop running, and pixels read back from a window.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "win/types.h"

namespace guitest {

// Runs the UI loop until pred() holds or the time is up; returns pred()'s last value.
bool WaitFor(const std::function<bool()>& pred,
             std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));
// Runs the UI loop for a while (lets the X server and GTK settle).
void Settle(std::chrono::milliseconds time = std::chrono::milliseconds(150));

// Screen coordinates.
void MoveTo(int x, int y);
void Click(int x, int y, int button = 1);
void DoubleClick(int x, int y);
void PressButton(int button);
void ReleaseButton(int button);
void Wheel(int x, int y, int notches);  // > 0 scrolls down
// Types UTF-8 text: ASCII through the keyboard map, other characters through a spare
// key code remapped for the moment.
void TypeText(const std::string& text);
// One key by its X keysym name ("Return", "BackSpace", "Tab", "Down" ...).
void PressKey(const std::string& keysymName);

// The window's client area as the X server shows it (owned; g_object_unref it).
GdkPixbuf* Grab(win::HWND hwnd);
// 0xRRGGBB of one pixel of a grabbed picture.
unsigned PixelAt(GdkPixbuf* pixbuf, int x, int y);
// Saves a PNG under the build folder's "screenshots" folder; returns its path.
std::string SavePng(GdkPixbuf* pixbuf, const std::string& name);

}  // namespace guitest
