// The player's title bar: lesson name, minimise, maximise/restore and close, laid over
// the top of the player window. Dragging it drags the player. Its buttons only post
// messages to the player window (its owner). Used on the UI thread only; owned by the
// player window.
#pragma once

#include <string>

#include "dui/button.h"
#include "dui/label.h"
#include "dui/window_impl_base.h"

class VideoTitleDlg : public dui::WindowImplBase {
 public:
  static constexpr const char* kClassName = "videoTitleDlgClass";
  static constexpr int kHeight = 102;

  // Shows the name as the title label's text and tool tip.
  void SetLessonName(const std::string& name);
  // True while the next click on "maxbtn" maximises.
  bool MaximiseNext() const { return m_bMaximiseNext; }

  std::string GetWindowClassName() const override { return kClassName; }
  win::WindowType GetWindowType() const override { return win::WindowType::Utility; }
  void Notify(dui::TNotifyUI& msg) override;

 protected:
  win::LRESULT HandleMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam) override;
  void InitWindow() override;
  std::string GetSkinFile() override { return "video_title_dlg.xml"; }
  std::string GetSkinFolder() override { return ""; }
  win::LRESULT OnNcHitTest(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) override;

 private:
  void PostToOwner(win::UINT message, win::WPARAM wParam = 0, win::LPARAM lParam = 0);

  std::string m_sLessonName;
  dui::CLabelUI* m_lbVideoTitle = nullptr;
  dui::CButtonUI* m_btnClose = nullptr;
  dui::CButtonUI* m_btnMin = nullptr;
  dui::CButtonUI* m_btnMax = nullptr;
  bool m_bMaximiseNext = true;
};
