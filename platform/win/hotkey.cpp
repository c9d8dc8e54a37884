// System-wide hot keys: passive key grabs on the X root window (each with its
// NumLock and CapsLock variants), read back through a GDK filter on the root window.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <vector>

#include "win/diag.h"
#include "win/keymap.h"
#include "win/native_window.h"
#include "win/ui_thread.h"

namespace win {
namespace detail {
namespace {

// keycode and xmods are the X forms used to grab and to match events. down records a press not yet
// released, which marks later presses as repeats.
struct HotKey {
  HWND hwnd = nullptr;
  int id = 0;
  UINT modifiers = 0;
  UINT vk = 0;
  int keycode = 0;
  unsigned int xmods = 0;
  bool down = false;
};

// Never freed. Only the UI thread touches it: registration checks for that, and the GDK filter
// runs there.
std::vector<HotKey>& Keys() {
  static auto* keys = new std::vector<HotKey>;
  return *keys;
}

// Only these modifiers are compared, so lock states and other modifier bits never stop a match.
constexpr unsigned int kRelevantMods = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

// Finds which of the eight modifier rows holds the NumLock keycode; the last matching row wins.
// For example, NumLock in row 4 gives 1<<4. Mod2Mask is used when no row holds it or the map
// cannot be read.
unsigned int NumLockMask(Display* dpy) {
  unsigned int mask = 0;
  const KeyCode numLock = XKeysymToKeycode(dpy, XK_Num_Lock);
  XModifierKeymap* map = XGetModifierMapping(dpy);
  if (!map) return Mod2Mask;
  for (int mod = 0; mod < 8; ++mod) {
    for (int k = 0; k < map->max_keypermod; ++k) {
      if (numLock && map->modifiermap[mod * map->max_keypermod + k] == numLock) mask = 1u << mod;
    }
  }
  XFreeModifiermap(map);
  return mask ? mask : Mod2Mask;
}

// Four grabs per key, so it fires whatever the lock state. For example, Control gives Control,
// Control+Lock, Control+NumLock and Control+Lock+NumLock.
std::vector<unsigned int> Variants(Display* dpy, unsigned int xmods) {
  const unsigned int num = NumLockMask(dpy);
  return {xmods, xmods | LockMask, xmods | num, xmods | LockMask | num};
}

// Passive grabs deliver to the root window, so only key events there are examined. A release
// clears down and is swallowed. A press posts WM_HOTKEY, except a repeat when MOD_NOREPEAT is set.
// lParam carries the modifiers without MOD_NOREPEAT in the low word and the virtual key in the
// high word.
GdkFilterReturn Filter(GdkXEvent* native, GdkEvent*, gpointer) {
  auto* e = static_cast<XEvent*>(native);
  if (e->type != KeyPress && e->type != KeyRelease) return GDK_FILTER_CONTINUE;
  if (e->xkey.window != e->xkey.root) return GDK_FILTER_CONTINUE;
  const unsigned int mods = e->xkey.state & kRelevantMods;
  for (HotKey& k : Keys()) {
    if (k.keycode != static_cast<int>(e->xkey.keycode) || k.xmods != mods) continue;
    if (e->type == KeyRelease) {
      k.down = false;
      return GDK_FILTER_REMOVE;
    }
    const bool repeat = k.down;
    k.down = true;
    if (!(repeat && (k.modifiers & MOD_NOREPEAT))) {
      PostMessage(k.hwnd, WM_HOTKEY, static_cast<WPARAM>(k.id),
                  MAKELPARAM(static_cast<int>(k.modifiers & ~MOD_NOREPEAT), static_cast<int>(k.vk)));
    }
    return GDK_FILTER_REMOVE;
  }
  return GDK_FILTER_CONTINUE;
}

// Null for a display that is not X11, so hot keys cannot be registered there.
Display* XDisplay(GdkDisplay** gdkDisplay) {
  *gdkDisplay = gdk_display_get_default();
  if (!*gdkDisplay || !GDK_IS_X11_DISPLAY(*gdkDisplay)) return nullptr;
  return gdk_x11_display_get_xdisplay(*gdkDisplay);
}

// Errors from ungrabbing, such as for a variant never grabbed, are trapped and ignored.
void Ungrab(const HotKey& k) {
  GdkDisplay* gd = nullptr;
  Display* dpy = XDisplay(&gd);
  if (!dpy) return;
  gdk_x11_display_error_trap_push(gd);
  for (unsigned int m : Variants(dpy, k.xmods)) XUngrabKey(dpy, k.keycode, m, DefaultRootWindow(dpy));
  gdk_x11_display_error_trap_pop_ignored(gd);
}

}  // namespace

// erase returns the next iterator, so the loop stays valid while removing all of the window's
// keys.
void DropHotKeys(HWND hwnd) {
  auto& keys = Keys();
  for (auto it = keys.begin(); it != keys.end();) {
    if (it->hwnd == hwnd) {
      Ungrab(*it);
      it = keys.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace detail

// Fails for an unknown window, a display that is not X11, an id already used on that window, a
// virtual key with no keycode, or a key and modifier combination already held by any window of
// this process.
bool RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk) {
  QALM_CHECK_UI_THREAD();
  if (!detail::Find(hwnd)) return false;
  GdkDisplay* gd = nullptr;
  Display* dpy = detail::XDisplay(&gd);
  if (!dpy) return false;
  auto& keys = detail::Keys();
  for (const detail::HotKey& k : keys) {
    if (k.hwnd == hwnd && k.id == id) return false;
  }
  const unsigned int keyval = detail::KeyvalFromVk(vk);
  const int keycode = keyval ? XKeysymToKeycode(dpy, keyval) : 0;
  if (!keycode) {
    Diag(DiagLevel::Error, "RegisterHotKey: no key for virtual key " + std::to_string(vk));
    return false;
  }
  // Only the four modifier flags become X modifiers; MOD_NOREPEAT changes only how presses are
  // reported.
  unsigned int xmods = 0;
  if (modifiers & MOD_ALT) xmods |= Mod1Mask;
  if (modifiers & MOD_CONTROL) xmods |= ControlMask;
  if (modifiers & MOD_SHIFT) xmods |= ShiftMask;
  if (modifiers & MOD_WIN) xmods |= Mod4Mask;
  for (const detail::HotKey& k : keys) {
    if (k.keycode == keycode && k.xmods == xmods) return false;
  }

  // The filter is installed once per process, before the first grab is tried, even if that grab
  // then fails.
  static bool filterInstalled = false;
  if (!filterInstalled) {
    gdk_window_add_filter(gdk_get_default_root_window(), &detail::Filter, nullptr);
    filterInstalled = true;
  }
  detail::HotKey key{hwnd, id, modifiers, vk, keycode, xmods, false};
  // Another client holding the same grab answers BadAccess: the key is taken.
  gdk_x11_display_error_trap_push(gd);
  for (unsigned int m : detail::Variants(dpy, xmods)) {
    XGrabKey(dpy, keycode, m, DefaultRootWindow(dpy), False, GrabModeAsync, GrabModeAsync);
  }
  // XSync makes the server's replies to the grabs, including any BadAccess, arrive before the trap
  // is popped.
  XSync(dpy, False);
  if (gdk_x11_display_error_trap_pop(gd) != 0) {
    // Some variants may have been grabbed before the error, so all four are released.
    detail::Ungrab(key);
    return false;
  }
  keys.push_back(key);
  return true;
}

// Finds the key by window and id, then releases all four of its grabs before erasing it.
bool UnregisterHotKey(HWND hwnd, int id) {
  QALM_CHECK_UI_THREAD();
  auto& keys = detail::Keys();
  auto it = std::find_if(keys.begin(), keys.end(), [&](const detail::HotKey& k) { return k.hwnd == hwnd && k.id == id; });
  if (it == keys.end()) return false;
  detail::Ungrab(*it);
  keys.erase(it);
  return true;
}

}  // namespace win
