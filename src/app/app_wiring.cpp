#include "app/app_wiring.h"

#include <chrono>
#include <memory>
#include <thread>

#include <glib.h>

#include "app/download_windows_adapter.h"
#include "download/download_record.h"
#include "player/background_work.h"
#include "player/lesson_progress.h"
#include "player/local_media_player_wnd.h"
#include "player/open_player.h"
#include "shell/log.h"
#include "shell/window_front.h"
#include "win/window.h"
#include "windows/download_window_hooks.h"
#include "windows/login_back_dlg.h"
#include "windows/look_doc_dlg.h"
#include "windows/main_dlg.h"
#include "windows/main_dlg_downloads.h"
#include "windows/main_dlg_hooks.h"
#include "windows/message_box_dlg.h"
#include "windows/person_part.h"
#include "windows/play_local_video.h"

namespace {

// Lessons of the main window's lists: online in a new player window, a downloaded
// lesson through the download window's offline play.
class PlayerPlayback : public LessonPlayback {
 public:
  void PlayOnline(const std::string& classId, const LessonInfo& lesson) override {
    if (!OpenOnlinePlayer(classId, lesson)) LogError("PlayVideoOnLine: the player window cannot be opened");
  }
  void PlayLocal(const DownloadRecord& record) override { PlayLocalVideo(record); }
};

// Ties the download windows to the main window while it exists: they post their row
// updates to it and show their tips over it.
class DownloadWindowsLink : public MainDlgPart {
 public:
  explicit DownloadWindowsLink(MainDlg& mainDlg) : main_(mainDlg) {}
  ~DownloadWindowsLink() override { Unlink(); }
  void InitWindow() override { SetDownloadMainWindow(main_.GetHWND()); }
  void OnRealClose() override {
    // The handout viewer goes with the main window.
    if (!LookDocDlg::CurrentTitle().empty())
      if (win::HWND viewer = win::FindWindow(kLookDocDlgClassName, LookDocDlg::CurrentTitle()))
        win::SendMessage(viewer, win::WM_CLOSE);
    Unlink();
  }

 private:
  void Unlink() {
    if (GetDownloadMainWindow() == main_.GetHWND()) SetDownloadMainWindow(nullptr);
  }
  MainDlg& main_;
};

}  // namespace

void WireApplication() {
  // Login screen ↔ main window.
  LoginBackDlg::SetMainWindowOpener([] { return OpenMainDlg(); });
  SetReturnToLoginHandler([] {
    ReturnToLoginScreen();
    // The expired-login tip stays readable over the login screen that now covers the
    // closing main window.
    if (win::HWND tip = win::FindWindow(MessageBoxDlg::kClassName, "tip")) BringWindowToFront(tip);
  });

  // The main window's companions and parts (the link first: the download windows
  // report to the main window as soon as they are made).
  // No title shadow for the main window: the login screen's strip is opaque and would
  // cover the main window's title bar with its tabs and buttons.
  SetDownloadVideoDlgFactory(&CreateDownloadVideoWindow);
  SetDownloadDocDlgFactory(&CreateDownloadDocWindow);
  AddMainDlgPart([](MainDlg& mainDlg) { return std::make_unique<DownloadWindowsLink>(mainDlg); });
  SetDownloadWindowsPort(std::make_shared<DownloadWindowsAdapter>());
  AddMainDlgDownloadsPart();
  AddPersonPart();

  // Lessons: playing, and the player's progress reports back into the lists.
  SetLessonPlayback(std::make_shared<PlayerPlayback>());
  SetLessonProgressListener([](const std::string& classId, const std::string& vid, long long learned) {
    UpdateLessonProgress(classId, vid, static_cast<int64_t>(learned));
  });

  // The download windows' needs.
  SetUnfinishedCountUpdater([](int kind) {
    if (gSpMainDlg) gSpMainDlg->UpdateCountDown(kind);
  });
  SetDownloadTipShower([](win::HWND owner, const std::string& text) {
    if (!owner) owner = GetDownloadMainWindow();
    ShowTip(owner, text);
  });
  SetOfflinePlayerOpener([](const OfflinePlayRequest& request) {
    if (!OpenLocalPlayer(request.m3u8Path, request.classId, request.videoId, request.displayName, request.lessonId,
                         request.resumeText))
      LogError("PlayLocalVideo: the offline player cannot be opened");
  });
}

void RequestApplicationClose() {
  if (gSpMainDlg && gSpMainDlg->GetHWND() && win::IsWindow(gSpMainDlg->GetHWND()))
    gSpMainDlg->PostMessage(win::WM_CLOSE);
  else if (gSpLoginBackDlg && gSpLoginBackDlg->GetHWND())
    gSpLoginBackDlg->PostMessage(win::WM_CLOSE);
  else
    win::PostQuitMessage(0);
}

void ReleaseApplicationWindows() {
  LocalMediaPlayerWnd::CloseAll();
  gSpMainDlg.reset();
  // A player closed just before the end (or by CloseAll above) releases its decoder on a
  // thread of its own.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (PlayersBeingReleased() > 0 && std::chrono::steady_clock::now() < end) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (PlayersBeingReleased() > 0) LogError("ReleaseApplicationWindows: a player is still being released");
}

void UnwireApplication() {
  LoginBackDlg::SetMainWindowOpener(nullptr);
  ResetMainDlgHooks();
  SetDownloadWindowsPort(nullptr);
  SetLessonProgressListener(nullptr);
  SetUnfinishedCountUpdater(nullptr);
  SetDownloadTipShower(nullptr);
  SetOfflinePlayerOpener(nullptr);
  SetDownloadMainWindow(nullptr);
}
