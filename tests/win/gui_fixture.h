// Support for tests of native windows on a real X display: a recording handler,
// waiting on the loop, the X server's view of a window and XTest input.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <gtk/gtk.h>

// After gtest: Xlib defines macros (None, Above, ...) that clash with its names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "win/window.h"

namespace wintest {

struct Seen {
  win::UINT message;
  win::WPARAM wParam;
  win::LPARAM lParam;
};

// Records every message; `on` may answer one before the default processing.
class Recorder : public win::MessageHandler {
 public:
  std::vector<Seen> seen;
  std::function<bool(win::Message&, win::LRESULT&)> on;  // true: handled, result set

  win::LRESULT HandleMessage(win::Message& msg) override {
    seen.push_back(Seen{msg.message, msg.wParam, msg.lParam});
    win::LRESULT result = 0;
    if (on && on(msg, result)) return result;
    return win::DefWindowProc(msg.hwnd, msg.message, msg.wParam, msg.lParam);
  }

  int Count(win::UINT message) const {
    int n = 0;
    for (const Seen& s : seen) n += s.message == message;
    return n;
  }
  const Seen* Last(win::UINT message) const {
    for (auto it = seen.rbegin(); it != seen.rend(); ++it) {
      if (it->message == message) return &*it;
    }
    return nullptr;
  }
  int IndexOf(win::UINT message) const {
    for (size_t i = 0; i < seen.size(); ++i) {
      if (seen[i].message == message) return static_cast<int>(i);
    }
    return -1;
  }
};

// Runs the loop until pred holds or timeoutMs passes; returns pred().
inline bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 3000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(2000);
  }
  return true;
}

// Runs the loop for a while, for checks that something does NOT happen.
inline void PumpFor(int ms) {
  WaitFor([] { return false; }, ms);
}

inline Display* XDisplay() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }

struct XGeometry {
  int x = 0, y = 0, width = 0, height = 0;
  bool mapped = false;
};

// What the X server reports about the window of hwnd.
inline XGeometry XGeometryOf(win::HWND hwnd) {
  XGeometry g;
  GtkWidget* native = win::GetNativeWindow(hwnd);
  if (!native || !gtk_widget_get_window(native)) return g;
  Display* dpy = XDisplay();
  const Window xid = gdk_x11_window_get_xid(gtk_widget_get_window(native));
  XSync(dpy, False);
  XWindowAttributes attrs;
  if (!XGetWindowAttributes(dpy, xid, &attrs)) return g;
  Window childReturn;
  XTranslateCoordinates(dpy, xid, DefaultRootWindow(dpy), 0, 0, &g.x, &g.y, &childReturn);
  g.width = attrs.width;
  g.height = attrs.height;
  g.mapped = attrs.map_state == IsViewable;
  return g;
}

inline bool XGeometryIs(win::HWND hwnd, int x, int y, int width, int height) {
  const XGeometry g = XGeometryOf(hwnd);
  return g.mapped && g.x == x && g.y == y && g.width == width && g.height == height;
}

inline void XMoveTo(int x, int y) {
  XTestFakeMotionEvent(XDisplay(), -1, x, y, CurrentTime);
  XFlush(XDisplay());
}

inline void XButton(unsigned button, bool press) {
  XTestFakeButtonEvent(XDisplay(), button, press, CurrentTime);
  XFlush(XDisplay());
}

inline void XKey(KeySym sym, bool press) {
  XTestFakeKeyEvent(XDisplay(), XKeysymToKeycode(XDisplay(), sym), press, CurrentTime);
  XFlush(XDisplay());
}

inline void XTap(KeySym sym) {
  XKey(sym, true);
  XKey(sym, false);
}

// Runs a program while this loop keeps serving (it may talk to our windows);
// returns its exit code, or -1.
inline int RunAndPump(const std::vector<std::string>& args) {
  std::vector<gchar*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<gchar*>(a.c_str()));
  argv.push_back(nullptr);
  GPid pid = 0;
  GError* error = nullptr;
  if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, &error)) {
    ADD_FAILURE() << error->message;
    g_error_free(error);
    return -1;
  }
  struct Exit {
    int status = -1;
    bool done = false;
  };
  auto* exit = new Exit;
  g_child_watch_add(pid, [](GPid p, gint status, gpointer data) {
    static_cast<Exit*>(data)->status = status;
    static_cast<Exit*>(data)->done = true;
    g_spawn_close_pid(p);
  }, exit);
  const bool done = WaitFor([&] { return exit->done; }, 10000);
  EXPECT_TRUE(done) << args[0] << " did not end";
  const int status = exit->status;
  if (done) delete exit;  // else the watch still holds it
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Windows made by a test are destroyed when it ends; GTK is already up (the GUI
// test environment, support/gui_env.h).
class GuiTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (win::HWND h : created_) {
      if (win::IsWindow(h)) win::DestroyWindow(h);
    }
    PumpFor(30);
  }

  win::HWND Create(Recorder& r, int x, int y, int w, int h, uint32_t style = win::WS_POPUP,
                   const std::string& className = "", const std::string& title = "test",
                   win::HWND parent = nullptr, uint32_t exStyle = 0) {
    win::CreateParams p;
    p.parent = parent;
    p.className = className;
    p.title = title;
    p.style = style;
    p.exStyle = exStyle;
    p.x = x;
    p.y = y;
    p.width = w;
    p.height = h;
    win::HWND hwnd = win::CreateNativeWindow(&r, p);
    if (hwnd) created_.push_back(hwnd);
    return hwnd;
  }

  // Shows and waits until the X server has it where it belongs.
  ::testing::AssertionResult ShowAndWait(win::HWND h) {
    win::ShowWindow(h, win::SW_SHOW);
    win::RECT rc;
    win::GetWindowRect(h, &rc);
    if (WaitFor([&] { return XGeometryIs(h, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top); }))
      return ::testing::AssertionSuccess();
    const XGeometry g = XGeometryOf(h);
    return ::testing::AssertionFailure() << "X reports " << g.x << "," << g.y << " " << g.width << "x" << g.height
                                         << (g.mapped ? " mapped" : " unmapped");
  }

  // A handler that outlives the test's windows (they are destroyed in TearDown).
  Recorder& Rec() {
    recorders_.push_back(std::make_unique<Recorder>());
    return *recorders_.back();
  }

  std::vector<std::unique_ptr<Recorder>> recorders_;
  std::vector<win::HWND> created_;
};

}  // namespace wintest
