// Placement and state of native windows: show, minimise, maximise, move, size,
// stacking and the size limits of WM_GETMINMAXINFO. Minimise and maximise are done
// here rather than left to a window manager, so that they behave the same with or
// without one (there is none under Xvfb) and honour the handler's limits.
#include <gdk/gdkx.h>

#include <algorithm>

#include "win/native_window.h"
#include "win/ui_thread.h"

namespace win {
namespace detail {
namespace {

// Upper bound in pixels for every track size, and the work-area fallback when no monitor is found;
// QueryMinMax clamps what the handler returns into 1..kMaxTrack.
constexpr int kMaxTrack = 16384;

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// Picks the monitor under the window's centre in screen coordinates, then the primary monitor,
// then monitor 0, and returns null only with no display or no monitors. For example, a top-level
// at 100,50–500,350 has origin (100,50) and is looked up at (300,200).
GdkMonitor* MonitorOf(NativeWindow* w) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return nullptr;
  if (w) {
    POINT origin = ClientOrigin(w);
    const int cx = origin.x + Width(w->rect) / 2;
    const int cy = origin.y + Height(w->rect) / 2;
    if (GdkMonitor* m = gdk_display_get_monitor_at_point(display, cx, cy)) return m;
  }
  if (GdkMonitor* m = gdk_display_get_primary_monitor(display)) return m;
  return gdk_display_get_n_monitors(display) > 0 ? gdk_display_get_monitor(display, 0) : nullptr;
}

// Null for windows without a top-level widget, and for a top-level that is not yet realised.
GdkWindow* GdkOf(NativeWindow* w) {
  if (!w || !w->toplevel) return nullptr;
  return gtk_widget_get_window(w->toplevel);
}

void SendSize(NativeWindow* w) {
  // Iconic wins over zoomed, so a minimised window that was maximised reports SIZE_MINIMIZED with
  // size 0. Once it leaves the iconic state, the kept zoomed flag makes it report SIZE_MAXIMIZED.
  const WPARAM kind = w->iconic ? SIZE_MINIMIZED : (w->zoomed ? SIZE_MAXIMIZED : SIZE_RESTORED);
  const LPARAM size = w->iconic ? 0 : MAKELPARAM(Width(w->rect), Height(w->rect));
  Send(w, WM_SIZE, kind, size);
}

void SetVisibleFlag(NativeWindow* w, bool visible) {
  // Only a real change sends WM_SHOWWINDOW, so repeated shows do not notify again. The flag is
  // stored before the send, so the handler already sees the new state.
  if (w->visible == visible) return;
  w->visible = visible;
  Send(w, WM_SHOWWINDOW, visible ? 1 : 0, 0);
}

// Maps the top-level window (unless it is minimised), raising and focusing it when
// activate is set.
void MapToplevel(NativeWindow* w, bool activate) {
  GtkWindow* gw = GTK_WINDOW(w->toplevel);
  // A minimised window is only ever mapped iconified. With a window manager, a hidden one is
  // iconified before it is shown so it maps straight into that state. Without one it stays hidden,
  // as Minimize left it.
  if (w->iconic) {
    if (HasWindowManager() && !gtk_widget_get_visible(w->toplevel)) {
      gtk_window_iconify(gw);
      gtk_widget_show(w->toplevel);
    }
    return;
  }
  if (activate) {
    // Realising first gives the widget its GdkWindow before it is presented with the server
    // timestamp.
    gtk_widget_realize(w->toplevel);
    gtk_window_present_with_time(gw, ServerTime(w));
  } else {
    // Focus-on-map is switched off just for this one show and then restored, so later activating
    // shows still take focus.
    gtk_window_set_focus_on_map(gw, FALSE);
    gtk_widget_show(w->toplevel);
    gtk_window_set_focus_on_map(gw, TRUE);
  }
  // Every map restacks, so owned windows end above this one and topmost windows above all.
  RestackAbove(w);
}

void Minimize(NativeWindow* w, bool wasVisible) {
  // A window that is already iconic is only mapped, iconified, when it was hidden before this
  // call.
  if (w->iconic) {
    if (!wasVisible) MapToplevel(w, false);
    return;
  }
  // The flag is set before the owned windows are hidden and before WM_SIZE, so their handlers see
  // the window as minimised. Those handlers may destroy it, hence the check that follows.
  w->iconic = true;
  HideOwnedWindows(w);
  if (w->destroyed) return;
  if (HasWindowManager()) {
    gtk_window_iconify(GTK_WINDOW(w->toplevel));
    // Iconifying an unmapped window only records the request; showing it then maps it minimised.
    if (!gtk_widget_get_visible(w->toplevel)) gtk_widget_show(w->toplevel);
  } else {
    // Nothing would iconify it: take it off the screen, keep its state.
    gtk_widget_hide(w->toplevel);
  }
  SendSize(w);
}

void LeaveIconic(NativeWindow* w) {
  // Only iconic is cleared. Zoomed is kept, so a window minimised from maximised comes back
  // maximised. Owned windows return only after WM_SIZE has been sent.
  if (!w->iconic) return;
  w->iconic = false;
  // Without a window manager nothing iconified the window; the later MapToplevel puts it back on
  // screen.
  if (HasWindowManager()) gtk_window_deiconify(GTK_WINDOW(w->toplevel));
  SendSize(w);
  if (!w->destroyed) ShowOwnedWindows(w);
}

void Maximize(NativeWindow* w) {
  // The normal rect is saved only on the first maximise, so maximising twice still restores the
  // rect from before it.
  if (!w->zoomed) w->normalRect = w->rect;
  const MINMAXINFO mmi = QueryMinMax(w);
  RECT area;
  GetWorkArea(w->hwnd, &area);
  // The size is the smaller of ptMaxSize and ptMaxTrackSize, placed relative to the work area. For
  // example, with work area 0,32–1920,1080 and an untouched MINMAXINFO this gives 1920x1048 at
  // (0,32).
  const int width = std::min(mmi.ptMaxSize.x, mmi.ptMaxTrackSize.x);
  const int height = std::min(mmi.ptMaxSize.y, mmi.ptMaxTrackSize.y);
  const int left = area.left + mmi.ptMaxPosition.x;
  const int top = area.top + mmi.ptMaxPosition.y;
  // Zoomed is set before ApplyGeometry, so the WM_SIZE it always sends (notifySameSize) carries
  // SIZE_MAXIMIZED while IsZoomed is already true.
  w->zoomed = true;
  ApplyGeometry(w, RECT{left, top, left + width, top + height}, SIZE_MAXIMIZED, true);
}

void Unmaximize(NativeWindow* w) {
  if (!w->zoomed) return;
  w->zoomed = false;
  GdkWindow* gw = GdkOf(w);
  // The window manager is asked to unmaximise only when it reports the window maximised itself.
  // The window is then put back at normalRect, and WM_SIZE is sent even if the size is unchanged.
  if (gw && (gdk_window_get_state(gw) & GDK_WINDOW_STATE_MAXIMIZED)) gtk_window_unmaximize(GTK_WINDOW(w->toplevel));
  ApplyGeometry(w, w->normalRect, SIZE_RESTORED, true);
}

}  // namespace

POINT ClientOrigin(const NativeWindow* w) {
  // A top-level rect is already in screen coordinates. A child rect is relative to its parent, so
  // origins are added up the chain; a child at (10,20) in a top-level at (100,50) is at (110,70).
  // If the parent cannot be found, the child's own offset is used.
  POINT p{w->rect.left, w->rect.top};
  if (w->child) {
    if (NativeWindow* parent = Find(w->parent)) {
      POINT base = ClientOrigin(parent);
      p.x += base.x;
      p.y += base.y;
    }
  }
  return p;
}

MINMAXINFO QueryMinMax(NativeWindow* w) {
  MINMAXINFO mmi;
  // If GetWorkArea fails, this area stays as it is, so ptMaxSize defaults to kMaxTrack square.
  RECT area{0, 0, kMaxTrack, kMaxTrack};
  GetWorkArea(w->hwnd, &area);
  mmi.ptMaxSize = POINT{Width(area), Height(area)};
  mmi.ptMaxPosition = POINT{0, 0};
  mmi.ptMinTrackSize = POINT{1, 1};
  mmi.ptMaxTrackSize = POINT{kMaxTrack, kMaxTrack};
  Send(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  // The handler may write any values. Min is clamped to 1..16384, max to min..16384 and ptMaxSize
  // to at least 1. A handler asking for min 800 and max 600 therefore ends with max 800.
  mmi.ptMinTrackSize.x = std::clamp(mmi.ptMinTrackSize.x, 1, kMaxTrack);
  mmi.ptMinTrackSize.y = std::clamp(mmi.ptMinTrackSize.y, 1, kMaxTrack);
  mmi.ptMaxTrackSize.x = std::clamp(mmi.ptMaxTrackSize.x, mmi.ptMinTrackSize.x, kMaxTrack);
  mmi.ptMaxTrackSize.y = std::clamp(mmi.ptMaxTrackSize.y, mmi.ptMinTrackSize.y, kMaxTrack);
  mmi.ptMaxSize.x = std::max(mmi.ptMaxSize.x, 1);
  mmi.ptMaxSize.y = std::max(mmi.ptMaxSize.y, 1);
  // A window destroyed by its handler keeps its previous cache and hints, but the clamped values
  // are still returned.
  if (w->destroyed) return mmi;
  // ClampSize reads this cache, so a top-level's limits are only as fresh as its last QueryMinMax.
  w->minMax = mmi;
  if (w->toplevel) {
    const POINT& mn = mmi.ptMinTrackSize;
    const POINT& mx = mmi.ptMaxTrackSize;
    // GTK hints are reapplied only when the limits differ from the last ones set, not on every
    // resize.
    if (!w->hintsSet || mn.x != w->hintMin.x || mn.y != w->hintMin.y || mx.x != w->hintMax.x ||
        mx.y != w->hintMax.y) {
      GdkGeometry g{};
      g.min_width = mn.x;
      g.min_height = mn.y;
      g.max_width = mx.x;
      g.max_height = mx.y;
      gtk_window_set_geometry_hints(GTK_WINDOW(w->toplevel), nullptr, &g,
                                    GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
      w->hintsSet = true;
      w->hintMin = mn;
      w->hintMax = mx;
    }
  }
  return mmi;
}

void ClampSize(const NativeWindow* w, int* width, int* height) {
  // Children only need to be at least 1x1. Top-levels are clamped to the cached track limits.
  if (w->child) {
    *width = std::max(*width, 1);
    *height = std::max(*height, 1);
    return;
  }
  *width = std::clamp(*width, w->minMax.ptMinTrackSize.x, w->minMax.ptMaxTrackSize.x);
  *height = std::clamp(*height, w->minMax.ptMinTrackSize.y, w->minMax.ptMaxTrackSize.y);
}

void ApplyGeometry(NativeWindow* w, RECT target, WPARAM sizeKind, bool notifySameSize) {
  // The order is: refresh the limits, clamp the size, let WM_MOVING adjust the position, store the
  // rect, push it to GTK, then send WM_SIZE. For example, a target of 0,0–50,50 with a min track
  // of 100x80 becomes 100x80.
  int width = Width(target);
  int height = Height(target);
  // Limits are requeried only when the size changes; a pure move uses the cached ones.
  if (!w->child && (width != Width(w->rect) || height != Height(w->rect))) QueryMinMax(w);
  if (w->destroyed) return;
  ClampSize(w, &width, &height);
  RECT r{target.left, target.top, target.left + width, target.top + height};
  const bool moved = r.left != w->rect.left || r.top != w->rect.top;
  const bool sized = width != Width(w->rect) || height != Height(w->rect);
  if (moved && !w->child) {
    RECT proposal = r;
    Send(w, WM_MOVING, 0, reinterpret_cast<LPARAM>(&proposal));
    if (w->destroyed) return;
    // WM_MOVING may shift the window but not resize it. Its right and bottom are ignored and the
    // clamped size is applied again.
    r = RECT{proposal.left, proposal.top, proposal.left + width, proposal.top + height};
  }
  // The rect is stored before the GTK requests, so reads see the requested geometry before the
  // window manager answers.
  w->rect = r;
  if (w->child) {
    if (NativeWindow* parent = Find(w->parent)) {
      // A child is positioned inside its parent's GtkFixed canvas and sized by a size request.
      gtk_fixed_move(GTK_FIXED(parent->canvas), w->canvas, r.left, r.top);
    }
    gtk_widget_set_size_request(w->canvas, width, height);
  } else {
    // These fields mark a pending top-level geometry request. It is stamped in monotonic
    // microseconds, and its retry count is reset.
    w->geometryRequested = true;
    w->geometryRequestTime = g_get_monotonic_time();
    w->geometryRetries = 0;
    gtk_window_move(GTK_WINDOW(w->toplevel), r.left, r.top);
    gtk_window_resize(GTK_WINDOW(w->toplevel), width, height);
  }
  // WM_SIZE is sent when the size changed, or always when the caller asks for it, as maximise and
  // restore do.
  if (sized || notifySameSize) Send(w, WM_SIZE, sizeKind, MAKELPARAM(width, height));
}

namespace {

// Raises each visible, non-iconic owned top-level, then its own owned windows beneath it in the
// recursion, so each owner chain ends stacked in order above its owner.
void RaiseOwned(NativeWindow* owner, int depth) {
  if (depth > 16) return;  // owner chains are short; a cycle is impossible but cheap to rule out
  for (NativeWindow* o : AllWindows()) {
    if (o->parent != owner->hwnd || o->child || !o->visible || o->iconic) continue;
    if (GdkWindow* gw = GdkOf(o)) gdk_window_raise(gw);
    RaiseOwned(o, depth + 1);
  }
}

}  // namespace

// The hide recurses through owned top-levels, and children are skipped. Each hidden window is
// marked hiddenByOwner, so ShowOwnedWindows brings back only these and not windows the program hid
// itself. The visible flag is cleared before WM_SHOWWINDOW with SW_PARENTCLOSING.
void HideOwnedWindows(NativeWindow* owner) {
  for (NativeWindow* o : AllWindows()) {
    if (o->parent != owner->hwnd || o->child || !o->visible) continue;
    o->hiddenByOwner = true;
    o->visible = false;
    Send(o, WM_SHOWWINDOW, 0, SW_PARENTCLOSING);
    if (o->destroyed) continue;
    gtk_widget_hide(o->toplevel);
    HideOwnedWindows(o);
  }
}

void ShowOwnedWindows(NativeWindow* owner) {
  for (NativeWindow* o : AllWindows()) {
    // Only windows marked by HideOwnedWindows are shown again, without activation, followed by
    // their own owned windows.
    if (o->parent != owner->hwnd || o->child || !o->hiddenByOwner) continue;
    o->hiddenByOwner = false;
    o->visible = true;
    Send(o, WM_SHOWWINDOW, 1, SW_PARENTOPENING);
    if (o->destroyed) continue;
    MapToplevel(o, false);
    ShowOwnedWindows(o);
  }
}

void RestackAbove(NativeWindow* w) {
  // Owned windows of w are raised first and every visible, non-iconic topmost window last, so
  // topmost windows end on top.
  if (w) RaiseOwned(w, 0);
  for (NativeWindow* t : AllWindows()) {
    if (!t->topmost || !t->visible || t->iconic) continue;
    if (GdkWindow* gw = GdkOf(t)) gdk_window_raise(gw);
  }
}

}  // namespace detail

using detail::Find;
using detail::NativeWindow;

bool ShowWindow(HWND hwnd, int cmdShow) {
  QALM_CHECK_UI_THREAD();
  NativeWindow* w = Find(hwnd);
  // Returns the earlier visibility, and false for an unknown handle. A child only toggles its
  // canvas, and any command but SW_HIDE shows it.
  if (!w) return false;
  const bool wasVisible = w->visible;
  w->hiddenByOwner = false;  // the program decides from here
  if (w->child) {
    const bool show = cmdShow != SW_HIDE;
    detail::SetVisibleFlag(w, show);
    if (w->destroyed) return wasVisible;
    gtk_widget_set_visible(w->canvas, show);
    return wasVisible;
  }
  // Each branch sets the visible flag first and checks destroyed after every step, since
  // WM_SHOWWINDOW and WM_SIZE handlers may destroy the window.
  switch (cmdShow) {
    case SW_HIDE:
      detail::SetVisibleFlag(w, false);
      if (w->destroyed) break;
      gtk_widget_hide(w->toplevel);
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
      detail::SetVisibleFlag(w, true);
      if (w->destroyed) break;
      detail::Minimize(w, wasVisible);
      break;
    case SW_MAXIMIZE:
      detail::SetVisibleFlag(w, true);
      if (w->destroyed) break;
      // The window leaves the iconic state before maximising, so the maximise WM_SIZE follows the
      // restore one.
      detail::LeaveIconic(w);
      if (w->destroyed) break;
      detail::Maximize(w);
      if (w->destroyed) break;
      detail::MapToplevel(w, true);
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
      detail::SetVisibleFlag(w, true);
      if (w->destroyed) break;
      if (w->iconic) {
        detail::LeaveIconic(w);  // back to the state it had: maximised stays maximised
      } else {
        // Unmaximize does nothing for a window that is not zoomed, so SW_SHOWNORMAL on a normal
        // window only maps and activates it.
        detail::Unmaximize(w);
      }
      if (w->destroyed) break;
      detail::MapToplevel(w, true);
      break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
      detail::SetVisibleFlag(w, true);
      if (w->destroyed) break;
      // Like SW_SHOWNORMAL without the activation: a minimised window comes back.
      if (cmdShow == SW_SHOWNOACTIVATE) detail::LeaveIconic(w);
      if (w->destroyed) break;
      // SW_SHOWNA leaves a minimised window minimised; MapToplevel then maps it iconified only if
      // it is hidden.
      detail::MapToplevel(w, false);
      break;
    case SW_SHOW:
    // Any other command shows and activates the window without touching its minimised or maximised
    // state.
    default:
      detail::SetVisibleFlag(w, true);
      if (w->destroyed) break;
      detail::MapToplevel(w, true);
      break;
  }
  return wasVisible;
}

bool MoveWindow(HWND hwnd, int x, int y, int width, int height, bool repaint) {
  QALM_CHECK_UI_THREAD();
  NativeWindow* w = Find(hwnd);
  if (!w) return false;
  if (w->zoomed && !w->child) {
    // An explicit placement ends the maximised state, as a user move would.
    w->zoomed = false;
  }
  detail::ApplyGeometry(w, RECT{x, y, x + width, y + height}, SIZE_RESTORED);
  if (repaint && !w->destroyed) gtk_widget_queue_draw(w->canvas);
  // False for an unknown handle, or when a handler destroyed the window during the move.
  return !w->destroyed;
}

bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  QALM_CHECK_UI_THREAD();
  NativeWindow* w = Find(hwnd);
  if (!w) return false;
  // Z-order is handled first and skipped for children, then geometry, then show or hide.
  if (!(flags & SWP_NOZORDER) && !w->child) {
    GtkWindow* gw = GTK_WINDOW(w->toplevel);
    // Realising guarantees a GdkWindow to raise or restack.
    gtk_widget_realize(w->toplevel);
    GdkWindow* gdkw = gtk_widget_get_window(w->toplevel);
    if (insertAfter == HWND_TOPMOST) {
      w->topmost = true;
      gtk_window_set_keep_above(gw, TRUE);
      gdk_window_raise(gdkw);
      detail::RestackAbove(w);
    } else if (insertAfter == HWND_NOTOPMOST) {
      // HWND_NOTOPMOST on a window that is not topmost changes nothing.
      if (w->topmost) {
        w->topmost = false;
        gtk_window_set_keep_above(gw, FALSE);
        // Top of the ordinary windows, below the topmost ones.
        gdk_window_raise(gdkw);
        detail::RestackAbove(w);
      }
    } else if (insertAfter == HWND_TOP) {
      gdk_window_raise(gdkw);
      detail::RestackAbove(w);
    } else if (insertAfter == HWND_BOTTOM) {
      // HWND_BOTTOM is ignored for a topmost window.
      if (!w->topmost) gdk_window_lower(gdkw);
    } else if (NativeWindow* sibling = Find(insertAfter); sibling && sibling->toplevel) {
      gtk_widget_realize(sibling->toplevel);
      // Any other handle stacks the window just below that sibling. An unknown handle, or one
      // without a top-level, changes nothing.
      gdk_window_restack(gdkw, gtk_widget_get_window(sibling->toplevel), FALSE);
    }
  }
  if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE)) {
    RECT target = w->rect;
    if (!(flags & SWP_NOMOVE)) {
      // A move keeps the size by shifting right and bottom by the same amount; 10,10–110,60 moved
      // to (50,0) becomes 50,0–150,50. A size change then sets right and bottom from the new left
      // and top.
      target.right += x - target.left;
      target.bottom += y - target.top;
      target.left = x;
      target.top = y;
    }
    if (!(flags & SWP_NOSIZE)) {
      target.right = target.left + cx;
      target.bottom = target.top + cy;
    }
    // Any move or resize ends the maximised state, as in MoveWindow.
    if (w->zoomed) w->zoomed = false;
    detail::ApplyGeometry(w, target, SIZE_RESTORED);
    if (w->destroyed) return false;
  }
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  // Show handlers may have destroyed the window, so its existence is checked again.
  return Find(hwnd) != nullptr;
}

