// Real input synthesised with XTest reaching native windows as Win32-shaped
// messages: clicks after a hit test, caption drags, keys, characters, the wheel,
// double clicks and system-wide hot keys.
#include "gui_fixture.h"

namespace {

using namespace wintest;
using namespace win;

class InputTest : public GuiTest {
 protected:
  // A shown, focused window at a known place.
  HWND Focused(Recorder& r, int x, int y, int w, int h) {
    // The default style is WS_POPUP, and ShowAndWait only succeeds once the X server places the
    // window exactly at the requested rectangle.
    HWND hwnd = Create(r, x, y, w, h);
    // EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
    // returning void, and this helper returns the handle.
    EXPECT_TRUE(ShowAndWait(hwnd));
    SetForegroundWindow(hwnd);
    // Becoming the foreground window can lag behind the call, so the helper waits for it before
    // any test sends input.
    EXPECT_TRUE(WaitFor([&] { return GetForegroundWindow() == hwnd; }));
    return hwnd;
  }
  // Lets a double-click window pass between separate clicks.
  static void Settle() { PumpFor(450); }
};

TEST_F(InputTest, ClickIsHitTestedThenDeliveredInClientCoordinates) {
  Recorder& r = Rec();
  HWND h = Focused(r, 200, 150, 300, 200);
  // Clearing drops the messages from showing and focusing, so IndexOf finds the hit test and press
  // belonging to this click.
  r.seen.clear();
  // The window's client origin is at 200,150, so screen 230,190 is client 30,40.
  XMoveTo(230, 190);
  XButton(1, true);
  XButton(1, false);
  ASSERT_TRUE(WaitFor([&] { return r.Count(WM_LBUTTONUP) == 1; }));

  const int hit = r.IndexOf(WM_NCHITTEST);
  const int down = r.IndexOf(WM_LBUTTONDOWN);
  ASSERT_GE(hit, 0);
  // The hit test must come before the press is delivered.
  ASSERT_GT(down, hit);
  EXPECT_EQ(GET_X_LPARAM(r.seen[hit].lParam), 230);  // screen
  EXPECT_EQ(GET_Y_LPARAM(r.seen[hit].lParam), 190);
  EXPECT_EQ(GET_X_LPARAM(r.seen[down].lParam), 30);  // client
  EXPECT_EQ(GET_Y_LPARAM(r.seen[down].lParam), 40);
  EXPECT_TRUE(r.seen[down].wParam & MK_LBUTTON);
  // The button is already released when WM_LBUTTONUP arrives, so its key state no longer has
  // MK_LBUTTON.
  EXPECT_FALSE(r.Last(WM_LBUTTONUP)->wParam & MK_LBUTTON);
  // The pointer motion to 230,190 also arrives as a move at client x 30.
  EXPECT_EQ(GET_X_LPARAM(r.Last(WM_MOUSEMOVE)->lParam), 30);
  (void)h;

  // Right button, and leaving the window.
  Settle();
  // The pointer is still at 230,190, so the right click lands in the client area too.
  XButton(3, true);
  XButton(3, false);
  ASSERT_TRUE(WaitFor([&] { return r.Count(WM_RBUTTONUP) == 1; }));
  EXPECT_EQ(r.Count(WM_RBUTTONDOWN), 1);
  // 5,5 lies outside the window's 200..500 by 150..350 area, so leaving it must be reported.
  XMoveTo(5, 5);
  EXPECT_TRUE(WaitFor([&] { return r.Count(WM_MOUSELEAVE) >= 1; }));
}

TEST_F(InputTest, SecondQuickClickIsADoubleClickInWin32Order) {
  Recorder& r = Rec();
  Focused(r, 200, 150, 300, 200);
  // The pointer is moved and allowed to settle first, so the two clicks below are the only button
  // events inside the double-click time.
  XMoveTo(260, 200);
  Settle();
  r.seen.clear();
  for (int i = 0; i < 2; ++i) {
    XButton(1, true);
    XButton(1, false);
  }
  ASSERT_TRUE(WaitFor([&] { return r.Count(WM_LBUTTONUP) == 2; }));
  std::vector<UINT> order;
  for (const Seen& s : r.seen) {
    if (s.message == WM_LBUTTONDOWN || s.message == WM_LBUTTONUP || s.message == WM_LBUTTONDBLCLK)
      order.push_back(s.message);
  }
  // In this order the second press arrives as WM_LBUTTONDBLCLK instead of WM_LBUTTONDOWN, while
  // both releases stay plain WM_LBUTTONUP.
  EXPECT_EQ(order, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
}

TEST_F(InputTest, CaptionDragMovesTheWindowWithoutAButtonMessage) {
  Recorder& r = Rec();
  // The handler answers hit tests itself: the top 30 client rows report HTCAPTION and everything
  // else HTCLIENT.
  r.on = [](Message& m, LRESULT& res) {
    if (m.message != WM_NCHITTEST) return false;
    POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
    ScreenToClient(m.hwnd, &p);
    res = p.y < 30 ? HTCAPTION : HTCLIENT;
    return true;
  };
  HWND h = Focused(r, 300, 200, 240, 160);
  r.seen.clear();
  // 350,210 is client 50,10 in a window at 300,200, so the press starts on the caption.
  XMoveTo(350, 210);
  XButton(1, true);
  // The pump lets the press start the drag before any motion arrives.
  PumpFor(50);
  // Six steps of 10,5 end at 410,240, which is 60,30 from the press, so the window should move
  // from 300,200 to 360,230.
  for (int step = 1; step <= 6; ++step) {
    XMoveTo(350 + step * 10, 210 + step * 5);
    PumpFor(20);
  }
  XButton(1, false);
  EXPECT_TRUE(WaitFor([&] { return XGeometryIs(h, 360, 230, 240, 160); }));
  RECT rc;
  EXPECT_TRUE(WaitFor([&] { return GetWindowRect(h, &rc) && rc.left == 360 && rc.top == 230; }));
  EXPECT_GE(r.Count(WM_MOVING), 1);
  // A press on the caption becomes a move, so no button message reaches the handler.
  EXPECT_EQ(r.Count(WM_LBUTTONDOWN), 0);
  EXPECT_EQ(r.Count(WM_LBUTTONUP), 0);

  // The drag swallowed its own release only: the next client click is whole.
  Settle();
  // With the window now at 360,230, the point 380,300 is client 20,70, below the caption.
  XMoveTo(380, 300);
  XButton(1, true);
  XButton(1, false);
  EXPECT_TRUE(WaitFor([&] { return r.Count(WM_LBUTTONUP) == 1; }));
  EXPECT_EQ(r.Count(WM_LBUTTONDOWN), 1);
}

TEST_F(InputTest, KeysGiveKeyDownCharAndKeyUp) {
  Recorder& r = Rec();
  HWND h = Focused(r, 100, 100, 200, 100);
  // Keyboard focus can trail the foreground change, so the test waits for it before typing.
  ASSERT_TRUE(WaitFor([&] { return GetFocus() == h; }));
  r.seen.clear();
  XTap(XK_a);
  XTap(XK_Return);
  XTap(XK_F5);
  XKey(XK_Shift_L, true);
  XTap(XK_b);
  XKey(XK_Shift_L, false);
  // Five key releases are expected: a, Return, F5, b and Shift.
  ASSERT_TRUE(WaitFor([&] { return r.Count(WM_KEYUP) >= 5; }));

  std::vector<std::pair<UINT, WPARAM>> got;
  for (const Seen& s : r.seen) {
    if (s.message == WM_KEYDOWN || s.message == WM_CHAR) got.emplace_back(s.message, s.wParam);
  }
  // WM_KEYDOWN carries virtual key codes, which are upper-case letters, while WM_CHAR carries the
  // typed character: Return gives 13, F5 gives no character, and Shift held with b gives 'B'.
  const std::vector<std::pair<UINT, WPARAM>> want = {
      {WM_KEYDOWN, 'A'},     {WM_CHAR, 'a'},        {WM_KEYDOWN, VK_RETURN}, {WM_CHAR, 13},
      {WM_KEYDOWN, VK_F5},   {WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, 'B'},     {WM_CHAR, 'B'},
  };
  EXPECT_EQ(got, want);
  // Shift is released after b, so its release is the last one.
  EXPECT_EQ(r.Last(WM_KEYUP)->wParam, VK_SHIFT);

  // A disabled window hears nothing.
  EnableWindow(h, false);
  EXPECT_FALSE(IsWindowEnabled(h));
  r.seen.clear();
  XTap(XK_c);
  PumpFor(150);
  EXPECT_EQ(r.Count(WM_KEYDOWN) + r.Count(WM_CHAR), 0);
}

TEST_F(InputTest, DisabledWindowKeepsKeysFromItsEditFields) {
  Recorder& r = Rec();
  HWND h = Focused(r, 100, 100, 200, 100);
  GtkWidget* entry = gtk_entry_new();
  gtk_widget_set_size_request(entry, 150, 30);
  // The entry is placed on the window's canvas at 10,10, inside the 200x100 window.
  gtk_fixed_put(GTK_FIXED(GetCanvas(h)), entry, 10, 10);
  gtk_widget_show(entry);
  gtk_widget_grab_focus(entry);
  ASSERT_TRUE(WaitFor([&] { return gtk_widget_has_focus(entry); }));

  XTap(XK_x);
  ASSERT_TRUE(WaitFor([&] { return std::string(gtk_entry_get_text(GTK_ENTRY(entry))) == "x"; }));
  // No WM_CHAR is seen because the focused entry took the character.
  EXPECT_EQ(r.Count(WM_CHAR), 0);  // the entry took it
  EnableWindow(h, false);
  XTap(XK_y);
  PumpFor(150);
  // The y typed while the window was disabled must not reach the entry.
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "x");
  EnableWindow(h, true);
  XTap(XK_z);
  EXPECT_TRUE(WaitFor([&] { return std::string(gtk_entry_get_text(GTK_ENTRY(entry))) == "xz"; }));
  // One WM_ENABLE is expected for disabling and one for enabling again.
  EXPECT_EQ(r.Count(WM_ENABLE), 2);
}

TEST_F(InputTest, WheelNotchesAre120InClientCoordinates) {
  Recorder& r = Rec();
  Focused(r, 400, 300, 200, 200);
  // 450,320 in a window at 400,300 is client 50,20, which every wheel message must report.
  XMoveTo(450, 320);
  r.seen.clear();
  // X buttons 4 and 5 are the wheel's up and down notches, so each press-and-release pair is one
  // notch.
  XButton(4, true);
  XButton(4, false);
  ASSERT_TRUE(WaitFor([&] { return r.Count(WM_MOUSEWHEEL) == 1; }));
  XButton(5, true);
  XButton(5, false);
  ASSERT_TRUE(WaitFor([&] { return r.Count(WM_MOUSEWHEEL) == 2; }));
  std::vector<int> deltas;
  for (const Seen& s : r.seen) {
    if (s.message != WM_MOUSEWHEEL) continue;
    deltas.push_back(GET_WHEEL_DELTA_WPARAM(s.wParam));
    EXPECT_EQ(GET_X_LPARAM(s.lParam), 50);
    EXPECT_EQ(GET_Y_LPARAM(s.lParam), 20);
  }
  // One notch up is +120 and one notch down is -120.
  EXPECT_EQ(deltas, (std::vector<int>{120, -120}));
  // The wheel buttons must not also turn into left-button messages.
  EXPECT_EQ(r.Count(WM_LBUTTONDOWN), 0);
}

TEST_F(InputTest, CornerDragResizesWithinTheLimits) {
  Recorder& r = Rec();
  r.on = [](Message& m, LRESULT& res) {
    if (m.message == WM_GETMINMAXINFO) {
      // The maximum tracking width is capped at 260, and the height limit of 1000 leaves height
      // free; returning false lets default processing continue.
      reinterpret_cast<MINMAXINFO*>(m.lParam)->ptMaxTrackSize = POINT{260, 1000};
      return false;
    }
    if (m.message != WM_NCHITTEST) return false;
    POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
    ScreenToClient(m.hwnd, &p);
    // In the 200x150 client, only the 10x10 corner from 190,140 onward reports HTBOTTOMRIGHT.
    res = (p.x >= 190 && p.y >= 140) ? HTBOTTOMRIGHT : HTCLIENT;
    return true;
  };
  HWND h = Focused(r, 100, 100, 200, 150);
  r.seen.clear();
  // 295,245 is client 195,145, which lies inside that corner.
  XMoveTo(295, 245);
  XButton(1, true);
  PumpFor(50);
  // Five steps of 20,10 end 100,50 from the press, which asks for a 300x200 size.
  for (int step = 1; step <= 5; ++step) {
    XMoveTo(295 + step * 20, 245 + step * 10);
    PumpFor(20);
  }
  XButton(1, false);
  // 100 wider was asked for; the limit allows 60.
  EXPECT_TRUE(WaitFor([&] { return XGeometryIs(h, 100, 100, 260, 200); }));
  // WM_SIZE packs the width in the low word and the height in the high word of lParam.
  ASSERT_TRUE(WaitFor([&] { return r.Last(WM_SIZE) && LOWORD(r.Last(WM_SIZE)->lParam) == 260; }));
  EXPECT_EQ(HIWORD(r.Last(WM_SIZE)->lParam), 200);
  RECT rc;
  GetClientRect(h, &rc);
  EXPECT_EQ(rc.right, 260);
  EXPECT_EQ(r.Count(WM_LBUTTONDOWN), 0);
}

TEST_F(InputTest, CapturedMouseIsReportedOutsideTheWindow) {
  Recorder& r = Rec();
  // The handler takes capture on press and releases it on release, then returns false so default
  // processing still runs.
  r.on = [](Message& m, LRESULT&) {
    if (m.message == WM_LBUTTONDOWN) SetCapture(m.hwnd);
    if (m.message == WM_LBUTTONUP) ReleaseCapture();
    return false;
  };
  HWND h = Focused(r, 300, 300, 100, 100);
  XMoveTo(350, 350);
  XButton(1, true);
  ASSERT_TRUE(WaitFor([&] { return GetCapture() == h; }));
  // 500,320 lies outside the window at 300,300; relative to its client origin it is 200,20.
  XMoveTo(500, 320);
  ASSERT_TRUE(WaitFor([&] {
    const Seen* m = r.Last(WM_MOUSEMOVE);
    return m && GET_X_LPARAM(m->lParam) == 200;
  }));
  EXPECT_EQ(GET_Y_LPARAM(r.Last(WM_MOUSEMOVE)->lParam), 20);
  XButton(1, false);
  ASSERT_TRUE(WaitFor([&] { return r.Count(WM_LBUTTONUP) == 1; }));
  EXPECT_EQ(GET_X_LPARAM(r.Last(WM_LBUTTONUP)->lParam), 200);
  EXPECT_EQ(GetCapture(), nullptr);
  // ReleaseCapture in the handler produces exactly one WM_CAPTURECHANGED.
  EXPECT_EQ(r.Count(WM_CAPTURECHANGED), 1);
  // Without capture, motion outside is nobody's.
  const int moves = r.Count(WM_MOUSEMOVE);
  // 520,330 is outside the window and capture is gone, so no move should be counted.
  XMoveTo(520, 330);
  PumpFor(100);
  EXPECT_EQ(r.Count(WM_MOUSEMOVE), moves);
}

TEST_F(InputTest, HandlerDestroyingItsWindowOnPressHearsNothingMore) {
  Recorder& r = Rec();
  r.on = [](Message& m, LRESULT&) {
    if (m.message == WM_LBUTTONDOWN) DestroyWindow(m.hwnd);
    return false;
  };
  HWND h = Focused(r, 150, 150, 120, 120);
  XMoveTo(200, 200);
  // Settling keeps this press from joining an earlier click as a double click.
  Settle();
  XButton(1, true);
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(h); }));
  // Motion, release and a key all follow the destruction, and none of them may reach the handler.
  XMoveTo(210, 210);
  XButton(1, false);
  XTap(XK_a);
  PumpFor(200);
  // The recorder outlives the window, so anything delivered after destruction would appear after
  // WM_NCDESTROY.
  EXPECT_EQ(r.seen.back().message, WM_NCDESTROY);
}

