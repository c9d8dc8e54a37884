// Native windows on a real X server: creation messages, placement and state as the
// server reports them, size limits, stacking, painting and destruction.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "gui_fixture.h"

namespace {

using namespace wintest;
using namespace win;

// WS_VISIBLE shows the window during creation. The messages must come in this order: limits first,
// then WM_CREATE, then WM_SHOWWINDOW.
TEST_F(GuiTest, CreationSendsLimitsThenCreateAndShowsWhereAsked) {
  Recorder& r = Rec();
  HWND h = Create(r, 100, 120, 300, 200, WS_POPUP | WS_VISIBLE);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(IsWindow(h));
  EXPECT_NE(GetCanvas(h), nullptr);
  // The canvas is a GtkFixed, so child widgets sit at absolute positions.
  EXPECT_TRUE(GTK_IS_FIXED(GetCanvas(h)));
  ASSERT_GE(r.IndexOf(WM_GETMINMAXINFO), 0);
  EXPECT_LT(r.IndexOf(WM_GETMINMAXINFO), r.IndexOf(WM_CREATE));
  EXPECT_LT(r.IndexOf(WM_CREATE), r.IndexOf(WM_SHOWWINDOW));
  EXPECT_TRUE(IsWindowVisible(h));
  EXPECT_TRUE(WaitFor([&] { return XGeometryIs(h, 100, 120, 300, 200); }));

  RECT rc, client;
  ASSERT_TRUE(GetWindowRect(h, &rc));
  ASSERT_TRUE(GetClientRect(h, &client));
  EXPECT_EQ(rc.left, 100);
  // The window rect is in screen coordinates: 120 + 200 = 320.
  EXPECT_EQ(rc.bottom, 320);
  // The client rect starts at 0,0, so right and bottom equal the size.
  EXPECT_EQ(client.right, 300);
  EXPECT_EQ(client.bottom, 200);
  POINT p{5, 7};
  ASSERT_TRUE(ClientToScreen(h, &p));
  // ClientToScreen adds the window origin: 5 + 100 = 105 and 7 + 120 = 127; ScreenToClient takes
  // it off again.
  EXPECT_EQ(p.x, 105);
  EXPECT_EQ(p.y, 127);
  ASSERT_TRUE(ScreenToClient(h, &p));
  EXPECT_EQ(p.x, 5);
}

// A desktop groups the windows under the program's class and tells them apart by instance.
TEST_F(GuiTest, TopLevelWindowsCarryTheProgramsX11Class) {
  struct Case {
    std::string className;
    std::string instance;
  };
  // An empty class name falls back to the instance "qalm"; the class part is "qalm" in both cases.
  for (const Case& c : {Case{"mainDlgClass", "mainDlgClass"}, Case{"", "qalm"}}) {
    Recorder& r = Rec();
    HWND h = Create(r, 40, 40, 120, 80, WS_POPUP, c.className);
    ASSERT_TRUE(ShowAndWait(h));
    const Window xid = gdk_x11_window_get_xid(gtk_widget_get_window(GetNativeWindow(h)));
    XClassHint hint{};
    ASSERT_NE(XGetClassHint(XDisplay(), xid, &hint), 0);
    EXPECT_STREQ(hint.res_name, c.instance.c_str());
    EXPECT_STREQ(hint.res_class, "qalm");
    // XGetClassHint allocates both strings, which the caller frees with XFree.
    XFree(hint.res_name);
    XFree(hint.res_class);
  }
}

// When WM_CREATE returns -1, Create returns nullptr, and the half-made window still ends with
// WM_NCDESTROY.
TEST_F(GuiTest, CreateReturningMinusOneFailsAndCleansUp) {
  Recorder& r = Rec();
  r.on = [](Message& m, LRESULT& res) {
    if (m.message != WM_CREATE) return false;
    res = -1;
    return true;
  };
  EXPECT_EQ(Create(r, 0, 0, 50, 50), nullptr);
  EXPECT_EQ(r.seen.back().message, WM_NCDESTROY);
}

TEST_F(GuiTest, MoveAndResizeReachTheServerAndTheHandler) {
  Recorder& r = Rec();
  HWND h = Create(r, 50, 60, 200, 150);
  ASSERT_TRUE(ShowAndWait(h));
  // Cleared so that only the messages caused by the move are looked at.
  r.seen.clear();
  ASSERT_TRUE(MoveWindow(h, 210, 230, 320, 240));
  // Both arrive synchronously, before the server has moved anything.
  const Seen* moving = r.Last(WM_MOVING);
  ASSERT_NE(moving, nullptr);
  const Seen* size = r.Last(WM_SIZE);
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->wParam, SIZE_RESTORED);
  // WM_SIZE packs the width in the low word and the height in the high word.
  EXPECT_EQ(LOWORD(size->lParam), 320);
  EXPECT_EQ(HIWORD(size->lParam), 240);
  EXPECT_TRUE(WaitFor([&] { return XGeometryIs(h, 210, 230, 320, 240); }));

