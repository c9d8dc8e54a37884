// The player window's video surface.
#include "player/player_video_surface.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>

#include "player/video_surface.h"
#include "win/window.h"

PlayerVideoSurface::PlayerVideoSurface(win::HWND owner) : owner_(owner) {
  // Each early return leaves xid_ at 0, so the destructor and Resize then do nothing.
  GtkWidget* top = win::GetNativeWindow(owner);
  if (!top) return;
  // Realising the widget makes sure its GdkWindow exists even before the window is shown.
  gtk_widget_realize(top);
  GdkWindow* gdkWindow = gtk_widget_get_window(top);
  if (!gdkWindow || !GDK_IS_X11_WINDOW(gdkWindow)) return;
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(gdkWindow));
  win::RECT rc{};
  win::GetClientRect(owner, &rc);
  XSetWindowAttributes attrs{};
  attrs.background_pixel = BlackPixel(display, DefaultScreen(display));
  attrs.event_mask = NoEventMask;
  // The surface is a child of the top-level X window at the client origin. Its size is the client
  // size clamped to at least 1x1, since X does not accept a zero size. It has a black background
  // and selects no events.
  Window xid = XCreateWindow(display, gdk_x11_window_get_xid(gdkWindow), 0, 0, std::max(rc.right, 1),
                             std::max(rc.bottom, 1), 0, CopyFromParent, InputOutput, CopyFromParent,
                             CWBackPixel | CWEventMask, &attrs);
  if (!xid) return;
  XMapWindow(display, xid);
  XFlush(display);
  display_ = display;
  xid_ = xid;
  // The video output is pointed at this X window. The destructor resets it to 0 before destroying
  // the window, so nothing is drawn into a destroyed window.
  SetVideoSurface(owner, xid_);
}

PlayerVideoSurface::~PlayerVideoSurface() {
  if (!xid_) return;
  SetVideoSurface(owner_, 0);
  auto* display = static_cast<Display*>(display_);
  XDestroyWindow(display, static_cast<Window>(xid_));
  XFlush(display);
}

void PlayerVideoSurface::Resize(int width, int height) {
  if (!xid_) return;
  auto* display = static_cast<Display*>(display_);
  // Sizes are clamped to at least 1, as at creation, so a zero-sized request does not reach X.
  XResizeWindow(display, static_cast<Window>(xid_), std::max(width, 1), std::max(height, 1));
  XFlush(display);
}
