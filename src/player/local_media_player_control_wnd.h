// The player's control bar: play/pause, progress slider, time text and speed choice,
// laid over the bottom of the player window. It drives the player of the wrapper it
// is given (not owned) and updates itself from the player messages the player window
// passes on. Used on the UI thread only; owned by the player window.
#pragma once

#include <cstdint>
#include <string>

#include "dui/button.h"
#include "dui/combo.h"
#include "dui/label.h"
#include "dui/slider.h"
#include "dui/window_impl_base.h"

class AlivcLivePlayer;

class LocalMediaPlayerControlWnd : public dui::WindowImplBase {
 public:
  static constexpr const char* kClassName = "localMediaPlayerControlWndClass";
  static constexpr int kHeight = 60;

  // The wrapper whose player the bar drives; null detaches the bar.
  void SetPlayer(AlivcLivePlayer* player) { m_pPlayer = player; }
  // The time label's text: "01:15/45:00" for 75 s of 45 minutes.
  static std::string TimeText(int64_t positionMs, int64_t durationMs);
  // The play button's flag, shared by every control bar of the process: true while the
  // next click pauses.
  static bool PlayButtonPlaying();

  std::string GetWindowClassName() const override { return kClassName; }
  win::WindowType GetWindowType() const override { return win::WindowType::Utility; }
  void Notify(dui::TNotifyUI& msg) override;

 protected:
  win::LRESULT HandleMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam) override;
  void InitWindow() override;
  std::string GetSkinFile() override { return "LocalMediaPlayerControlWnd.xml"; }
  std::string GetSkinFolder() override { return ""; }
  win::LRESULT HandleCustomMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) override;
  win::LRESULT OnNcHitTest(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) override;

 private:
  void SetPlayImage(const char* file);

  AlivcLivePlayer* m_pPlayer = nullptr;
  dui::CSliderUI* m_sliderProgress = nullptr;
  dui::CLabelUI* m_lbTime = nullptr;
  dui::CSliderUI* m_sliderVolume = nullptr;
  dui::CButtonUI* m_btnPlay = nullptr;
  dui::CComboUI* m_cbSpeed = nullptr;
};
