// The player's control bar.
#include "player/local_media_player_control_wnd.h"

#include "player/alivc_live_player.h"
#include "player/player_messages.h"
#include "shell/log.h"
#include "shell/text.h"
#include "win/window.h"

namespace {

// The play button's flag: shared by all control bars of the process, never reset, so
// the first click in a later window follows what the last click in any window did.
bool gPlayButtonPlaying = true;

// The speed combo's item i selects kSpeeds[i]. Item 1, which is 1.0, is the one InitWindow
// preselects.
constexpr float kSpeeds[] = {0.5f, 1.0f, 1.25f, 1.5f, 2.0f};

}  // namespace

bool LocalMediaPlayerControlWnd::PlayButtonPlaying() { return gPlayButtonPlaying; }

// Both times are cut to whole seconds by integer division before formatting: 75999 ms becomes 75
// s.
std::string LocalMediaPlayerControlWnd::TimeText(int64_t positionMs, int64_t durationMs) {
  return FormatDuration(positionMs / 1000) + "/" + FormatDuration(durationMs / 1000);
}

void LocalMediaPlayerControlWnd::InitWindow() {
  LogNormal("LocalMediaPlayerControlWnd：初始化");
  // Any of these controls may be missing from the skin, so every later use checks its pointer
  // first.
  m_sliderProgress = m_pm.FindControlAs<dui::CSliderUI>("PlayProgress");
  m_lbTime = m_pm.FindControlAs<dui::CLabelUI>("timelbl");
  m_sliderVolume = m_pm.FindControlAs<dui::CSliderUI>("Volume");
  m_btnPlay = m_pm.FindControlAs<dui::CButtonUI>("playbtn");
  m_cbSpeed = m_pm.FindControlAs<dui::CComboUI>("playspeed");
  SetPlayImage("icon_play.jpg");
  // The play button stays disabled until WM_PLAYER_PREPARED enables it.
  if (m_btnPlay) m_btnPlay->SetEnabled(false);
  // Shows the speed the wrapper starts at.
  if (m_cbSpeed) m_cbSpeed->SelectItem(1, false, false);
}

void LocalMediaPlayerControlWnd::SetPlayImage(const char* file) {
  if (m_btnPlay) m_btnPlay->ApplyAttributeList(std::string("foreimage=\"") + file + "\"");
}

void LocalMediaPlayerControlWnd::Notify(dui::TNotifyUI& msg) {
  // The player is looked up on each notification because SetPlayer(nullptr) can detach the bar
  // between any two of them.
  vod::Player* player = m_pPlayer ? m_pPlayer->GetPlayer() : nullptr;
  if (msg.sType == dui::kNotifyClick && msg.pSender && msg.pSender == m_btnPlay) {
    // Which way a click goes depends on the process-wide flag, not on the player's own state. The
    // picture shows what the next click will do.
    if (gPlayButtonPlaying) {
      SetPlayImage("icon_play.jpg");
      gPlayButtonPlaying = false;
      if (player) player->Pause();
    } else {
      SetPlayImage("icon_pause.png");
      gPlayButtonPlaying = true;
      if (player) player->Start();
    }
    return;
  }
  if (msg.sType == dui::kNotifyItemSelect && msg.pSender && msg.pSender == m_cbSpeed) {
    const int index = m_cbSpeed->GetCurSel();
    // A selection outside kSpeeds is ignored, for example -1 when no item is selected.
    if (player && index >= 0 && index < static_cast<int>(std::size(kSpeeds))) player->SetSpeed(kSpeeds[index]);
    return;
  }
  if (msg.sType == dui::kNotifyValueChanged && msg.pSender && msg.pSender == m_sliderProgress) {
    // The slider counts whole seconds (its maximum is the duration / 1000), so its value is scaled
    // back to milliseconds for the seek.
    if (player) player->SeekTo(static_cast<int64_t>(m_sliderProgress->GetValue()) * 1000, vod::kSeekInaccurate);
  }
  // Value changes and all other notifications reach the base class; clicks on the play button and
  // speed selections have already returned.
  WindowImplBase::Notify(msg);
}

win::LRESULT LocalMediaPlayerControlWnd::HandleCustomMessage(win::UINT uMsg, win::WPARAM, win::LPARAM, bool& handled) {
  handled = false;  // the default handler runs after each
  vod::Player* player = m_pPlayer ? m_pPlayer->GetPlayer() : nullptr;
  switch (uMsg) {
    case WM_PLAYER_TIME_TEXT: {
      if (!player) break;
      const int64_t durationMs = player->GetDuration();
      LogNormal("设置时间" + std::to_string(durationMs / 1000));
      // The text uses the player's current position and duration, not the message parameters.
      if (m_lbTime) m_lbTime->SetText(TimeText(player->GetCurrentPosition(), durationMs));
      break;
    }
    case WM_PLAYER_DURATION:
      if (!player) break;
      LogNormal("设置时间轴");
      if (m_sliderProgress) {
        m_sliderProgress->SetMinValue(0);
        // A duration of 2700000 ms sets the slider's range to 0..2700.
        m_sliderProgress->SetMaxValue(static_cast<int>(player->GetDuration() / 1000));
      }
      break;
    case WM_PLAYER_POSITION:
      if (!player) break;
      // A position update must not pull the thumb from under the user's mouse.
      if (m_sliderProgress && !m_sliderProgress->IsDragging())
        m_sliderProgress->SetValue(static_cast<int>(player->GetCurrentPosition() / 1000));
      LogNormal("设置时间轴当前值");
      break;
    case WM_PLAYER_PREPARED:
      if (m_btnPlay) m_btnPlay->SetEnabled(true);
      LogNormal("LocalMediaPlayerControlWnd:设置播放键");
      break;
    case WM_PLAYER_PLAYING:
      // The first frame or a resume shows the pause picture, but gPlayButtonPlaying is left as it
      // is.
      SetPlayImage("icon_pause.png");
      break;
    default:
      break;
  }
  return 0;
}

win::LRESULT LocalMediaPlayerControlWnd::OnNcHitTest(win::UINT, win::WPARAM, win::LPARAM, bool& handled) {
  // The whole bar is client area: it cannot be dragged.
  handled = true;
  // HTCLIENT for every point means no part of the bar acts as a caption or border.
  return win::HTCLIENT;
}

win::LRESULT LocalMediaPlayerControlWnd::HandleMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam) {
  // Hotkeys are swallowed here, with 1, before the base class sees them.
  if (uMsg == win::WM_HOTKEY) return 1;
  return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}
