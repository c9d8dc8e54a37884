// Native windows on GTK 3 (X11 backend): toolkit windows are undecorated GtkWindows
// bound to handles of the message core, and talk to their handler in Win32-shaped
// messages. Every function here runs on the UI thread unless its comment says otherwise.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "win/message.h"
#include "win/types.h"
#include "win/window_type.h"

typedef struct _GtkWidget GtkWidget;

namespace win {

// ---- Geometry -------------------------------------------------------------------

struct RECT {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

struct POINT {
  int x = 0;
  int y = 0;
};

struct SIZE {
  int cx = 0;
  int cy = 0;
};

// Asked for with WM_GETMINMAXINFO (lParam = MINMAXINFO*) before every size change.
// ptMaxSize/ptMaxPosition place a maximised window (position relative to the work
// area); ptMinTrackSize/ptMaxTrackSize bound every size the window takes.
struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

// ---- Styles ---------------------------------------------------------------------

constexpr uint32_t WS_OVERLAPPED = 0x00000000u;
constexpr uint32_t WS_POPUP = 0x80000000u;       // skips the taskbar, transient for the parent
constexpr uint32_t WS_CHILD = 0x40000000u;       // embedded in the parent's canvas
constexpr uint32_t WS_MINIMIZE = 0x20000000u;
constexpr uint32_t WS_VISIBLE = 0x10000000u;     // shown at creation
constexpr uint32_t WS_DISABLED = 0x08000000u;
constexpr uint32_t WS_CLIPSIBLINGS = 0x04000000u;
constexpr uint32_t WS_CLIPCHILDREN = 0x02000000u;
constexpr uint32_t WS_MAXIMIZE = 0x01000000u;
constexpr uint32_t WS_CAPTION = 0x00C00000u;
constexpr uint32_t WS_BORDER = 0x00800000u;
constexpr uint32_t WS_DLGFRAME = 0x00400000u;
constexpr uint32_t WS_VSCROLL = 0x00200000u;
constexpr uint32_t WS_HSCROLL = 0x00100000u;
constexpr uint32_t WS_SYSMENU = 0x00080000u;
constexpr uint32_t WS_THICKFRAME = 0x00040000u;
constexpr uint32_t WS_GROUP = 0x00020000u;
constexpr uint32_t WS_TABSTOP = 0x00010000u;
constexpr uint32_t WS_MINIMIZEBOX = 0x00020000u;
constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000u;  // a double click on HTCAPTION toggles maximise
constexpr uint32_t WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr uint32_t WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;

constexpr uint32_t WS_EX_TOPMOST = 0x00000008u;
constexpr uint32_t WS_EX_TOOLWINDOW = 0x00000080u;  // skips the taskbar, utility window
constexpr uint32_t WS_EX_APPWINDOW = 0x00040000u;
constexpr uint32_t WS_EX_LAYERED = 0x00080000u;

// ---- ShowWindow / SetWindowPos ----------------------------------------------------

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;

// Insert-after values of SetWindowPos.
inline const HWND HWND_TOP = nullptr;
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(static_cast<std::intptr_t>(1));
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-2));

// WM_SHOWWINDOW lParam when an owner's minimise or restore hides or shows the window.
constexpr LPARAM SW_PARENTCLOSING = 1;
constexpr LPARAM SW_PARENTOPENING = 3;

// WM_SIZE wParam.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// ---- Hit-test codes (WM_NCHITTEST results) --------------------------------------