bool GetWindowRect(HWND hwnd, RECT* rect) {
  QALM_CHECK_UI_THREAD();
  NativeWindow* w = Find(hwnd);
  if (!w || !rect) return false;
  const POINT origin = detail::ClientOrigin(w);
  *rect = RECT{origin.x, origin.y, origin.x + detail::Width(w->rect), origin.y + detail::Height(w->rect)};
  return true;
}

bool GetClientRect(HWND hwnd, RECT* rect) {
  QALM_CHECK_UI_THREAD();
  NativeWindow* w = Find(hwnd);
  if (!w || !rect) return false;
  *rect = RECT{0, 0, detail::Width(w->rect), detail::Height(w->rect)};
  return true;
}

bool ClientToScreen(HWND hwnd, POINT* point) {
  QALM_CHECK_UI_THREAD();
  NativeWindow* w = Find(hwnd);
  if (!w || !point) return false;
  const POINT origin = detail::ClientOrigin(w);
  // Converts in place by adding or subtracting the screen origin from ClientOrigin.
  point->x += origin.x;
  point->y += origin.y;
  return true;
}

bool ScreenToClient(HWND hwnd, POINT* point) {
  QALM_CHECK_UI_THREAD();
  NativeWindow* w = Find(hwnd);
  if (!w || !point) return false;
  const POINT origin = detail::ClientOrigin(w);
  point->x -= origin.x;
  point->y -= origin.y;
  return true;
}