TEST_F(InputTest, FocusMovesBetweenWindowsWithKillAndSetFocus) {
  Recorder& ra = Rec();
  Recorder& rb = Rec();
  HWND a = Focused(ra, 100, 100, 100, 100);
  // b is shown but never focused, so a keeps the focus until SetFocus.
  HWND b = Create(rb, 300, 100, 100, 100);
  ASSERT_TRUE(ShowAndWait(b));
  ASSERT_TRUE(WaitFor([&] { return GetFocus() == a; }));
  ra.seen.clear();
  // SetFocus returns the window that had the focus before, which is a.
  EXPECT_EQ(SetFocus(b), a);
  ASSERT_TRUE(WaitFor([&] { return GetFocus() == b && rb.Count(WM_SETFOCUS) >= 1; }));
  EXPECT_GE(ra.Count(WM_KILLFOCUS), 1);
  ASSERT_NE(ra.Last(WM_ACTIVATE), nullptr);
  // WM_ACTIVATE with wParam 0 tells a that it was deactivated.
  EXPECT_EQ(ra.Last(WM_ACTIVATE)->wParam, 0u);
  // Focusing a window in another top-level window also makes it the foreground window.
  EXPECT_EQ(GetForegroundWindow(), b);
}

TEST_F(InputTest, ClickActivatesItsWindowSoAPopupLosesFocus) {
  Recorder& ra = Rec();
  Recorder& rb = Rec();
  HWND a = Create(ra, 100, 100, 150, 150);
  ASSERT_TRUE(ShowAndWait(a));
  HWND popup = Focused(rb, 400, 100, 100, 100);  // a menu, say
  rb.seen.clear();
  // 150,150 lies inside a, at 100..250 on both axes.
  XMoveTo(150, 150);
  Settle();
  XButton(1, true);
  XButton(1, false);
  EXPECT_TRUE(WaitFor([&] { return GetForegroundWindow() == a; }));
  EXPECT_TRUE(WaitFor([&] { return rb.Count(WM_KILLFOCUS) >= 1; }));
  EXPECT_EQ(ra.Count(WM_LBUTTONDOWN), 1);
  (void)popup;

  // The owner of a modal dialog stays behind it: its click goes to the dialog.
  Recorder& rd = Rec();
  // The dialog is created with a as its parent, and a is then disabled the way a modal dialog
  // disables its owner.
  HWND dialog = Create(rd, 600, 100, 100, 100, WS_POPUP, "", "dialog", a);
  ASSERT_TRUE(ShowAndWait(dialog));
  EnableWindow(a, false);
  // The popup is made foreground again, so that the next click must change the foreground window.
  SetForegroundWindow(popup);
  ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == popup; }));
  Settle();
  // The pointer is still over the disabled a at 150,150.
  XButton(1, true);
  XButton(1, false);
  EXPECT_TRUE(WaitFor([&] { return GetForegroundWindow() == dialog; }));
  PumpFor(50);
  // The count stays at 1 because the disabled owner gets no press; the click activates the dialog
  // instead.
  EXPECT_EQ(ra.Count(WM_LBUTTONDOWN), 1);
}

