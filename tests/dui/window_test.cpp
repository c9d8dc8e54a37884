// Skin windows on a real X server: real pointer input through XTest, tool tips, modal
// loops and their return codes, timers, partial repaints and the painted pixels.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "dui/container.h"
#include "dui/paint_manager.h"
#include "dui/render.h"
#include "dui/vertical_layout.h"
#include "dui/window_impl_base.h"
#include "win/window.h"

// Xlib's macros (None, Bool, ...) clash with names above: include it last.
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace dui {
namespace {

// Runs the win message loop until done() holds, returning false if the deadline passes first; a
// condition already true returns at once without pumping.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    // The deadline is tested only after done() fails, so a condition met on the final pass still
    // counts as success.
    if (std::chrono::steady_clock::now() > end) return false;
    win::PumpPending();
    // The short sleep keeps the loop from spinning while no events are waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void PumpFor(int ms) {
  // A condition that never holds makes PumpUntil pump for the whole period; its false result is
  // ignored.
  PumpUntil([] { return false; }, ms);
}

// Real pointer input at screen coordinates.
void XMove(int x, int y) {
  // The fake motion goes to the display GDK uses, so it reaches the X server the test windows live
  // on; screen -1 means the current screen.
  Display* d = gdk_x11_get_default_xdisplay();
  XTestFakeMotionEvent(d, -1, x, y, 0);
  // XFlush sends the request at once instead of leaving it in Xlib's output buffer.
  XFlush(d);
}
void XClick(int x, int y) {
  Display* d = gdk_x11_get_default_xdisplay();
  // Moving first and pumping lets the window see the pointer arrive and make the control hot
  // before the press; the pause between press and release keeps them separate events.
  XMove(x, y);
  PumpFor(30);
  XTestFakeButtonEvent(d, 1, True, 0);
  XFlush(d);
  PumpFor(30);
  XTestFakeButtonEvent(d, 1, False, 0);
  XFlush(d);
}

// Test window whose skin is either skin text or a file name; it records notifications, timer
// ticks, paints and custom messages for the tests to inspect.
class TestDlg : public WindowImplBase {
 public:
  explicit TestDlg(std::string skin) : skin_(std::move(skin)) {}
  std::string GetWindowClassName() const override { return "duiTestDlgClass"; }
  std::string GetSkinFile() override { return skin_; }
  void InitWindow() override {
    inited = true;
    // Both names are made clickable so a real click on them produces click notifications; closebtn
    // is also the control the modal test uses to close the dialog.
    for (const char* name : {"btnOk", "closebtn"})
      if (CControlUI* c = m_pm.FindControl(name)) c->SetClickable(true);
  }
  void Notify(TNotifyUI& msg) override {
    // Entries look like "click:btnOk", or "windowinit:" when the notification has no sender.
    seen.push_back(msg.sType + ":" + (msg.pSender ? msg.pSender->GetName() : ""));
    // After a true result the window object may already be deleted, so the base Notify must not
    // run on it.
    if (onNotify && onNotify(msg)) return;  // true: the window is gone
    WindowImplBase::Notify(msg);
  }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
    // Timer id 1028 belongs to the tests; it is consumed here and never reaches the base handler.
    if (uMsg == win::WM_TIMER && wParam == 1028) {
      ++ticks;
      if (onTick) onTick();
      return 0;
    }
    // paints counts each paint message; Open waits on it and the repaint test compares it before
    // and after.
    if (uMsg == win::WM_PAINT) ++paints;
    return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
  }
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled) override {
    if (uMsg != win::WM_USER + 1) return WindowImplBase::HandleCustomMessage(uMsg, wParam, lParam, handled);
    handled = true;
    // The payload belongs to the message being handled; a message posted without a string payload
    // is recorded with "-", as in "5,6,-".
    const std::string* text = GetCurrentMessage() ? win::PayloadAs<std::string>(GetCurrentMessage()->payload) : nullptr;
    custom.push_back(std::to_string(wParam) + "," + std::to_string(lParam) + "," + (text ? *text : "-"));
    return 0;
  }
  void OnFinalMessage(HWND hwnd) override {
    // The base runs first and delete this comes last, because nothing of the object may be touched
    // after it.
    WindowImplBase::OnFinalMessage(hwnd);
    if (finalFlag) *finalFlag = true;
    if (deleteSelf) delete this;
  }
  bool Seen(const std::string& s) const { return std::find(seen.begin(), seen.end(), s) != seen.end(); }
  CPaintManagerUI& Pm() { return m_pm; }

  std::string skin_;
  bool inited = false;
  std::vector<std::string> seen;
  int ticks = 0;
  int paints = 0;
  std::function<void()> onTick;
  std::function<bool(TNotifyUI&)> onNotify;
  std::vector<std::string> custom;
  bool* finalFlag = nullptr;
  bool deleteSelf = false;
};

