// CGifAnimUI: an animated picture (GIF and the other formats gdk-pixbuf animates),
// element "GifAnim", picture in the attribute "gif". Frames advance on a window timer
// that runs only while the control is painted: hiding the control or its window stops
// the animation, showing it again restarts it.
#pragma once

#include <string>

#include "dui/control.h"

typedef struct _GdkPixbufAnimation GdkPixbufAnimation;
typedef struct _GdkPixbufAnimationIter GdkPixbufAnimationIter;

namespace dui {

// Used on the UI thread only.
class CGifAnimUI : public CControlUI {
 public:
  CGifAnimUI() = default;
  ~CGifAnimUI() override;
  CGifAnimUI(const CGifAnimUI&) = delete;
  CGifAnimUI& operator=(const CGifAnimUI&) = delete;

  std::string_view GetClass() const override;
  void* GetInterface(std::string_view name) override;
  static const AttributeTable& StaticAttributes();
  const AttributeTable& GetAttributeTable() const override;

  // Loads the animation (a skin picture name, resolved like every skin picture).
  // False, with a diagnostic, when it cannot be read; the control then paints nothing.
  bool SetGifFile(std::string file);
  const std::string& GetGifFile() const { return m_sFile; }
  // True while the frame timer runs.
  bool IsPlaying() const { return m_bPlaying; }
  // Frames shown since the picture was loaded (diagnostics and tests).
  int AdvancedFrames() const { return m_nAdvanced; }

  void SetVisible(bool visible = true) override;
  void SetInternVisible(bool visible = true) override;
  void DoPaint(cairo_t* cr, const RECT& rcPaint) override;
  void DoEvent(TEventUI& event) override;

 private:
  static constexpr UINT kFrameTimer = 1;
  void Release();
  void Stop();
  // Arms the timer for the current frame's delay; a still picture needs none.
  void ScheduleNextFrame();

  std::string m_sFile;
  GdkPixbufAnimation* m_anim = nullptr;
  GdkPixbufAnimationIter* m_iter = nullptr;
  bool m_bPlaying = false;
  int m_nAdvanced = 0;
};

}  // namespace dui