constexpr LRESULT HTERROR = -2;
constexpr LRESULT HTTRANSPARENT = -1;
constexpr LRESULT HTNOWHERE = 0;
constexpr LRESULT HTCLIENT = 1;
constexpr LRESULT HTCAPTION = 2;  // the press starts a window move drag
constexpr LRESULT HTSYSMENU = 3;
constexpr LRESULT HTMINBUTTON = 8;
constexpr LRESULT HTMAXBUTTON = 9;
constexpr LRESULT HTLEFT = 10;  // HTLEFT..HTBOTTOMRIGHT start a resize drag on that edge
constexpr LRESULT HTRIGHT = 11;
constexpr LRESULT HTTOP = 12;
constexpr LRESULT HTTOPLEFT = 13;
constexpr LRESULT HTTOPRIGHT = 14;
constexpr LRESULT HTBOTTOM = 15;
constexpr LRESULT HTBOTTOMLEFT = 16;
constexpr LRESULT HTBOTTOMRIGHT = 17;
constexpr LRESULT HTCLOSE = 20;

// ---- Messages beyond the message core's --------------------------------------------

constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_PAINT = 0x000F;  // lParam = cairo_t* in client coordinates, valid during the call;
                                   // its clip extents are the area to repaint
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCCALCSIZE = 0x0083;
constexpr UINT WM_NCACTIVATE = 0x0086;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSEHWHEEL = 0x020E;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
constexpr UINT WM_MOUSEHOVER = 0x02A1;
constexpr UINT WM_MOUSELEAVE = 0x02A3;

constexpr int WHEEL_DELTA = 120;

// Mouse message wParam flags.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

// RegisterHotKey modifiers.
constexpr UINT MOD_ALT = 0x0001;
constexpr UINT MOD_CONTROL = 0x0002;
constexpr UINT MOD_SHIFT = 0x0004;
constexpr UINT MOD_WIN = 0x0008;
constexpr UINT MOD_NOREPEAT = 0x4000;

// ---- Virtual key codes (WM_KEYDOWN/WM_KEYUP wParam; letters and digits are their
// upper-case ASCII codes) -------------------------------------------------------------

constexpr UINT VK_LBUTTON = 0x01;
constexpr UINT VK_RBUTTON = 0x02;
constexpr UINT VK_MBUTTON = 0x04;
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_CLEAR = 0x0C;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_PAUSE = 0x13;
constexpr UINT VK_CAPITAL = 0x14;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_SNAPSHOT = 0x2C;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_LWIN = 0x5B;
constexpr UINT VK_RWIN = 0x5C;
constexpr UINT VK_APPS = 0x5D;
constexpr UINT VK_NUMPAD0 = 0x60;  // VK_NUMPAD0..VK_NUMPAD9 are consecutive
constexpr UINT VK_MULTIPLY = 0x6A;
constexpr UINT VK_ADD = 0x6B;
constexpr UINT VK_SEPARATOR = 0x6C;
constexpr UINT VK_SUBTRACT = 0x6D;
constexpr UINT VK_DECIMAL = 0x6E;
constexpr UINT VK_DIVIDE = 0x6F;
constexpr UINT VK_F1 = 0x70;  // VK_F1..VK_F24 are consecutive
constexpr UINT VK_F2 = 0x71;
constexpr UINT VK_F3 = 0x72;
constexpr UINT VK_F4 = 0x73;
constexpr UINT VK_F5 = 0x74;
constexpr UINT VK_F6 = 0x75;
constexpr UINT VK_F7 = 0x76;
constexpr UINT VK_F8 = 0x77;
constexpr UINT VK_F9 = 0x78;
constexpr UINT VK_F10 = 0x79;
constexpr UINT VK_F11 = 0x7A;
constexpr UINT VK_F12 = 0x7B;
constexpr UINT VK_NUMLOCK = 0x90;
constexpr UINT VK_SCROLL = 0x91;
constexpr UINT VK_LSHIFT = 0xA0;
constexpr UINT VK_RSHIFT = 0xA1;
constexpr UINT VK_LCONTROL = 0xA2;
constexpr UINT VK_RCONTROL = 0xA3;
constexpr UINT VK_LMENU = 0xA4;
constexpr UINT VK_RMENU = 0xA5;
constexpr UINT VK_OEM_1 = 0xBA;       // ;:
constexpr UINT VK_OEM_PLUS = 0xBB;    // =+
constexpr UINT VK_OEM_COMMA = 0xBC;   // ,<
constexpr UINT VK_OEM_MINUS = 0xBD;   // -_
constexpr UINT VK_OEM_PERIOD = 0xBE;  // .>
constexpr UINT VK_OEM_2 = 0xBF;       // /?
constexpr UINT VK_OEM_3 = 0xC0;       // `~
constexpr UINT VK_OEM_4 = 0xDB;       // [{
constexpr UINT VK_OEM_5 = 0xDC;       // \|
constexpr UINT VK_OEM_6 = 0xDD;       // ]}
constexpr UINT VK_OEM_7 = 0xDE;       // '"

