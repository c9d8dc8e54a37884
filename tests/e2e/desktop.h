// What a user sees and does on the X display, from outside the client: windows found
// by their X11 class, instance and title, real pointer and key input (XTest through
// xdotool), and screenshots of the whole screen.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace e2e {

struct WindowRef {
  unsigned long id = 0;
  explicit operator bool() const { return id != 0; }
};

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

// Which windows to look for. Empty fields match anything; the instance is the
// window's class name ("loginDlgClass"), the class the program's ("qalm").
struct WindowQuery {
  pid_t pid = 0;
  std::string instance;
  std::string wmClass;
  std::string title;
  bool onlyVisible = true;
};

// Every matching window, in the X server's stacking order.
std::vector<WindowRef> FindWindows(const WindowQuery& query);
// The first match within the time; gives up early when alive() turns false.
WindowRef WaitForWindow(const WindowQuery& query, std::chrono::milliseconds timeout,
                        const std::function<bool()>& alive = {});
// Waits until no window matches (closed or hidden).
bool WaitForNoWindow(const WindowQuery& query, std::chrono::milliseconds timeout);

// WM_CLASS of a window: instance and class.
bool WindowClass(WindowRef window, std::string& instance, std::string& wmClass);
Geometry WindowGeometry(WindowRef window);
std::string WindowTitle(WindowRef window);

// Input goes where the pointer is: the point is relative to the window's top left.
void Click(WindowRef window, int x, int y);
void DoubleClick(WindowRef window, int x, int y);
// Moves the pointer there without a click (hover, or keeping a panel that hides when
// the pointer leaves it open).
void MoveTo(WindowRef window, int x, int y);
// Types UTF-8 text into the focused control.
void TypeText(const std::string& text);
// One key or chord by X keysym names ("Return", "ctrl+a").
void PressKey(const std::string& keys);

// What a copy puts on the clipboard: the clipboard is emptied, copy() runs (the
// user's chord, such as ctrl+a then ctrl+c in a field), and the text the new owner
// offers is read; empty when nothing was copied within the time.
std::string CopiedText(const std::function<void()>& copy, std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Offers text on the clipboard, as a program the user copied it from would, while
// paste() runs (the user's ctrl+v) and until a program took it; false when none did
// within the time.
bool PasteText(const std::string& text, const std::function<void()>& paste,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));

struct Rgb {
  int r = -1, g = -1, b = -1;
};
// The colour on the screen at a point of the window; r < 0 when it could not be read.
Rgb PixelAt(WindowRef window, int x, int y);
// True when every channel lies within tolerance of want's.
bool NearColour(Rgb got, Rgb want, int tolerance);

// Saves the whole screen as a PNG; false when it could not be taken.
bool Screenshot(const std::string& pngPath);
// The same once the screen has stopped changing (windows still painting or moving
// are waited for, up to a few seconds); the last picture is kept either way.
bool SettledScreenshot(const std::string& pngPath);

// The pixels of a rectangle of a window as it shows on the screen (raw RGB bytes,
// row by row); empty when they could not be read. Two reads differ when what the
// window shows there changed.
std::string WindowPixels(WindowRef window, int x, int y, int width, int height);
// The same for the whole window.
std::string WindowPixels(WindowRef window);

// Runs a command (through /bin/sh) and gives its standard output; the exit status
// goes to *status when given.
std::string RunCommand(const std::string& command, int* status = nullptr);
// Quotes a word for /bin/sh.
std::string ShellQuote(const std::string& word);

}  // namespace e2e