class WindowTest : public ::testing::Test {
 protected:
  // Creates, shows and waits for the first paint.
  static void Open(TestDlg& dlg, int x, int y, HWND parent = nullptr) {
    // An ASSERT failing inside this void helper returns only from Open, not from the calling test.
    ASSERT_TRUE(dlg.Create(parent, "测试", win::WS_POPUP, 0, x, y));
    dlg.ShowWindow();
    // Waiting for the first paint means later hit tests and screenshots see a laid-out window; the
    // extra 50 ms lets pending events settle.
    ASSERT_TRUE(PumpUntil([&] { return dlg.paints > 0; }));
    PumpFor(50);
  }
};

// A 300x200 window whose 60-pixel caption strip holds the 100-pixel-wide btnOk at its left, with
// body filling the rest.
const char* const kButtonSkin = R"(<Window size="300,200" caption="0,0,0,60">
  <VerticalLayout bkcolor="#FFFFFFFF">
    <HorizontalLayout height="60"><Control name="btnOk" width="100" bkcolor="#FF3366CC" tooltip="确定并关闭"/></HorizontalLayout>
    <Control name="body"/>
  </VerticalLayout></Window>)";

TEST_F(WindowTest, RealPointerInputClicksAndShowsTheToolTip) {
  TestDlg dlg(kButtonSkin);
  Open(dlg, 100, 100);
  EXPECT_TRUE(dlg.inited);
  EXPECT_TRUE(dlg.Seen("windowinit:"));
  RECT rc{};
  win::GetClientRect(dlg.GetHWND(), &rc);
  EXPECT_EQ(rc.right, 300);  // sized by the skin
  EXPECT_EQ(rc.bottom, 200);

  // A 150 ms hover time lets the tool tip appear well within PumpUntil's wait.
  dlg.Pm().SetHoverTime(150);
  // With the window at 100,100, screen 150,130 is client 50,30, inside btnOk's 0..100 by 0..60
  // area.
  XMove(150, 130);
  EXPECT_TRUE(PumpUntil([&] { return dlg.Pm().GetHot() == dlg.Pm().FindControl("btnOk"); }));
  EXPECT_TRUE(PumpUntil([&] { return dlg.Pm().GetShownToolTip() == "确定并关闭"; }));
  // Screen 150,160 is client 50,60, just below the 60-pixel row, which puts the pointer over body.
  XMove(150, 160);  // leaving the control hides its tip
  EXPECT_TRUE(PumpUntil([&] { return dlg.Pm().GetShownToolTip().empty(); }));

  // Client 40,20 lies on btnOk.
  XClick(140, 120);
  ASSERT_TRUE(PumpUntil([&] { return dlg.Seen("click:btnOk"); }));
  EXPECT_TRUE(dlg.Seen("setfocus:btnOk"));

  // The caption drags the window except over clickable controls.
  EXPECT_EQ(dlg.SendMessage(win::WM_NCHITTEST, 0, win::MAKELPARAM(300, 120)), win::HTCAPTION);
  // Hit-test points are screen coordinates: (300,120) is client (200,20) in the caption clear of
  // btnOk, (150,120) is client (50,20) over btnOk, and (150,250) is client (50,150) below the
  // caption.
  EXPECT_EQ(dlg.SendMessage(win::WM_NCHITTEST, 0, win::MAKELPARAM(150, 120)), win::HTCLIENT);
  EXPECT_EQ(dlg.SendMessage(win::WM_NCHITTEST, 0, win::MAKELPARAM(150, 250)), win::HTCLIENT);
  win::DestroyWindow(dlg.GetHWND());
}