bool CenterWindow(HWND hwnd, HWND relativeTo) {
  QALM_CHECK_UI_THREAD();
  NativeWindow* w = Find(hwnd);
  if (!w) return false;
  const int width = detail::Width(w->rect);
  const int height = detail::Height(w->rect);
  // A child is centred in its parent's client area by integer halving: a 101-wide child in a
  // 300-wide parent gets x 99.
  if (w->child) {
    RECT parent;
    if (!GetClientRect(w->parent, &parent)) return false;
    return MoveWindow(hwnd, (parent.right - width) / 2, (parent.bottom - height) / 2, width, height);
  }
  RECT area;
  GetWorkArea(hwnd, &area);
  RECT around = area;
  // A top-level is centred on relativeTo or else its owner, only when that window is another
  // window, visible and not minimised. Otherwise it is centred on the work area.
  NativeWindow* ref = Find(relativeTo ? relativeTo : w->parent);
  if (ref && ref != w && ref->visible && !ref->iconic) GetWindowRect(ref->hwnd, &around);
  int x = around.left + (detail::Width(around) - width) / 2;
  int y = around.top + (detail::Height(around) - height) / 2;
  // Keeps the window inside the work area. When it is larger than the area, the left and top edges
  // win.
  x = std::max(area.left, std::min(x, area.right - width));
  y = std::max(area.top, std::min(y, area.bottom - height));
  return MoveWindow(hwnd, x, y, width, height);
}

