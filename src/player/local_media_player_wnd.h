// The player window: the video of one lesson, with the title bar over its top and the
// control bar over its bottom (two borderless windows it owns and keeps in place).
// Closing it through the title bar reports the position reached as the lesson's
// learned duration. Open it with OpenOnlinePlayer or OpenLocalPlayer
// (open_player.h); it deletes itself when its window is destroyed. Used on the UI
// thread only.
#pragma once

#include <memory>
#include <string>

#include "api/course_records.h"
#include "dui/window_impl_base.h"
#include "player/alivc_live_player.h"
#include "player/local_media_player_control_wnd.h"
#include "player/player_video_surface.h"
#include "player/video_title_dlg.h"

class LocalMediaPlayerWnd : public dui::WindowImplBase {
 public:
  static constexpr const char* kClassName = "localMediaPlayerWndClass";
  static constexpr const char* kCaption = "岚禾网校";

  // An online lesson of a class; the play auth is fetched once the window exists.
  LocalMediaPlayerWnd(std::string classId, const LessonInfo& lesson);
  // A downloaded lesson: its playlist "<folder>/<vid>_0.m3u8".
  LocalMediaPlayerWnd(std::string localPath, std::string classId, std::string videoId, std::string lessonName,
                      std::string lessonId, std::string learnedDuration);
  ~LocalMediaPlayerWnd() override;

  // Gives the window (and its control bar) the wrapper that plays into it.
  void AttachPlayer(std::unique_ptr<AlivcLivePlayer> player);
  AlivcLivePlayer* GetPlayer() const { return m_pPlayer.get(); }
  VideoTitleDlg* GetTitleBar() const { return m_pTitle.get(); }
  LocalMediaPlayerControlWnd* GetControlBar() const { return m_pControl.get(); }
  const std::string& GetVideoId() const { return m_sVideoId; }
  bool IsLocal() const { return !m_sLocalPath.empty(); }
  const std::string& GetLocalPath() const { return m_sLocalPath; }
  const std::string& GetResumeSeconds() const { return m_sResumeSeconds; }
  const std::string& GetPlayAuth() const { return m_sPlayAuth; }

  std::string GetWindowClassName() const override { return kClassName; }

  // Stops and closes every player window still open, without a progress report. The
  // windows have no owner that would take them along, so the program's end calls this:
  // a decoder left running would still use memory the process is freeing. Each player
  // is released on a thread of its own as on any close (PlayersBeingReleased counts them).
  static void CloseAll();

 protected:
  win::LRESULT HandleMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam) override;
  void OnFinalMessage(win::HWND hWnd) override;
  void InitWindow() override;
  std::string GetSkinFile() override { return "LocalMediaPlayerWnd.xml"; }
  std::string GetSkinFolder() override { return ""; }
  win::LRESULT HandleCustomMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) override;

 private:
  // Bars at (left, top, width, 102) and (left, bottom - 60, width, 60) of rc.
  void PlaceBars(const win::RECT& rc);
  void PlaceControlBar(const win::RECT& rc);
  void OnKeyDownMessage(win::WPARAM key);
  void OnPlayAuth(std::string auth);
  // The title bar's close: report the position, then close.
  void ReportAndClose();
  // Stop the player off the UI thread, then close (after WM_PLAYER_RELEASED).
  void ReleaseAndClose();
  void DestroyPlayerNow();

  std::string m_sVideoId;
  std::string m_sPlayAuth;
  std::string m_sClassId;
  std::string m_sLessonId;
  std::string m_sLessonName;
  std::string m_sResumeSeconds;
  std::string m_sLocalPath;
  std::unique_ptr<VideoTitleDlg> m_pTitle;
  std::unique_ptr<LocalMediaPlayerControlWnd> m_pControl;
  std::unique_ptr<AlivcLivePlayer> m_pPlayer;
  std::unique_ptr<PlayerVideoSurface> m_pSurface;
  bool m_bSpacePlaying = false;  // the space key's own flag
  bool m_bFirstFrame = false;    // playback reached a position worth reporting
  bool m_bClosing = false;       // a close has begun; later close requests do nothing
  bool m_bReleasing = false;     // the wrapper has been handed off for destruction
};
