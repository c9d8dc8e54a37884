// The player window.
#include "player/local_media_player_wnd.h"

#include <cstdint>
#include <set>
#include <vector>

#include "player/background_work.h"
#include "player/player_messages.h"
#include "player/player_window_messages.h"
#include "shell/log.h"
#include "win/window.h"

namespace {

// The player windows that exist (UI thread only).
std::set<LocalMediaPlayerWnd*>& OpenPlayers() {
  static std::set<LocalMediaPlayerWnd*> players;
  return players;
}

}  // namespace

void LocalMediaPlayerWnd::CloseAll() {
  const std::vector<LocalMediaPlayerWnd*> players(OpenPlayers().begin(), OpenPlayers().end());
  for (LocalMediaPlayerWnd* player : players)
    if (OpenPlayers().count(player) && player->GetHWND() && win::IsWindow(player->GetHWND())) player->ReleaseAndClose();
}

LocalMediaPlayerWnd::LocalMediaPlayerWnd(std::string classId, const LessonInfo& lesson)
    : m_sVideoId(lesson.video),
      m_sClassId(std::move(classId)),
      m_sLessonId(lesson.id),
      m_sLessonName(lesson.name),
      m_sResumeSeconds(lesson.learned_duration),
      m_pTitle(std::make_unique<VideoTitleDlg>()),
      m_pControl(std::make_unique<LocalMediaPlayerControlWnd>()) {
  OpenPlayers().insert(this);
  LogNormal("LocalMediaPlayerWnd：开始播放在线视频");
}

LocalMediaPlayerWnd::LocalMediaPlayerWnd(std::string localPath, std::string classId, std::string videoId,
                                         std::string lessonName, std::string lessonId, std::string learnedDuration)
    : m_sVideoId(std::move(videoId)),
      m_sClassId(std::move(classId)),
      m_sLessonId(std::move(lessonId)),
      m_sLessonName(std::move(lessonName)),
      m_sResumeSeconds(std::move(learnedDuration)),
      m_sLocalPath(std::move(localPath)),
      m_pTitle(std::make_unique<VideoTitleDlg>()),
      m_pControl(std::make_unique<LocalMediaPlayerControlWnd>()) {
  OpenPlayers().insert(this);
  LogNormal("LocalMediaPlayerWnd：开始播离线线视频");
}

LocalMediaPlayerWnd::~LocalMediaPlayerWnd() {
  OpenPlayers().erase(this);
  DestroyPlayerNow();
  m_pTitle.reset();
  m_pControl.reset();
}

void LocalMediaPlayerWnd::DestroyPlayerNow() {
  if (m_pControl) m_pControl->SetPlayer(nullptr);
  m_pPlayer.reset();
}

void LocalMediaPlayerWnd::InitWindow() {
  win::RECT rc{};
  win::GetWindowRect(m_hWnd, &rc);
  const int width = rc.right - rc.left;

  LogNormal("打开VideoTitleDlg");
  m_pTitle->Create(m_hWnd, kCaption, win::WS_POPUP, 0, 0, 0, 0, 0);
  m_pTitle->ShowWindow(true, false);
  for (const char* name : {"lbVideoTitle", "minbtn", "maxbtn", "closebtn"}) {
    if (dui::CControlUI* c = m_pTitle->GetPaintManager().FindControl(name)) c->SetVisible(true);
  }
  m_pTitle->SetLessonName(m_sLessonName);
  win::MoveWindow(m_pTitle->GetHWND(), rc.left, rc.top, width, VideoTitleDlg::kHeight, false);

  LogNormal("打开LocalMediaPlayerControlDlg");
  m_pControl->Create(m_hWnd, kCaption, win::WS_POPUP, 0, 0, 0, 0, 0);
  m_pControl->ShowWindow(true, false);
  dui::CPaintManagerUI& pm = m_pControl->GetPaintManager();
  for (const char* name : {"PlayProgress", "timelbl", "playbtn", "playspeed"}) {
    if (dui::CControlUI* c = pm.FindControl(name)) c->SetVisible(true);
  }
  if (dui::CControlUI* volume = pm.FindControl("Volume")) volume->SetVisible(false);
  PlaceControlBar(rc);

  // The video gets a surface of its own under the bars, so painting the window never
  // draws over the picture.
  m_pSurface = std::make_unique<PlayerVideoSurface>(m_hWnd);
}