TEST_F(WindowTest, AWindowDestroyedFromItsOwnClickGoesQuietly) {
  // Heap-allocated because OnFinalMessage deletes it; after the click the test uses only hwnd and
  // finalled.
  auto* dlg = new TestDlg(kButtonSkin);
  dlg->deleteSelf = true;
  bool finalled = false;
  dlg->finalFlag = &finalled;
  Open(*dlg, 100, 400);
  HWND hwnd = dlg->GetHWND();
  dlg->onNotify = [hwnd](TNotifyUI& msg) {
    if (msg.sType != kNotifyClick) return false;
    win::DestroyWindow(hwnd);  // deletes the window object, its controls and the sender
    // Returning true keeps Notify from calling the base class on the deleted object.
    return true;
  };
  // With the window at 100,400, screen 140,420 is client 40,20 on btnOk.
  XClick(140, 420);
  ASSERT_TRUE(PumpUntil([&] { return finalled; }));
  EXPECT_FALSE(win::IsWindow(hwnd));
  // Pumping after a pointer move makes any event still addressed to the destroyed window be
  // handled while the test runs.
  XMove(10, 10);
  PumpFor(50);
}

TEST_F(WindowTest, SizeBoxEdgesResizeAndTheCaptionDrags) {
  // A 200x150 window at 800,100 with a 4-pixel size box on each edge and a 30-pixel caption.
  TestDlg dlg(R"(<Window size="200,150" caption="0,0,0,30" sizebox="4,4,4,4"><Control/></Window>)");
  Open(dlg, 800, 100);
  struct Case {
    int x, y;
    win::LRESULT hit;
  } cases[] = {
      {801, 101, win::HTTOPLEFT},  {998, 101, win::HTTOPRIGHT}, {801, 248, win::HTBOTTOMLEFT},
      {998, 248, win::HTBOTTOMRIGHT}, {900, 101, win::HTTOP},   {900, 248, win::HTBOTTOM},
      {801, 200, win::HTLEFT},     {998, 200, win::HTRIGHT},    {900, 115, win::HTCAPTION},
      {900, 200, win::HTCLIENT},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dlg.SendMessage(win::WM_NCHITTEST, 0, win::MAKELPARAM(c.x, c.y)), c.hit) << c.x << "," << c.y;
  win::DestroyWindow(dlg.GetHWND());

  // mininfo and maxinfo bound every size the window takes.
  TestDlg bounded(R"(<Window size="200,150" mininfo="150,100" maxinfo="300,250"><Control/></Window>)");
  Open(bounded, 800, 300);
  RECT rc{};
  // A 50x40 request falls below mininfo and must come out as 150x100; the 900x900 request below
  // must be cut to maxinfo's 300x250.
  win::MoveWindow(bounded.GetHWND(), 800, 300, 50, 40);
  win::GetClientRect(bounded.GetHWND(), &rc);
  EXPECT_EQ(rc.right, 150);
  EXPECT_EQ(rc.bottom, 100);
  win::MoveWindow(bounded.GetHWND(), 800, 300, 900, 900);
  win::GetClientRect(bounded.GetHWND(), &rc);
  EXPECT_EQ(rc.right, 300);
  EXPECT_EQ(rc.bottom, 250);
  win::DestroyWindow(bounded.GetHWND());
}