bool IsWindowVisible(HWND hwnd) {
  QALM_CHECK_UI_THREAD();
  NativeWindow* w = Find(hwnd);
  if (!w || !w->visible) return false;
  // A child is visible only while its container is.
  return !w->child || IsWindowVisible(w->parent);
}

bool IsIconic(HWND hwnd) {
  QALM_CHECK_UI_THREAD();
  NativeWindow* w = Find(hwnd);
  return w && w->iconic;
}

bool IsZoomed(HWND hwnd) {
  QALM_CHECK_UI_THREAD();
  NativeWindow* w = Find(hwnd);
  // A minimised window that kept its zoomed flag reports false until it is restored.
  return w && w->zoomed && !w->iconic;
}

bool IsTopmost(HWND hwnd) {
  QALM_CHECK_UI_THREAD();
  NativeWindow* w = Find(hwnd);
  return w && w->topmost;
}

bool GetWorkArea(HWND hwnd, RECT* rect) {
  QALM_CHECK_UI_THREAD();
  if (!rect) return false;
  // An unknown handle falls back to the primary monitor. Returns false with no monitor.
  GdkMonitor* monitor = detail::MonitorOf(Find(hwnd));
  if (!monitor) return false;
  GdkRectangle r;
  gdk_monitor_get_workarea(monitor, &r);
  *rect = RECT{r.x, r.y, r.x + r.width, r.y + r.height};
  return true;
}