void LocalMediaPlayerWnd::AttachPlayer(std::unique_ptr<AlivcLivePlayer> player) {
  m_pPlayer = std::move(player);
  m_pControl->SetPlayer(m_pPlayer.get());
}

void LocalMediaPlayerWnd::PlaceControlBar(const win::RECT& rc) {
  if (!m_pControl || !m_pControl->GetHWND()) return;
  win::MoveWindow(m_pControl->GetHWND(), rc.left, rc.bottom - LocalMediaPlayerControlWnd::kHeight, rc.right - rc.left,
                  LocalMediaPlayerControlWnd::kHeight, false);
  LogNormal("LocalMediaPlayerControlWnd：移动窗口");
}

void LocalMediaPlayerWnd::PlaceBars(const win::RECT& rc) {
  if (m_pTitle && m_pTitle->GetHWND())
    win::MoveWindow(m_pTitle->GetHWND(), rc.left, rc.top, rc.right - rc.left, VideoTitleDlg::kHeight, false);
  PlaceControlBar(rc);
}

void LocalMediaPlayerWnd::OnKeyDownMessage(win::WPARAM key) {
  if (key != win::VK_SPACE || !m_pPlayer || m_bClosing) return;
  // The space key keeps its own flag: it changes neither the play button's picture
  // nor the button's flag.
  if (m_bSpacePlaying)
    m_pPlayer->GetPlayer()->Pause();
  else
    m_pPlayer->GetPlayer()->Start();
  m_bSpacePlaying = !m_bSpacePlaying;
}

void LocalMediaPlayerWnd::OnPlayAuth(std::string auth) {
  if (m_bClosing || m_pPlayer) return;
  m_sPlayAuth = std::move(auth);
  AttachPlayer(std::make_unique<AlivcLivePlayer>(m_sVideoId, m_sPlayAuth, m_sResumeSeconds, m_hWnd));
}

void LocalMediaPlayerWnd::ReportAndClose() {
  if (m_bClosing) return;
  m_bClosing = true;
  if (m_pControl && m_pControl->GetHWND()) win::EnableWindow(m_pControl->GetHWND(), false);
  if (!m_pPlayer || !m_bFirstFrame) {
    // Nothing has played: the player's position (0) would overwrite the progress the
    // school holds for this lesson.
    LogNormal("LocalMediaPlayerWnd：未开始播放，不上报学习进度");
    ReleaseAndClose();
    return;
  }
  vod::Player* player = m_pPlayer->GetPlayer();
  const long long seconds = player->GetCurrentPosition() / 1000;
  player->Pause();
  LogNormal("LocalMediaPlayerWnd：上报学习进度 " + std::to_string(seconds));
  // The report runs off the UI thread; the window waits for it (responsive) for a
  // bounded time, then closes anyway. A late success still reaches the listener.
  SendLearnProgressReport(LearnProgressReport{m_sClassId, m_sVideoId, m_sLessonId, seconds}, m_hWnd);
  win::SetTimer(m_hWnd, TIMER_PLAYER_REPORT_WAIT, kReportWaitMs);
}

void LocalMediaPlayerWnd::ReleaseAndClose() {
  if (m_bReleasing) return;
  m_bReleasing = true;
  m_bClosing = true;
  win::KillTimer(m_hWnd, TIMER_PLAYER_REPORT_WAIT);
  if (m_pControl) m_pControl->SetPlayer(nullptr);
  // Out of sight at once; the window itself goes when its player has stopped, so the
  // player never draws into a destroyed window.
  for (win::HWND h : {m_pTitle ? m_pTitle->GetHWND() : nullptr, m_pControl ? m_pControl->GetHWND() : nullptr, m_hWnd}) {
    if (h) win::ShowWindow(h, win::SW_HIDE);
  }
  if (m_pPlayer) m_pPlayer->GetPlayer()->Stop();
  ReleasePlayer(std::move(m_pPlayer), m_hWnd);
}

