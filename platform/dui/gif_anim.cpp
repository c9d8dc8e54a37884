/*
 * Shows an animation loaded with gdk-pixbuf from the "gif" skin attribute, after resolving the
 * path through ImageCache, and registers it under the element name GifAnim. An animation iterator
 * holds the current frame. DoPaint draws that frame centred, scaled down to fit the control, and
 * starts a frame timer when none runs. Each timer tick advances the iterator, repaints and sets
 * the timer again from the new frame's delay. The timer stops when the control is hidden or its
 * window is hidden or minimised, and the next paint starts it again; m_bPlaying records whether a
 * timer is running.
 */
#include "dui/gif_anim.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>

#include <algorithm>

#include "dui/image_cache.h"
#include "dui/paint_manager.h"
#include "dui/skin_parser.h"
#include "win/diag.h"
#include "win/window.h"

namespace dui {

DUI_REGISTER_CONTROL(GifAnim, CGifAnimUI);

// Stop runs before Release, so the timer is killed before the iterator it advances is freed.
CGifAnimUI::~CGifAnimUI() {
  Stop();
  Release();
}

std::string_view CGifAnimUI::GetClass() const { return "GifAnim"; }

void* CGifAnimUI::GetInterface(std::string_view name) {
  if (name == "GifAnim") return this;
  return CControlUI::GetInterface(name);
}

const AttributeTable& CGifAnimUI::StaticAttributes() {
  static const AttributeTable table = AttributeTable::Derive(CControlUI::StaticAttributes())
                                          .AddRaw("gif", [](CControlUI& c, std::string_view v, std::string* error) {
                                            bool ok = static_cast<CGifAnimUI&>(c).SetGifFile(std::string(v));
                                            if (!ok && error) *error = "cannot read animation " + std::string(v);
                                            return ok;
                                          });
  return table;
}

const AttributeTable& CGifAnimUI::GetAttributeTable() const { return StaticAttributes(); }

void CGifAnimUI::Release() {
  if (m_iter) g_object_unref(m_iter);
  if (m_anim) g_object_unref(m_anim);
  m_iter = nullptr;
  m_anim = nullptr;
}

// Any running animation is stopped and freed first. If loading fails, m_anim stays null, the
// failure is reported, false is returned and the control paints only its base.
bool CGifAnimUI::SetGifFile(std::string file) {
  Stop();
  Release();
  m_sFile = std::move(file);
  m_nAdvanced = 0;
  const std::string path = ImageCache::Resolve(m_sFile);
  GError* err = nullptr;
  m_anim = gdk_pixbuf_animation_new_from_file(path.c_str(), &err);
  if (!m_anim) {
    win::Diag(win::DiagLevel::Error, "dui: cannot read animation " + path + ": " + (err ? err->message : "unknown"));
    if (err) g_error_free(err);
    return false;
  }
  // A null start time means the iterator starts at the current time. The Invalidate that follows
  // leads to a paint, which starts playback.
  m_iter = gdk_pixbuf_animation_get_iter(m_anim, nullptr);
  Invalidate();
  return true;
}

void CGifAnimUI::Stop() {
  if (m_bPlaying && m_pManager) m_pManager->KillTimer(this, kFrameTimer);
  m_bPlaying = false;
}

void CGifAnimUI::SetVisible(bool visible) {
  CControlUI::SetVisible(visible);
  if (!IsVisible()) Stop();
}

void CGifAnimUI::SetInternVisible(bool visible) {
  CControlUI::SetInternVisible(visible);
  if (!IsVisible()) Stop();
}

// A negative delay marks a frame with no end, which stops the timer. Shorter delays are raised to
// 20 ms, so a frame with delay 0 still waits 20 ms. m_bPlaying stays false if SetTimer fails.
void CGifAnimUI::ScheduleNextFrame() {
  if (!m_iter || !m_pManager) return;
  const int delay = gdk_pixbuf_animation_iter_get_delay_time(m_iter);
  if (delay < 0) {  // a still picture
    Stop();
    return;
  }
  m_bPlaying = m_pManager->SetTimer(this, kFrameTimer, static_cast<UINT>(std::max(delay, 20)));
}

void CGifAnimUI::DoPaint(cairo_t* cr, const RECT& rcPaint) {
  CControlUI::DoPaint(cr, rcPaint);
  if (!m_iter) return;
  GdkPixbuf* frame = gdk_pixbuf_animation_iter_get_pixbuf(m_iter);
  if (!frame) return;
  const int fw = gdk_pixbuf_get_width(frame);
  const int fh = gdk_pixbuf_get_height(frame);
  const int w = m_rcItem.right - m_rcItem.left;
  const int h = m_rcItem.bottom - m_rcItem.top;
  if (fw <= 0 || fh <= 0 || w <= 0 || h <= 0) return;
  // Centred at its own size, scaled down to fit a smaller control.
  const double scale = std::min({1.0, static_cast<double>(w) / fw, static_cast<double>(h) / fh});
  cairo_save(cr);
  cairo_rectangle(cr, m_rcItem.left, m_rcItem.top, w, h);
  cairo_clip(cr);
  cairo_translate(cr, m_rcItem.left + (w - fw * scale) / 2.0, m_rcItem.top + (h - fh * scale) / 2.0);
  cairo_scale(cr, scale, scale);
  gdk_cairo_set_source_pixbuf(cr, frame, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  // Being painted means being seen: (re)start the frames.
  if (!m_bPlaying) ScheduleNextFrame();
}

void CGifAnimUI::DoEvent(TEventUI& event) {
  // Only this control's frame timer is handled here. Other events go to CControlUI.
  if (event.Type == UIEVENT_TIMER && event.wParam == kFrameTimer) {
    const win::HWND hwnd = m_pManager ? m_pManager->GetPaintWindow() : nullptr;
    if (!IsVisible() || !hwnd || !win::IsWindowVisible(hwnd) || win::IsIconic(hwnd)) {
      Stop();  // the next paint restarts it
      return;
    }
    // Advancing with a null time uses the current time, so the frame shown follows real elapsed
    // time even when timer ticks arrive late.
    gdk_pixbuf_animation_iter_advance(m_iter, nullptr);
    ++m_nAdvanced;
    Invalidate();
    ScheduleNextFrame();
    return;
  }
  CControlUI::DoEvent(event);
}

}  // namespace dui
