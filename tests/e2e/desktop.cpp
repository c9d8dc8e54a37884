// X11 access for the journeys through xdotool, xprop and ImageMagick's import (the
// same tools a person would use to script a desktop) and the clipboard read as any
// other program reads it, so nothing here runs inside the client's process.
#include "e2e/desktop.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

// Xlib last: its macros (None, Bool, Status) clash with names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace e2e {

namespace {

// xdotool matches names by regular expression: the query's texts are matched whole.
std::string ExactPattern(const std::string& text) {
  // Each regex metacharacter gets a backslash through "$&", and the anchors force a whole match;
  // e.g. "a.b" becomes "^a\.b$".
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return "^" + std::regex_replace(text, special, R"(\$&)") + "$";
}

}  // namespace

// Single quotes turn off every shell expansion; an embedded quote closes the quoting, adds an
// escaped quote and reopens it: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& word) {
  std::string out = "'";
  for (char c : word) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  // Standard error is discarded, so the tools' diagnostics never mix into the output that callers
  // parse.
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) {
    if (status) *status = -1;
    return out;
  }
  char buf[4096];
  // Reads until end of file, so the call blocks until the command closes its output.
  for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  const int rc = pclose(pipe);
  // A command ended by a signal reports -1, the same as a failed popen.
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

std::vector<WindowRef> FindWindows(const WindowQuery& q) {
  // xdotool takes one pattern: search by the most telling field, compare the others here.
  std::string cmd = "xdotool search --all";
  if (q.onlyVisible) cmd += " --onlyvisible";
  if (q.pid > 0) cmd += " --pid " + std::to_string(q.pid);
  // Only one text field goes to xdotool, in the order instance, class, title; the given fields are
  // compared exactly in the loop below. When none is given, an empty name pattern is passed, and
  // it matches any name.
  if (!q.instance.empty()) cmd += " --classname " + ShellQuote(ExactPattern(q.instance));
  else if (!q.wmClass.empty()) cmd += " --class " + ShellQuote(ExactPattern(q.wmClass));
  else if (!q.title.empty()) cmd += " --name " + ShellQuote(ExactPattern(q.title));
  else cmd += " --name ''";
  std::vector<WindowRef> found;
  std::istringstream in(RunCommand(cmd));
  // xdotool prints one decimal window id per line; reading stops at the first token that is not a
  // number.
  for (unsigned long id; in >> id;) {
    const WindowRef w{id};
    std::string instance, wmClass;
    // WM_CLASS is read only when instance or class must be compared; a window whose WM_CLASS
    // cannot be read is left out.
    if ((!q.instance.empty() || !q.wmClass.empty()) && !WindowClass(w, instance, wmClass)) continue;
    if (!q.instance.empty() && instance != q.instance) continue;
    if (!q.wmClass.empty() && wmClass != q.wmClass) continue;
    if (!q.title.empty() && WindowTitle(w) != q.title) continue;
    found.push_back(w);
  }
  return found;
}

std::string WindowTitle(WindowRef window) {
  std::string title = RunCommand("xdotool getwindowname " + std::to_string(window.id));
  while (!title.empty() && (title.back() == '\n' || title.back() == '\r')) title.pop_back();
  return title;
}

WindowRef WaitForWindow(const WindowQuery& query, std::chrono::milliseconds timeout,
                        const std::function<bool()>& alive) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const std::vector<WindowRef> found = FindWindows(query);
    // Returns the first id in xdotool's output order; on time-out or an ended process, an empty
    // WindowRef (id 0, false).
    if (!found.empty()) return found.front();
    if (std::chrono::steady_clock::now() > end || (alive && !alive())) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