TEST_F(WindowTest, ShowModalReturnsTheCodeGivenToClose) {
  TestDlg owner(R"(<Window size="200,100"><Control bkcolor="#FFEEEEEE"/></Window>)");
  Open(owner, 20, 20);

  // Closed by its own timer with a code.
  auto* dlg = new TestDlg(R"(<Window size="120,80"><Control/></Window>)");
  dlg->deleteSelf = true;
  bool finalled = false;
  dlg->finalFlag = &finalled;
  ASSERT_TRUE(dlg->Create(owner.GetHWND(), "modal", win::WS_POPUP, 0, 40, 40));
  // The tick is handled inside ShowModal's loop; the owner must be disabled at that point, and
  // Close(7) ends the loop with code 7.
  dlg->onTick = [dlg] {
    EXPECT_FALSE(win::IsWindowEnabled(win::GetParent(dlg->GetHWND())));  // the owner waits
    dlg->Close(7);
  };
  win::SetTimer(dlg->GetHWND(), 1028, 50);
  EXPECT_EQ(dlg->ShowModal(), 7u);
  // finalled is already true when ShowModal returns, so the dialog was fully destroyed before the
  // call came back.
  EXPECT_TRUE(finalled);  // and the dialog deleted itself
  EXPECT_TRUE(win::IsWindowEnabled(owner.GetHWND()));

  // Closed by a real click on its "closebtn": the base window's convention gives IDOK.
  dlg = new TestDlg(R"(<Window size="120,80"><VerticalLayout><Control name="closebtn" height="40" bkcolor="#FFFF0000"/><Control/></VerticalLayout></Window>)");
  dlg->deleteSelf = true;
  ASSERT_TRUE(dlg->Create(owner.GetHWND(), "modal", win::WS_POPUP, 0, 300, 300));
  // The timer is killed first so only one click is sent; XClick pumps messages itself, nested
  // inside this tick. With the window at 300,300, screen 320,310 is client 20,10, inside the
  // 40-pixel-high closebtn.
  dlg->onTick = [dlg] {
    win::KillTimer(dlg->GetHWND(), 1028);
    XClick(320, 310);
  };
  win::SetTimer(dlg->GetHWND(), 1028, 200);
  EXPECT_EQ(dlg->ShowModal(), IDOK);

  // The owner is destroyed while the dialog runs: the loop ends with IDCANCEL and the
  // dialog goes too.
  TestDlg doomedOwner(R"(<Window size="100,100"><Control/></Window>)");
  Open(doomedOwner, 500, 20);
  TestDlg child(R"(<Window size="80,60"><Control/></Window>)");
  ASSERT_TRUE(child.Create(doomedOwner.GetHWND(), "modal", win::WS_POPUP, 0, 520, 40));
  HWND ownerHwnd = doomedOwner.GetHWND();
  // The owner is destroyed from a tick handled inside the child's modal loop.
  child.onTick = [ownerHwnd] { win::DestroyWindow(ownerHwnd); };
  win::SetTimer(child.GetHWND(), 1028, 50);
  HWND childHwnd = child.GetHWND();
  // child lives on the stack without deleteSelf, so only its window goes away and the object stays
  // valid for the rest of the test.
  EXPECT_EQ(child.ShowModal(), IDCANCEL);
  EXPECT_FALSE(win::IsWindow(childHwnd));
  win::DestroyWindow(owner.GetHWND());
}

// Counts the control timer's ticks.
class TickerUI : public CControlUI {
 public:
  // Each timer event records its wParam, the id given to SetTimer, and is not passed on to the
  // base class.
  void DoEvent(TEventUI& event) override {
    if (event.Type == UIEVENT_TIMER) {
      ticks.push_back(event.wParam);
      return;
    }
    CControlUI::DoEvent(event);
  }
  std::vector<WPARAM> ticks;
};

TEST_F(WindowTest, ControlTimersTickUntilKilledOrRemoved) {
  TestDlg dlg(R"(<Window size="100,100"><VerticalLayout name="root"/></Window>)");
  Open(dlg, 50, 400);
  auto* root = dynamic_cast<CContainerUI*>(dlg.Pm().GetRoot());
  ASSERT_TRUE(root);
  TickerUI* a = root->AddNew<TickerUI>();
  TickerUI* b = root->AddNew<TickerUI>();
  ASSERT_TRUE(dlg.Pm().SetTimer(a, 5, 20));
  ASSERT_TRUE(dlg.Pm().SetTimer(b, 6, 20));
  // Both 20 ms timers must tick at least three times; the front() checks show each control
  // receives its own id.
  ASSERT_TRUE(PumpUntil([&] { return a->ticks.size() >= 3 && b->ticks.size() >= 3; }));
  EXPECT_EQ(a->ticks.front(), 5u);
  EXPECT_EQ(b->ticks.front(), 6u);
  EXPECT_TRUE(dlg.Pm().KillTimer(a, 5));
  root->Remove(b);  // a removed control's timers stop with it
  // The 20 ms pump lets a tick already queued arrive before count is taken; the next 120 ms, six
  // periods, must add none.
  PumpFor(20);
  size_t count = a->ticks.size();
  PumpFor(120);
  EXPECT_EQ(a->ticks.size(), count);
  // false here shows b's timer was already dropped when b was removed.
  EXPECT_FALSE(dlg.Pm().KillTimer(b, 6));
  win::DestroyWindow(dlg.GetHWND());
}

// Counts how often each row paints.
class CountingRowUI : public CControlUI {
 public:
  // Rows are 20 pixels high, so ten of them fill the 200-pixel list.
  explicit CountingRowUI(int* total) : total_(total) { SetFixedHeight(20); }
  void DoPaint(cairo_t* cr, const RECT& rcPaint) override {
    ++*total_;
    CControlUI::DoPaint(cr, rcPaint);
  }

 private:
  int* total_;
};

TEST_F(WindowTest, AnInvalidatedRowRepaintsAloneAndHiddenRowsNever) {
  TestDlg dlg(R"(<Window size="200,200"><VerticalLayout name="list" vscrollbar="true" bkcolor="#FFFFFFFF"/></Window>)");
  Open(dlg, 700, 300);
  auto* list = dynamic_cast<CContainerUI*>(dlg.Pm().GetRoot());
  int painted = 0;
  std::vector<CControlUI*> rows;
  // 1000 rows of 20 pixels make 20000 pixels of content, so at scroll position 0 only rows 0 to 9
  // are in view.
  for (int i = 0; i < 1000; ++i) rows.push_back(list->AddNew<CountingRowUI>(&painted));
  int before = dlg.paints;
  ASSERT_TRUE(PumpUntil([&] { return dlg.paints > before && painted > 0; }));
  PumpFor(50);
  // The bound of 11 per paint leaves room for one row beyond the ten that fit.
  EXPECT_LE(painted, 11 * (dlg.paints - before));  // only the ten visible rows each time

  painted = 0;
  before = dlg.paints;
  // Row 3 is in view; invalidating it must lead to a paint in which no other row is drawn.
  rows[3]->Invalidate();
  ASSERT_TRUE(PumpUntil([&] { return dlg.paints > before; }));
  PumpFor(30);
  EXPECT_EQ(painted, 1);
  painted = 0;
  rows[500]->Invalidate();  // scrolled out of view: nothing to repaint
  // No paint is expected, so a fixed wait is used instead of a condition.
  PumpFor(100);
  EXPECT_EQ(painted, 0);
  win::DestroyWindow(dlg.GetHWND());
}

// Colour of a screen pixel as 0xRRGGBB.
uint32_t PixelAt(GdkPixbuf* shot, int x, int y) {
  // The byte offset is y times the row stride plus x times the channel count; the first three
  // bytes are red, green and blue, and any alpha byte is ignored.
  const guchar* p = gdk_pixbuf_get_pixels(shot) + y * gdk_pixbuf_get_rowstride(shot) + x * gdk_pixbuf_get_n_channels(shot);
  return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

TEST_F(WindowTest, PaintsColoursBordersRoundCornersAndChineseText) {
  TestDlg dlg(R"(<Window size="260,160">
    <Font id="0" name="WenQuanYi Micro Hei" size="20" default="true"/>
    <Container bkcolor="#FFFFFFFF">
      <Control float="true" pos="20,20,120,80" bkcolor="#FFFF0000" bordercolor="#FF0000FF" bordersize="3" borderround="20,20"/>
      <Control float="true" pos="140,20,240,80" bkcolor="#FF00FF00" bordercolor="#FF000000" bordersize="1"/>
      <Control name="lbText" float="true" pos="20,100,240,140" text="岚禾网校" textcolor="#FF000000" align="center"/>
    </Container></Window>)");
  Open(dlg, 200, 500);
  PumpFor(100);
  // The window sits at 200,500, so pixel (x,y) of the shot is client pixel (x,y).
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), 200, 500, 260, 160);
  ASSERT_TRUE(shot);
  EXPECT_EQ(PixelAt(shot, 70, 50), 0xFF0000u);   // fill
  // Row 21 lies within the 3-pixel border that covers rows 20 to 22.
  EXPECT_EQ(PixelAt(shot, 70, 21), 0x0000FFu);   // top border
  EXPECT_EQ(PixelAt(shot, 21, 50), 0x0000FFu);   // left border
  // The outermost corner of the box rounded by 20 falls outside the arc, so the white background
  // shows.
  EXPECT_EQ(PixelAt(shot, 20, 20), 0xFFFFFFu);   // outside the rounded corner
  EXPECT_EQ(PixelAt(shot, 21, 22), 0xFFFFFFu);
  // The second box has no rounding, so its corner pixel is its black 1-pixel border.
  EXPECT_EQ(PixelAt(shot, 140, 20), 0x000000u);  // square corner of the second box
  EXPECT_EQ(PixelAt(shot, 190, 50), 0x00FF00u);
  EXPECT_EQ(PixelAt(shot, 10, 10), 0xFFFFFFu);
  int dark = 0;
  for (int y = 100; y < 140; ++y)
    for (int x = 20; x < 240; ++x) dark += (PixelAt(shot, x, y) & 0xFF) < 0x80;
  EXPECT_GT(dark, 100);  // the text is drawn
  g_object_unref(shot);

  // Every glyph of the Chinese text exists in the skin's font (with its fallback).
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 10, 10);
  cairo_t* cr = cairo_create(s);
  // An unknown-glyph count of 0 shows the skin's default font, with fallback, covers every
  // character of this string.
  PangoLayout* layout = CreateTextLayout(cr, dlg.Pm().GetDefaultFont(), "岚禾网校：讲义下载", 400, DT_SINGLELINE);
  EXPECT_EQ(pango_layout_get_unknown_glyphs_count(layout), 0);
  g_object_unref(layout);
  // A family other than the skin's, so the check relies on font fallback finding the glyphs.
  FontInfo unknownFamily{"Microsoft YaHei", 14};
  layout = CreateTextLayout(cr, unknownFamily, "登陆失效，重新登陆", 400, DT_SINGLELINE);
  EXPECT_EQ(pango_layout_get_unknown_glyphs_count(layout), 0);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  win::DestroyWindow(dlg.GetHWND());
}

TEST_F(WindowTest, ProgramMessagesReachHandleCustomMessageWithTheirPayload) {
  TestDlg dlg(R"(<Window size="100,60"><Control/></Window>)");
  Open(dlg, 400, 700);
  // Only the first message carries a string payload; the second is posted without one.
  ASSERT_TRUE(dlg.PostMessage(win::WM_USER + 1, 3, 4, win::MakePayload(std::string("课程"))));
  ASSERT_TRUE(dlg.PostMessage(win::WM_USER + 1, 5, 6));
  ASSERT_TRUE(PumpUntil([&] { return dlg.custom.size() == 2; }));
  EXPECT_EQ(dlg.custom[0], "3,4,课程");
  EXPECT_EQ(dlg.custom[1], "5,6,-");
  // Outside message handling no current message is left behind.
  EXPECT_EQ(dlg.GetCurrentMessage(), nullptr);
  win::DestroyWindow(dlg.GetHWND());
}

TEST_F(WindowTest, RoundCornersCutTheWindowShape) {
  // A 100x80 window with 24-pixel round corners filled with one colour.
  TestDlg dlg(R"(<Window size="100,80" roundcorner="24,24"><Control bkcolor="#FFFF00FF"/></Window>)");
  Open(dlg, 600, 700);
  PumpFor(100);
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), 600, 700, 100, 80);
  ASSERT_TRUE(shot);
  EXPECT_EQ(PixelAt(shot, 50, 40), 0xFF00FFu);
  // The middle of the top edge lies between the two corner arcs, so it keeps the fill colour.
  EXPECT_EQ(PixelAt(shot, 50, 0), 0xFF00FFu);
  EXPECT_NE(PixelAt(shot, 0, 0), 0xFF00FFu);  // the corner belongs to what lies below
  // The bottom-right corner is cut just like the top-left one.
  EXPECT_NE(PixelAt(shot, 99, 79), 0xFF00FFu);
  g_object_unref(shot);
  win::DestroyWindow(dlg.GetHWND());
}

TEST_F(WindowTest, ABrokenSkinStillOpensAWindow) {
  // The skin text has an unknown Bogus element and ends inside an attribute; the window must still
  // open, run InitWindow and keep the control built before the break.
  TestDlg dlg("<Window size=\"120,90\"><VerticalLayout><Control name=\"kept\"/><Bogus/><Control name=");
  Open(dlg, 10, 700);
  EXPECT_TRUE(dlg.inited);
  EXPECT_NE(dlg.Pm().FindControl("kept"), nullptr);
  // A file name that does not exist in the resource folder; the window must still open with a root
  // control.
  TestDlg empty("missing_skin_file.xml");
  Open(empty, 150, 700);
  EXPECT_NE(empty.Pm().GetRoot(), nullptr);
  win::DestroyWindow(dlg.GetHWND());
  win::DestroyWindow(empty.GetHWND());
}

}  // namespace
}  // namespace dui