TEST_F(InputTest, HotKeyGrabDeliversWmHotkeyWhateverTheLockKeys) {
  Recorder& r = Rec();
  HWND h = Focused(r, 100, 100, 100, 100);
  Recorder& other = Rec();
  // h2 is never shown; it only competes for the registration.
  HWND h2 = Create(other, 300, 300, 50, 50);
  ASSERT_TRUE(RegisterHotKey(h, 1027, MOD_CONTROL | MOD_ALT, 'K'));
  // The same chord cannot be registered for a second window.
  EXPECT_FALSE(RegisterHotKey(h2, 5, MOD_CONTROL | MOD_ALT, 'K'));  // taken
  // Reusing id 1027 on the same window fails even though the chord is different.
  EXPECT_FALSE(RegisterHotKey(h, 1027, MOD_SHIFT, 'J'));            // id in use

  // Modifiers are pressed around the tap and released in reverse order.
  auto chord = [] {
    XKey(XK_Control_L, true);
    XKey(XK_Alt_L, true);
    XTap(XK_k);
    XKey(XK_Alt_L, false);
    XKey(XK_Control_L, false);
  };
  chord();
  ASSERT_TRUE(WaitFor([&] { return r.Count(WM_HOTKEY) == 1; }));
  // wParam carries the registered id; lParam carries the modifiers in its low word and the virtual
  // key in its high word.
  EXPECT_EQ(r.Last(WM_HOTKEY)->wParam, 1027u);
  EXPECT_EQ(LOWORD(r.Last(WM_HOTKEY)->lParam), MOD_CONTROL | MOD_ALT);
  EXPECT_EQ(HIWORD(r.Last(WM_HOTKEY)->lParam), 'K');

  XTap(XK_Num_Lock);  // NumLock on: the grab has a variant for it
  chord();
  EXPECT_TRUE(WaitFor([&] { return r.Count(WM_HOTKEY) == 2; }));
  // NumLock is switched back off so that later input runs with the lock keys as they were.
  XTap(XK_Num_Lock);

  EXPECT_TRUE(UnregisterHotKey(h, 1027));
  chord();
  PumpFor(150);
  // After unregistering, the chord no longer produces WM_HOTKEY.
  EXPECT_EQ(r.Count(WM_HOTKEY), 2);
  // Free again for another window; destroying that window releases it.
  EXPECT_TRUE(RegisterHotKey(h2, 5, MOD_CONTROL | MOD_ALT, 'K'));
  // Destroying h2 releases its chord, so h can register it again under a new id.
  DestroyWindow(h2);
  EXPECT_TRUE(RegisterHotKey(h, 6, MOD_CONTROL | MOD_ALT, 'K'));
}

}  // namespace