bool WaitForNoWindow(const WindowQuery& query, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  // Each pass runs a fresh xdotool search; a query with pid 0 matches windows of any process.
  while (!FindWindows(query).empty()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

bool WindowClass(WindowRef window, std::string& instance, std::string& wmClass) {
  // WM_CLASS(STRING) = "loginDlgClass", "qalm"
  const std::string out = RunCommand("xprop -id " + std::to_string(window.id) + " WM_CLASS");
  // Takes the first two quoted strings of xprop's line: the instance, then the class.
  static const std::regex pattern("\"([^\"]*)\", \"([^\"]*)\"");
  std::smatch m;
  if (!std::regex_search(out, m, pattern)) return false;
  instance = m[1];
  wmClass = m[2];
  return true;
}

Geometry WindowGeometry(WindowRef window) {
  Geometry g;
  // --shell prints KEY=VALUE lines; atoi makes a non-number 0, and keys that are missing leave the
  // fields at 0.
  std::istringstream in(RunCommand("xdotool getwindowgeometry --shell " + std::to_string(window.id)));
  for (std::string line; std::getline(in, line);) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const int value = std::atoi(line.c_str() + eq + 1);
    if (key == "X") g.x = value;
    else if (key == "Y") g.y = value;
    else if (key == "WIDTH") g.width = value;
    else if (key == "HEIGHT") g.height = value;
  }
  return g;
}

void Click(WindowRef window, int x, int y) {
  // --sync waits until the pointer has arrived before clicking, so the click lands at the point
  // given; button 1 is the left button.
  RunCommand("xdotool mousemove --sync --window " + std::to_string(window.id) + " " + std::to_string(x) + " " +
             std::to_string(y) + " click 1");
}

void DoubleClick(WindowRef window, int x, int y) {
  // Two presses of button 1, 80 ms apart, at the same point.
  RunCommand("xdotool mousemove --sync --window " + std::to_string(window.id) + " " + std::to_string(x) + " " +
             std::to_string(y) + " click --repeat 2 --delay 80 1");
}

void MoveTo(WindowRef window, int x, int y) {
  RunCommand("xdotool mousemove --sync --window " + std::to_string(window.id) + " " + std::to_string(x) + " " +
             std::to_string(y));
}

// "--" ends option parsing, so text that starts with '-' is typed rather than read as an option;
// keys go 30 ms apart.
void TypeText(const std::string& text) { RunCommand("xdotool type --delay 30 -- " + ShellQuote(text)); }

void PressKey(const std::string& keys) { RunCommand("xdotool key -- " + ShellQuote(keys)); }

std::string CopiedText(const std::function<void()>& copy, std::chrono::milliseconds timeout) {
  // A connection of its own, so the helper window and its events stay apart from anything else.
  Display* display = XOpenDisplay(nullptr);
  if (!display) return {};
  const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  // A property of this tool's own on the helper window receives the converted text.
  const Atom property = XInternAtom(display, "QALM_E2E_COPIED", False);
  // A 1×1 window that is never mapped; it only serves as the requestor that the owner writes into.
  const Window requestor = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  // What an earlier copy left must not pass for this one.
  XSetSelectionOwner(display, clipboard, None, CurrentTime);
  // XSync makes sure the server has dropped the old owner before copy() runs, so any owner seen
  // later came from the copy.
  XSync(display, False);
  copy();
  std::string text;
  bool asked = false, answered = false;
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!answered && std::chrono::steady_clock::now() < end) {
    // Asks only once an owner exists, and only once per attempt until that attempt is refused.
    if (!asked && XGetSelectionOwner(display, clipboard) != None) {
      XConvertSelection(display, clipboard, utf8, property, requestor, CurrentTime);
      XFlush(display);
      asked = true;
    }
    // Other event types are skipped; only a SelectionNotify ends the wait.
    while (asked && !answered && XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != SelectionNotify) continue;
      if (event.xselection.property == None) {
        asked = false;  // refused (the owner may be changing): ask again
        break;
      }
      Atom type = None;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      // Reads up to 1 << 20 32-bit units and deletes the property (True) once it has been read.
      if (XGetWindowProperty(display, requestor, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count,
                             &after, &data) == Success &&
          data) {
        // Only format 8 is taken as text; any other format still counts as answered, but leaves
        // text empty.
        if (format == 8) text.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
      }
      answered = true;
    }
    if (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Reached on every path once the display has opened, so the helper window and connection are
  // always freed.
  XDestroyWindow(display, requestor);
  XCloseDisplay(display);
  return text;
}

bool PasteText(const std::string& text, const std::function<void()>& paste, std::chrono::milliseconds timeout) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const Atom targets = XInternAtom(display, "TARGETS", False);
  const Window owner = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  // Ownership is read back below; when it did not take, paste() never runs and false is returned.
  XSetSelectionOwner(display, clipboard, owner, CurrentTime);
  bool served = false;
  if (XGetSelectionOwner(display, clipboard) == owner) {
    // XSync puts the ownership into effect before paste() makes a program ask for it.
    XSync(display, False);
    paste();
    const auto end = std::chrono::steady_clock::now() + timeout;
    // servedAt starts at the deadline, so the 300 ms grace cannot end the loop before any text
    // went out.
    auto servedAt = end;
    // A program asks for the kinds on offer first, then for the text; a moment more
    // after the text went out lets a second ask be answered too.
    while (std::chrono::steady_clock::now() < end &&
           !(served && std::chrono::steady_clock::now() > servedAt + std::chrono::milliseconds(300))) {
      // Answers every queued request on each pass, then sleeps 20 ms.
      while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != SelectionRequest) continue;
        const XSelectionRequestEvent& request = event.xselectionrequest;
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = request.display;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        reply.property = None;
        // A requestor that names no property gets the data under the target's atom, as older
        // clients expect.
        const Atom property = request.property == None ? request.target : request.property;
        if (request.target == targets) {
          // TARGETS is answered as a list of three 32-bit atoms: TARGETS, UTF8_STRING and STRING.
          Atom offered[] = {targets, utf8, XA_STRING};
          XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                          reinterpret_cast<unsigned char*>(offered), 3);
          reply.property = property;
        } else if (request.target == utf8 || request.target == XA_STRING) {
          // Both text targets get the same UTF-8 bytes, in 8-bit format.
          XChangeProperty(display, request.requestor, property, request.target, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
          reply.property = property;
          // Only the first delivery sets servedAt, so the grace period counts from the first text
          // sent.
          if (!served) servedAt = std::chrono::steady_clock::now();
          served = true;
        }
        // Any other target gets a reply with property None, which tells the requestor it was
        // refused.
        XSendEvent(display, request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
        XFlush(display);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Ownership is given up only if still held; another program may have taken the clipboard in
    // the meantime.
    if (XGetSelectionOwner(display, clipboard) == owner) XSetSelectionOwner(display, clipboard, None, CurrentTime);
  }
  XDestroyWindow(display, owner);
  XCloseDisplay(display);
  return served;
}

Rgb PixelAt(WindowRef window, int x, int y) {
  const std::string pixel = WindowPixels(window, x, y, 1, 1);
  // Anything but exactly one RGB triple gives the default Rgb, whose r is -1.
  if (pixel.size() != 3) return {};
  return {static_cast<unsigned char>(pixel[0]), static_cast<unsigned char>(pixel[1]),
          static_cast<unsigned char>(pixel[2])};
}

bool NearColour(Rgb got, Rgb want, int tolerance) {
  // A failed read (r < 0) never matches; e.g. got (250, 10, 0), want (255, 0, 0), tolerance 10:
  // the differences 5, 10 and 0 all pass.
  return got.r >= 0 && std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
         std::abs(got.b - want.b) <= tolerance;
}

bool Screenshot(const std::string& pngPath) {
  int status = -1;
  // Only exit status 0 counts as a screenshot taken.
  RunCommand("import -window root " + ShellQuote(pngPath), &status);
  return status == 0;
}

std::string WindowPixels(WindowRef window, int x, int y, int width, int height) {
  // Read from the root window: what is on the screen there, whichever window draws it.
  const Geometry g = WindowGeometry(window);
  // The crop is "WxH+X+Y" in root coordinates, the window's origin plus the offset; e.g. origin
  // (100, 50), point (20, 5), 1×1 gives "1x1+120+55".
  const std::string crop = std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(g.x + x) +
                           "+" + std::to_string(g.y + y);
  int status = -1;
  // -depth 8 with rgb:- writes raw bytes, three per pixel, to standard output.
  std::string pixels = RunCommand("import -window root -crop " + crop + " -depth 8 rgb:-", &status);
  // Any size other than width × height × 3 is treated as a failed read and gives an empty string.
  if (status != 0 || pixels.size() != static_cast<size_t>(width) * height * 3) pixels.clear();
  return pixels;
}

std::string WindowPixels(WindowRef window) {
  const Geometry g = WindowGeometry(window);
  return WindowPixels(window, 0, 0, g.width, g.height);
}

bool SettledScreenshot(const std::string& pngPath) {
  const std::string next = pngPath + ".next.png";
  if (!Screenshot(pngPath)) return false;
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  std::string last = read(pngPath);
  // Up to 20 more shots 200 ms apart, so about four seconds at most beyond the first.
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // A failed later shot ends the wait; the picture already saved stays and true is still
    // returned.
    if (!Screenshot(next)) break;
    std::string now = read(next);
    // Each new shot replaces pngPath, so the latest picture is kept whether or not the screen
    // settled.
    std::rename(next.c_str(), pngPath.c_str());
    // Two shots with identical PNG bytes count as settled.
    if (now == last) break;
    last = std::move(now);
  }
  std::remove(next.c_str());
  return true;
}

}  // namespace e2e