win::LRESULT LocalMediaPlayerWnd::HandleMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam) {
  switch (uMsg) {
    case win::WM_HOTKEY:
      return 1;
    case win::WM_KEYDOWN:
      OnKeyDownMessage(wParam);
      return 0;
    case win::WM_MOVING:
      if (const auto* rc = reinterpret_cast<const win::RECT*>(lParam)) PlaceBars(*rc);
      break;
    case win::WM_SIZE: {
      win::RECT rc{};
      if (wParam != win::SIZE_MINIMIZED && win::GetWindowRect(m_hWnd, &rc)) {
        PlaceBars(rc);
        if (m_pSurface) m_pSurface->Resize(rc.right - rc.left, rc.bottom - rc.top);
      }
      break;
    }
    case win::WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == win::SC_CLOSE) {
        // Closing from outside the title bar reports nothing.
        ReleaseAndClose();
        return 0;
      }
      break;
    case win::WM_CLOSE:
      // A close that did not come through the player's own paths (the owner of the
      // program closing every window): the player stops first all the same.
      if (!m_bReleasing) {
        ReleaseAndClose();
        return 0;
      }
      break;
    case win::WM_TIMER:
      if (wParam == TIMER_PLAYER_REPORT_WAIT) {
        LogError("LocalMediaPlayerWnd：上报学习进度未在时限内完成，先关闭窗口");
        ReleaseAndClose();
        return 0;
      }
      break;
    case win::WM_DESTROY:
      // Destroyed without closing (its owner went): the player must not outlive its surface.
      DestroyPlayerNow();
      m_pSurface.reset();
      break;
    default:
      break;
  }
  return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

win::LRESULT LocalMediaPlayerWnd::HandleCustomMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam,
                                                     bool& handled) {
  handled = true;
  const win::HWND bar = m_pControl ? m_pControl->GetHWND() : nullptr;
  switch (uMsg) {
    case WM_PLAYER_MINIMIZE:
      PostMessage(win::WM_SYSCOMMAND, win::SC_MINIMIZE, 0);
      return 0;
    case WM_PLAYER_MAXIMIZE:
      SendMessage(win::WM_SYSCOMMAND, win::SC_MAXIMIZE, 0);
      return 0;
    case WM_PLAYER_RESTORE:
      SendMessage(win::WM_SYSCOMMAND, win::SC_RESTORE, 0);
      return 0;
    case WM_PLAYER_CLOSE:
      ReportAndClose();
      return 0;
    case WM_PLAYER_MOVE: {
      win::RECT rc{};
      win::GetWindowRect(m_hWnd, &rc);
      const int left = static_cast<int>(static_cast<intptr_t>(wParam));
      const int top = static_cast<int>(lParam);
      // A report the title bar has since moved away from is stale (the player placed
      // the bar again meanwhile): following it would undo that placement.
      if (m_pTitle && m_pTitle->GetHWND()) {
        const win::RECT t = [&] {
          win::RECT r{};
          win::GetWindowRect(m_pTitle->GetHWND(), &r);
          return r;
        }();
        if (t.left != left || t.top != top) return 0;
      }
      // The title bar also reports the moves the player made it do (maximise, restore);
      // moving to where the player already is would end its maximised state.
      if (left != rc.left || top != rc.top) {
        win::MoveWindow(m_hWnd, left, top, rc.right - rc.left, rc.bottom - rc.top, false);
        win::GetWindowRect(m_hWnd, &rc);
      }
      PlaceControlBar(rc);
      return 0;
    }
    case WM_PLAYER_TIME_TEXT:
    case WM_PLAYER_DURATION:
    case WM_PLAYER_POSITION:
      if (bar) win::PostMessage(bar, uMsg, wParam, lParam);
      return 0;
    case WM_PLAYER_PREPARED:
      LogNormal("LocalMediaPlayerWnd:设置播放键");
      if (bar) win::PostMessage(bar, uMsg, wParam, lParam);
      return 0;
    case WM_PLAYER_PLAYING:
      LogNormal("首帧事件");
      m_bFirstFrame = true;
      if (bar) win::PostMessage(bar, uMsg, wParam, lParam);
      return 0;
    case WM_PLAYER_AUTH_READY:
      if (auto* auth = win::PayloadAs<std::string>(GetCurrentMessage()->payload)) OnPlayAuth(std::move(*auth));
      return 0;
    case WM_PLAYER_REPORTED:
      if (m_bClosing) ReleaseAndClose();
      return 0;
    case WM_PLAYER_RELEASED:
      Close();
      return 0;
    default:
      handled = false;
      return 0;
  }
}

void LocalMediaPlayerWnd::OnFinalMessage(win::HWND hWnd) {
  WindowImplBase::OnFinalMessage(hWnd);
  delete this;
}