  // SetWindowPos with SWP_NOSIZE keeps the size, SWP_NOMOVE the place.
  ASSERT_TRUE(SetWindowPos(h, nullptr, 20, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
  EXPECT_TRUE(WaitFor([&] { return XGeometryIs(h, 20, 30, 320, 240); }));
  ASSERT_TRUE(SetWindowPos(h, nullptr, 0, 0, 100, 90, SWP_NOMOVE | SWP_NOZORDER));
  EXPECT_TRUE(WaitFor([&] { return XGeometryIs(h, 20, 30, 100, 90); }));
  // Settled: the configure events of our own requests report no extra move.
  PumpFor(100);
  r.seen.clear();
  PumpFor(100);
  EXPECT_EQ(r.Count(WM_MOVING) + r.Count(WM_SIZE), 0);
}

TEST_F(GuiTest, MinMaxInfoBoundsEverySizeAndPlacesTheMaximisedWindow) {
  Recorder& r = Rec();
  r.on = [](Message& m, LRESULT&) {
    if (m.message == WM_GETMINMAXINFO) {
      auto* mmi = reinterpret_cast<MINMAXINFO*>(m.lParam);
      mmi->ptMinTrackSize = POINT{200, 150};
      mmi->ptMaxTrackSize = POINT{500, 400};
      mmi->ptMaxSize = POINT{450, 380};
      mmi->ptMaxPosition = POINT{10, 20};
    }
    return false;
  };
  // Asked for 100x100, the window shows at the 200x150 minimum.
  HWND h = Create(r, 40, 40, 100, 100);  // below the minimum from the start
  ASSERT_TRUE(ShowAndWait(h));
  EXPECT_TRUE(XGeometryIs(h, 40, 40, 200, 150));
  // 900x900 is clamped to the 500x400 maximum track size.
  MoveWindow(h, 40, 40, 900, 900);
  EXPECT_TRUE(WaitFor([&] { return XGeometryIs(h, 40, 40, 500, 400); }));
  // A size within bounds passes unchanged and becomes the geometry that SC_RESTORE returns to.
  MoveWindow(h, 60, 70, 300, 250);
  ASSERT_TRUE(WaitFor([&] { return XGeometryIs(h, 60, 70, 300, 250); }));

  RECT area;
  ASSERT_TRUE(GetWorkArea(h, &area));
  r.seen.clear();
  SendMessage(h, WM_SYSCOMMAND, SC_MAXIMIZE);
  EXPECT_TRUE(IsZoomed(h));
  ASSERT_NE(r.Last(WM_SIZE), nullptr);
  EXPECT_EQ(r.Last(WM_SIZE)->wParam, SIZE_MAXIMIZED);
  // ptMaxPosition counts from the work area, giving area.left + 10 and area.top + 20, and the size
  // is ptMaxSize (450x380), not the maximum track size.
  EXPECT_TRUE(WaitFor([&] { return XGeometryIs(h, area.left + 10, area.top + 20, 450, 380); }));

  SendMessage(h, WM_SYSCOMMAND, SC_RESTORE);
  EXPECT_FALSE(IsZoomed(h));
  EXPECT_EQ(r.Last(WM_SIZE)->wParam, SIZE_RESTORED);
  EXPECT_TRUE(WaitFor([&] { return XGeometryIs(h, 60, 70, 300, 250); }));
}

TEST_F(GuiTest, MinimiseHideAndRestoreKeepTheGeometry) {
  Recorder& r = Rec();
  HWND h = Create(r, 80, 90, 260, 180, WS_OVERLAPPEDWINDOW);
  ASSERT_TRUE(ShowAndWait(h));

  ShowWindow(h, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(h));
  EXPECT_TRUE(IsWindowVisible(h));  // as on Win32: minimised windows stay visible
  EXPECT_EQ(r.Last(WM_SIZE)->wParam, SIZE_MINIMIZED);
  // The minimised window is unmapped on the server.
  EXPECT_TRUE(WaitFor([&] { return !XGeometryOf(h).mapped; }));

  ShowWindow(h, SW_RESTORE);
  EXPECT_FALSE(IsIconic(h));
  EXPECT_EQ(r.Last(WM_SIZE)->wParam, SIZE_RESTORED);
  EXPECT_TRUE(WaitFor([&] { return XGeometryIs(h, 80, 90, 260, 180); }));

  // Maximised, minimised, restored: back to maximised, as on Win32.
  ShowWindow(h, SW_MAXIMIZE);
  ShowWindow(h, SW_MINIMIZE);
  ShowWindow(h, SW_RESTORE);
  EXPECT_TRUE(IsZoomed(h));
  ShowWindow(h, SW_SHOWNORMAL);
  EXPECT_FALSE(IsZoomed(h));
  EXPECT_TRUE(WaitFor([&] { return XGeometryIs(h, 80, 90, 260, 180); }));
  // Late configure events from the maximise and minimise must not move or resize the restored
  // window.
  PumpFor(300);  // late configure events of the steps above must not undo it
  EXPECT_TRUE(XGeometryIs(h, 80, 90, 260, 180));
  RECT rc;
  GetWindowRect(h, &rc);
  EXPECT_EQ(rc.right - rc.left, 260);

  r.seen.clear();
  // ShowWindow returns whether the window was visible before the call.
  EXPECT_TRUE(ShowWindow(h, SW_HIDE));  // was visible
  ASSERT_NE(r.Last(WM_SHOWWINDOW), nullptr);
  // wParam 0 in WM_SHOWWINDOW means the window is being hidden.
  EXPECT_EQ(r.Last(WM_SHOWWINDOW)->wParam, 0u);
  EXPECT_FALSE(IsWindowVisible(h));
  EXPECT_TRUE(WaitFor([&] { return !XGeometryOf(h).mapped; }));
  EXPECT_FALSE(ShowWindow(h, SW_SHOW));  // was hidden
}

// Bottom-to-top order of two windows among the root's children: true when a is above b.
bool IsAbove(HWND a, HWND b) {
  // XSync first, so that the server has applied every pending restack before the tree is read.
  Display* dpy = XDisplay();
  XSync(dpy, False);
  const Window xa = gdk_x11_window_get_xid(gtk_widget_get_window(GetNativeWindow(a)));
  const Window xb = gdk_x11_window_get_xid(gtk_widget_get_window(GetNativeWindow(b)));
  Window root, parent, *children = nullptr;
  unsigned int n = 0;
  // XQueryTree lists the root's children from bottom to top, so a higher index is further up.
  XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n);
  int ia = -1, ib = -1;
  for (unsigned int i = 0; i < n; ++i) {
    if (children[i] == xa) ia = static_cast<int>(i);
    if (children[i] == xb) ib = static_cast<int>(i);
  }
  if (children) XFree(children);
  // Returns false unless both windows appear among the root's children.
  return ia > ib && ib >= 0;
}

TEST_F(GuiTest, TopmostStaysAboveActivatedWindowsUntilDropped) {
  Recorder& ra = Rec();
  Recorder& rb = Rec();
  HWND a = Create(ra, 100, 100, 200, 200);
  HWND b = Create(rb, 150, 150, 200, 200);
  ASSERT_TRUE(ShowAndWait(a));
  ASSERT_TRUE(ShowAndWait(b));
  // The window shown last starts above the other.
  ASSERT_TRUE(IsAbove(b, a));

  ASSERT_TRUE(SetWindowPos(a, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_TRUE(IsTopmost(a));
  EXPECT_TRUE(GetWindowExStyle(a) & WS_EX_TOPMOST);
  EXPECT_TRUE(WaitFor([&] { return IsAbove(a, b); }));
  // Activating and showing b must not lift it over the topmost window a.
  SetForegroundWindow(b);
  ShowWindow(b, SW_SHOW);
  PumpFor(50);
  EXPECT_TRUE(IsAbove(a, b));
  EXPECT_TRUE(XGeometryIs(a, 100, 100, 200, 200));  // SWP_NOMOVE | SWP_NOSIZE kept it in place

  ASSERT_TRUE(SetWindowPos(a, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_FALSE(IsTopmost(a));
  // Once a has dropped topmost, HWND_TOP can raise b over it.
  SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_TRUE(WaitFor([&] { return IsAbove(b, a); }));

  // Topmost from creation on.
  Recorder& rc = Rec();
  HWND c = Create(rc, 120, 120, 50, 50, WS_POPUP, "", "top", nullptr, WS_EX_TOPMOST);
  ASSERT_TRUE(ShowAndWait(c));
  EXPECT_TRUE(IsTopmost(c));
  SetForegroundWindow(a);
  // c stays above a even after a is activated and moved over b.
  EXPECT_TRUE(WaitFor([&] { return IsAbove(a, b) && IsAbove(c, a); }));
}

TEST_F(GuiTest, OwnedWindowsStayAboveTheirOwner) {
  Recorder& ro = Rec();
  Recorder& rp = Rec();
  Recorder& rq = Rec();
  Recorder& rx = Rec();
  HWND owner = Create(ro, 100, 100, 400, 300, WS_OVERLAPPEDWINDOW);
  HWND popup = Create(rp, 150, 150, 100, 100, WS_POPUP, "", "popup", owner);
  HWND nested = Create(rq, 170, 170, 50, 50, WS_POPUP, "", "nested", popup);
  HWND other = Create(rx, 300, 200, 300, 300);
  for (HWND h : {owner, popup, nested, other}) ASSERT_TRUE(ShowAndWait(h));
  // other, shown last, starts above owner.
  ASSERT_TRUE(IsAbove(other, owner));

  SetForegroundWindow(owner);
  // Activating owner raises its whole chain: nested over popup over owner over other.
  EXPECT_TRUE(WaitFor([&] { return IsAbove(owner, other) && IsAbove(popup, owner) && IsAbove(nested, popup); }));
  SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // An unrelated window raised to the top goes over the owned popups too.
  EXPECT_TRUE(WaitFor([&] { return IsAbove(other, popup); }));
  // Showing the owner again lifts its owned chain back above other.
  ShowWindow(owner, SW_SHOWNORMAL);
  EXPECT_TRUE(WaitFor([&] { return IsAbove(nested, popup) && IsAbove(popup, owner) && IsAbove(owner, other); }));
}

TEST_F(GuiTest, MinimisingTheOwnerHidesItsPopupsUntilRestored) {
  Recorder& ro = Rec();
  Recorder& rp = Rec();
  HWND owner = Create(ro, 100, 100, 400, 300, WS_OVERLAPPEDWINDOW);
  HWND popup = Create(rp, 110, 110, 100, 50, WS_POPUP, "", "shadow", owner);
  ASSERT_TRUE(ShowAndWait(owner));
  ASSERT_TRUE(ShowAndWait(popup));
  // Cleared so that the popup's messages come only from its owner's minimise and restore.
  rp.seen.clear();

  ShowWindow(owner, SW_MINIMIZE);
  EXPECT_FALSE(IsWindowVisible(popup));
  ASSERT_NE(rp.Last(WM_SHOWWINDOW), nullptr);
  EXPECT_EQ(rp.Last(WM_SHOWWINDOW)->wParam, 0u);
  // SW_PARENTCLOSING marks a popup hidden because of its owner, not by the program.
  EXPECT_EQ(rp.Last(WM_SHOWWINDOW)->lParam, SW_PARENTCLOSING);
  EXPECT_TRUE(WaitFor([&] { return !XGeometryOf(popup).mapped && !XGeometryOf(owner).mapped; }));

  ShowWindow(owner, SW_RESTORE);
  EXPECT_TRUE(IsWindowVisible(popup));
  // SW_PARENTOPENING marks the popup's return with its owner.
  EXPECT_EQ(rp.Last(WM_SHOWWINDOW)->lParam, SW_PARENTOPENING);
  EXPECT_TRUE(WaitFor([&] { return XGeometryIs(popup, 110, 110, 100, 50) && IsAbove(popup, owner); }));

  // A popup the program hid itself stays hidden across the owner's minimise.
  ShowWindow(popup, SW_HIDE);
  ShowWindow(owner, SW_MINIMIZE);
  ShowWindow(owner, SW_RESTORE);
  PumpFor(100);
  EXPECT_FALSE(IsWindowVisible(popup));
  EXPECT_FALSE(XGeometryOf(popup).mapped);
}

TEST_F(GuiTest, PaintGetsACairoContextAndReachesTheScreen) {
  Recorder& r = Rec();
  double clipW = 0;
  r.on = [&](Message& m, LRESULT&) {
    if (m.message != WM_PAINT) return false;
    // For WM_PAINT, lParam carries the cairo context, so that message must never take an lParam
    // from outside.
    auto* cr = reinterpret_cast<cairo_t*>(m.lParam);
    double x1, y1, x2, y2;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    clipW = x2 - x1;
    cairo_set_source_rgb(cr, 1.0, 0.0, 0.0);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.0, 0.0, 1.0);
    cairo_rectangle(cr, 20, 20, 10, 10);
    cairo_fill(cr);
    return true;
  };
  HWND h = Create(r, 300, 300, 120, 80);
  ASSERT_TRUE(ShowAndWait(h));
  ASSERT_TRUE(WaitFor([&] { return r.Count(WM_PAINT) > 0; }));
  // On the first paint, the clip covers the whole 120-pixel width.
  EXPECT_EQ(clipW, 120);

  // Reads one pixel back from the X window after pumping and packs it as 0xRRGGBB; a failed read
  // gives 0, which matches neither expected colour.
  auto pixel = [&](int x, int y) {
    PumpFor(50);
    GdkPixbuf* pb = gdk_pixbuf_get_from_window(gtk_widget_get_window(GetNativeWindow(h)), x, y, 1, 1);
    if (!pb) return 0u;
    const guchar* px = gdk_pixbuf_get_pixels(pb);
    const unsigned rgb = (px[0] << 16) | (px[1] << 8) | px[2];
    g_object_unref(pb);
    return rgb;
  };
  // The red fill shows at 5,5, and the blue square spanning 20 to 30 covers 25,25.
  EXPECT_EQ(pixel(5, 5), 0xFF0000u);
  EXPECT_EQ(pixel(25, 25), 0x0000FFu);

  // An invalidated area is painted again.
  const int before = r.Count(WM_PAINT);
  // Invalidating even a 10x10 part must bring at least one more WM_PAINT.
  RECT part{0, 0, 10, 10};
  InvalidateRect(h, &part);
  EXPECT_TRUE(WaitFor([&] { return r.Count(WM_PAINT) > before; }));
}

TEST_F(GuiTest, DestroyEndsWithNcDestroyAndDropsQueuedMessages) {
  Recorder& parentRec = Rec();
  Recorder& ownedRec = Rec();
  HWND parent = Create(parentRec, 10, 10, 100, 100);
  HWND owned = Create(ownedRec, 20, 20, 50, 50, WS_POPUP, "", "owned", parent);
  ASSERT_TRUE(ShowAndWait(parent));
  ASSERT_TRUE(ShowAndWait(owned));
  // Two posted messages, one carrying a payload, and a pending repaint are left queued when the
  // window is destroyed.
  PostMessage(parent, WM_USER + 1);
  PostMessage(parent, WM_USER + 2, 0, 0, MakePayload(std::string("owned text")));
  InvalidateRect(parent, nullptr);
  ASSERT_TRUE(DestroyWindow(parent));

  EXPECT_FALSE(IsWindow(parent));
  EXPECT_FALSE(IsWindow(owned));  // owned windows go first
  EXPECT_EQ(ownedRec.seen.back().message, WM_NCDESTROY);
  EXPECT_EQ(parentRec.seen.back().message, WM_NCDESTROY);
  // After WM_NCDESTROY, nothing queued reaches the handler.
  const size_t count = parentRec.seen.size();
  PumpFor(100);
  EXPECT_EQ(parentRec.seen.size(), count);
  EXPECT_EQ(parentRec.Count(WM_USER + 1), 0);
  // Every call on the dead handle is refused.
  EXPECT_FALSE(PostMessage(parent, WM_USER + 1));
  EXPECT_EQ(GetNativeWindow(parent), nullptr);
  EXPECT_FALSE(ShowWindow(parent, SW_SHOW));
  EXPECT_FALSE(DestroyWindow(parent));
}

TEST_F(GuiTest, CloseRequestGoesThroughWmClose) {
  Recorder& r = Rec();
  bool refuse = true;
  // The handler consumes WM_CLOSE only while refuse is set, which keeps the default handling from
  // destroying the window.
  r.on = [&](Message& m, LRESULT&) { return m.message == WM_CLOSE && refuse; };
  HWND h = Create(r, 10, 10, 60, 60);
  ASSERT_TRUE(ShowAndWait(h));
  // What a window manager's close button does.
  GdkEvent* ev = gdk_event_new(GDK_DELETE);
  // The event holds this window reference, and gdk_event_free gives it back.
  ev->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GetNativeWindow(h))));
  gtk_main_do_event(ev);
  gdk_event_free(ev);
  EXPECT_EQ(r.Count(WM_CLOSE), 1);
  EXPECT_TRUE(IsWindow(h));  // the handler kept it
  refuse = false;
  // With refuse cleared, SC_CLOSE goes through WM_CLOSE to the default handling, which destroys
  // the window.
  SendMessage(h, WM_SYSCOMMAND, SC_CLOSE);
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(GuiTest, ChildWindowLivesInItsParentsCanvas) {
  Recorder& pr = Rec();
  Recorder& cr = Rec();
  HWND parent = Create(pr, 200, 100, 300, 200);
  HWND child = Create(cr, 30, 40, 100, 50, WS_CHILD | WS_VISIBLE, "", "", parent);
  ASSERT_NE(child, nullptr);
  // The child's canvas is placed inside the parent's canvas.
  EXPECT_EQ(gtk_widget_get_parent(GetCanvas(child)), GetCanvas(parent));
  EXPECT_EQ(GetParent(child), parent);
  RECT rc;
  GetWindowRect(child, &rc);
  // The child's position is relative to the parent: 200 + 30 = 230 and 100 + 40 = 140.
  EXPECT_EQ(rc.left, 230);
  EXPECT_EQ(rc.top, 140);
  // A child counts as visible only once its container is shown.
  EXPECT_FALSE(IsWindowVisible(child));  // its container is still hidden
  ASSERT_TRUE(ShowAndWait(parent));
  EXPECT_TRUE(IsWindowVisible(child));
  // A window must not grow to hold a large native child.
  GtkWidget* big = gtk_label_new("x");
  gtk_widget_set_size_request(big, 900, 900);
  gtk_fixed_put(GTK_FIXED(GetCanvas(parent)), big, 0, 0);
  gtk_widget_show(big);
  PumpFor(100);
  EXPECT_TRUE(XGeometryIs(parent, 200, 100, 300, 200));
  // A widget placed in the canvas maps back to the window that owns the canvas.
  EXPECT_EQ(WindowFromWidget(big), parent);
  DestroyWindow(parent);
  // The child is destroyed together with its parent and ends with WM_NCDESTROY.
  EXPECT_EQ(cr.seen.back().message, WM_NCDESTROY);
}

}  // namespace