int GetDpi(HWND hwnd) {
  QALM_CHECK_UI_THREAD();
  GdkMonitor* monitor = detail::MonitorOf(Find(hwnd));
  // 96 times the monitor's integer scale factor, for example 192 at scale 2. Without a monitor it
  // is 96.
  return 96 * (monitor ? gdk_monitor_get_scale_factor(monitor) : 1);
}

}  // namespace win

namespace win {

bool SetWindowRgn(HWND hwnd, const RECT* visible) {
  detail::NativeWindow* w = detail::Find(hwnd);
  // Children are refused. A null rect removes both the shape and the input shape.
  if (!w || w->child) return false;
  if (!visible) {
    gtk_widget_shape_combine_region(w->toplevel, nullptr);
    gtk_widget_input_shape_combine_region(w->toplevel, nullptr);
    return true;
  }
  const cairo_rectangle_int_t r{visible->left, visible->top, visible->right - visible->left,
                                visible->bottom - visible->top};
  cairo_region_t* shown = cairo_region_create_rectangle(&r);
  cairo_region_t* none = cairo_region_create();
  // Only the given rect, in window coordinates, is drawn. The input shape is empty, so the window
  // takes no pointer input anywhere.
  gtk_widget_shape_combine_region(w->toplevel, shown);
  gtk_widget_input_shape_combine_region(w->toplevel, none);
  cairo_region_destroy(shown);
  cairo_region_destroy(none);
  return true;
}

}  // namespace win