// ---- Cursors (SetWindowCursor) ------------------------------------------------------

constexpr int IDC_ARROW = 32512;
constexpr int IDC_IBEAM = 32513;
constexpr int IDC_WAIT = 32514;
constexpr int IDC_CROSS = 32515;
constexpr int IDC_SIZENWSE = 32642;
constexpr int IDC_SIZENESW = 32643;
constexpr int IDC_SIZEWE = 32644;
constexpr int IDC_SIZENS = 32645;
constexpr int IDC_SIZEALL = 32646;
constexpr int IDC_NO = 32648;
constexpr int IDC_HAND = 32649;

// ---- Parameter packing ---------------------------------------------------------------

constexpr uint16_t LOWORD(std::uintptr_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
constexpr uint16_t HIWORD(std::uintptr_t v) { return static_cast<uint16_t>((v >> 16) & 0xFFFF); }
// Packs two 16-bit values; negative coordinates survive through GET_X/Y_LPARAM.
constexpr LPARAM MAKELPARAM(int low, int high) {
  return static_cast<LPARAM>(static_cast<uint32_t>(static_cast<uint16_t>(low)) |
                             (static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16));
}
constexpr WPARAM MAKEWPARAM(int low, int high) { return static_cast<WPARAM>(static_cast<uint32_t>(MAKELPARAM(low, high))); }
constexpr int GET_X_LPARAM(LPARAM lp) { return static_cast<int16_t>(LOWORD(static_cast<std::uintptr_t>(lp))); }
constexpr int GET_Y_LPARAM(LPARAM lp) { return static_cast<int16_t>(HIWORD(static_cast<std::uintptr_t>(lp))); }
constexpr int GET_WHEEL_DELTA_WPARAM(WPARAM wp) { return static_cast<int16_t>(HIWORD(wp)); }
constexpr int GET_KEYSTATE_WPARAM(WPARAM wp) { return LOWORD(wp); }

// ---- Start-up --------------------------------------------------------------------------

// Forces the X11 backend (positions hold under XWayland), initialises GTK and binds
// the calling thread as the UI thread. False when no display can be opened.
bool InitGui(int* argc, char*** argv);

// ---- Creation and destruction ------------------------------------------------------

struct CreateParams {
  HWND parent = nullptr;  // owner of a top-level window, container of a WS_CHILD one
  std::string className;  // top-level windows with a class name can be found by other processes
  std::string title;
  uint32_t style = 0;
  uint32_t exStyle = 0;
  int x = 0, y = 0, width = 0, height = 0;  // screen pixels (WS_CHILD: parent client pixels)
  // _NET_WM_WINDOW_TYPE of a top-level window; unset: DefaultWindowType(exStyle).
  std::optional<WindowType> type;
};

// Makes the window and registers handler for its handle. The handler receives
// WM_GETMINMAXINFO, then WM_CREATE (returning -1 fails the creation: the window is
// destroyed again and null returned), then WM_SIZE, then WM_SHOWWINDOW when
// WS_VISIBLE is set.
// Top-level windows are undecorated GtkWindows; a WS_CHILD window is a canvas placed
// in its parent's canvas. The handler is not owned and must outlive WM_NCDESTROY.
HWND CreateNativeWindow(MessageHandler* handler, const CreateParams& params);

// Destroys owned and child windows first, then sends WM_DESTROY and, as the very
// last message, WM_NCDESTROY; then unregisters the handle (queued messages are
// dropped) and destroys the GtkWindow. Safe inside one of the window's own handlers.
bool DestroyWindow(HWND hwnd);

// Default processing: WM_CLOSE destroys the window; WM_SYSCOMMAND performs
// SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE and SC_CLOSE (which sends WM_CLOSE);
// WM_NCHITTEST answers HTCLIENT; everything else gives 0.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The GtkWindow of a top-level window (the canvas itself for WS_CHILD), or null.
GtkWidget* GetNativeWindow(HWND hwnd);
// A GtkFixed filling the client area: the toolkit paints it through WM_PAINT, native
// children go in with gtk_fixed_put/gtk_fixed_move and gtk_widget_set_size_request in
// client coordinates. Children never make the window grow. Null for other handles.
GtkWidget* GetCanvas(HWND hwnd);
// The window that owns a GTK widget placed anywhere inside its canvas, or null.
HWND WindowFromWidget(GtkWidget* widget);

// Queues a repaint of a client rectangle (null: all of it).
void InvalidateRect(HWND hwnd, const RECT* rect);

// ---- Placement and state -----------------------------------------------------------

// Placement messages: WM_MOVING (lParam = RECT* of the rectangle moved to; the
// handler may change its left and top) for every move, asked for here or made by the
// user or a window manager; WM_SIZE for every size change, kept within the limits of
// WM_GETMINMAXINFO; WM_SHOWWINDOW (wParam 1/0) when the window is shown or hidden.
// Maximising places the window as WM_GETMINMAXINFO says inside the work area;
// minimising iconifies it through a window manager or, when there is none, takes it
// off the screen. Either way the state is the window's own: a minimised window stays
// "visible", as on Win32, and SW_RESTORE brings back what it was before.

// Returns whether the window was visible before.
bool ShowWindow(HWND hwnd, int cmdShow);
bool MoveWindow(HWND hwnd, int x, int y, int width, int height, bool repaint = true);
// insertAfter: HWND_TOPMOST, HWND_NOTOPMOST, HWND_TOP, HWND_BOTTOM or a sibling to
// go below; flags SWP_*.
bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
// Limits what is seen of a top-level window to rect (client pixels); clicks anywhere
// fall through to the windows below. Null shows the whole window and takes clicks again.
bool SetWindowRgn(HWND hwnd, const RECT* visible);
bool GetWindowRect(HWND hwnd, RECT* rect);  // screen coordinates
bool GetClientRect(HWND hwnd, RECT* rect);  // {0, 0, width, height}; the whole window is client
bool ClientToScreen(HWND hwnd, POINT* point);
bool ScreenToClient(HWND hwnd, POINT* point);
// Centres on relativeTo (null: the owner, or the work area when there is none or it
// is hidden), kept inside the work area.
bool CenterWindow(HWND hwnd, HWND relativeTo = nullptr);
bool IsWindowVisible(HWND hwnd);  // shown, even when minimised
bool IsIconic(HWND hwnd);
bool IsZoomed(HWND hwnd);
bool IsTopmost(HWND hwnd);
// The work area of the monitor that holds most of hwnd (null: the primary monitor).
bool GetWorkArea(HWND hwnd, RECT* rect);
// Pixels per inch of the window's monitor (96 at scale 1).
int GetDpi(HWND hwnd);

// ---- Focus, activation and input ------------------------------------------------------

// Raises and activates the top-level window of hwnd (with the current X server time).
bool SetForegroundWindow(HWND hwnd);
// The active top-level window of this process, or null.
HWND GetForegroundWindow();
// Input messages: WM_MOUSEMOVE, WM_[LRM]BUTTONDOWN/UP/DBLCLK, WM_MOUSEWHEEL and
// WM_MOUSEHWHEEL (delta in the high word of wParam, MK_* flags in the low word),
// WM_MOUSELEAVE, all with lParam = MAKELPARAM(client x, client y); WM_NCHITTEST
// (lParam = screen point) before each left press of a top-level window;
// WM_KEYDOWN/WM_KEYUP (wParam = VK_*), WM_CHAR (wParam = Unicode code point), sent
// to the window whose canvas has the keyboard focus or holds the focused native
// child that left the key unhandled; WM_SETFOCUS/WM_KILLFOCUS as the canvas gains
// and loses the keyboard focus; WM_ACTIVATE (wParam 1/0) as the top-level window
// becomes active or inactive.

// Gives the keyboard focus to the window's canvas; returns the window that had it.
HWND SetFocus(HWND hwnd);
HWND GetFocus();
// A disabled window receives no mouse or key messages and its native children (edit
// fields) get no keys; WM_ENABLE reports changes. Returns whether it was disabled.
bool EnableWindow(HWND hwnd, bool enable);
bool IsWindowEnabled(HWND hwnd);
// Mouse messages go to the capturing window, even outside it, until ReleaseCapture.
// Returns the previous capture window. WM_CAPTURECHANGED tells the loser.
HWND SetCapture(HWND hwnd);
bool ReleaseCapture();
HWND GetCapture();
// The cursor shown over the window's canvas (IDC_*).
bool SetWindowCursor(HWND hwnd, int cursorId);
// Screen position of the pointer.
bool GetCursorPos(POINT* point);
// Win32-style key state: the high bit (0x8000) set while the key is down. Knows the
// modifier keys (VK_SHIFT, VK_CONTROL, VK_MENU and their sides folded) and the
// mouse buttons.
short GetKeyState(int vk);

// ---- Texts and relations ---------------------------------------------------------------

bool SetWindowText(HWND hwnd, const std::string& text);
// The icon a desktop shows for a top-level window, from a picture file (PNG, SVG, ...).
// False when the handle is not a top-level window or the picture cannot be read.
bool SetWindowIcon(HWND hwnd, const std::string& pictureFile);
std::string GetWindowText(HWND hwnd);
std::string GetClassName(HWND hwnd);
uint32_t GetWindowStyle(HWND hwnd);
uint32_t GetWindowExStyle(HWND hwnd);
HWND GetParent(HWND hwnd);  // the owner or container given at creation

// Finds a window by class name and title (an empty string matches any): windows of
// this process first, then top-level windows of other processes of the same user,
// reached through a Unix socket in $XDG_RUNTIME_DIR/qalm/ (else /tmp/qalm-<uid>/).
// A handle of another process accepts PostMessage (and SendMessage, which posts and
// returns 0) and nothing else.
HWND FindWindow(const std::string& className, const std::string& title);

// ---- Hot keys ----------------------------------------------------------------------------

// Grabs modifiers (MOD_*) + vk on the X root window, NumLock and CapsLock variants
// included; each press posts WM_HOTKEY (wParam = id, lParam = MAKELPARAM(modifiers, vk)).
// False when the key is taken (by this or another program) or id is in use on hwnd.
bool RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk);
bool UnregisterHotKey(HWND hwnd, int id);

// ---- Shell -------------------------------------------------------------------------------

// operation "open": opens an http, https, mailto or file URI (or an absolute file path)
// with the desktop's default application. False for anything else or on failure.
bool ShellExecute(HWND owner, const std::string& operation, const std::string& file);

// Modal pickers on the UI thread. The chosen path, or empty when cancelled.
// Pictures: the filters "Jpg Files(*jpg)", "Png Files(*.png)", "Ico Files(*ico)", the first
// selected, starting in initialFolder; only an existing file can be chosen.
std::string ShowOpenPictureDialog(HWND owner, const std::string& initialFolder);
// Folders: starting in initialFolder when it exists (otherwise the toolkit's default, a
// list of recent files where no folder can be chosen until the user goes somewhere).
std::string ShowFolderDialog(HWND owner, const std::string& title, const std::string& initialFolder = {});

}  // namespace win
