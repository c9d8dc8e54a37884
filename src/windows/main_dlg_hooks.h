// The seams of the main window: what other parts of the program plug into it at
// start-up. Each hook is optional; without it the main window does without that
// piece and logs where it would have used it. Used on the UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/course_records.h"
#include "download/download_record.h"
#include "dui/control.h"
#include "dui/notify.h"
#include "win/types.h"

class MainDlg;

// Back to the login screen (expired login, logout): shows the login background
// window and the login windows. Called after the main window posted its own close.
void SetReturnToLoginHandler(std::function<void()> handler);
void ReturnToLogin();

// Plays lessons for the lesson lists: online through a new player window, or a
// downloaded copy through the download window's local player.
class LessonPlayback {
 public:
  virtual ~LessonPlayback() = default;
  virtual void PlayOnline(const std::string& classId, const LessonInfo& lesson) = 0;
  virtual void PlayLocal(const DownloadRecord& record) = 0;
};
void SetLessonPlayback(std::shared_ptr<LessonPlayback> playback);
LessonPlayback* GetLessonPlayback();

// Creates a companion window of the main window (owner = the main window's handle)
// and returns its handle, or null. The title shadow is shown; the two download
// windows are created hidden. The main window closes them when it closes for real.
using CompanionFactory = std::function<win::HWND(win::HWND mainWindow)>;
void SetTitleShadowFactory(CompanionFactory factory);
void SetDownloadDocDlgFactory(CompanionFactory factory);
void SetDownloadVideoDlgFactory(CompanionFactory factory);
win::HWND CreateCompanion(const CompanionFactory& factory, win::HWND mainWindow);
const CompanionFactory& TitleShadowFactory();
const CompanionFactory& DownloadDocDlgFactory();
const CompanionFactory& DownloadVideoDlgFactory();

// A piece of the main window built elsewhere (handout lists and download actions,
// download settings, personal information). Parts are made when a main window is
// constructed, in registration order, and live as long as it. Every call happens on
// the main window's thread; a part looks its controls up in InitWindow.
class MainDlgPart {
 public:
  virtual ~MainDlgPart() = default;
  // While the skin is built: the part's own control classes ("MoveMyInfoButton",
  // "HeadIcon"), or null.
  virtual std::unique_ptr<dui::CControlUI> CreateControl(const std::string& /*className*/) { return nullptr; }
  // After the main window found its own controls.
  virtual void InitWindow() {}
  // Start-up step of the download counters and settings.
  virtual void UpdateCountDownVideo() {}
  virtual void UpdateCountDownDoc() {}
  virtual void LoadDownSetConfig() {}
  // A class was selected and its lessons loaded: its handouts and the end of any
  // selection mode (LoadHandouts, CancelVideoSelect, CancelDocSelect).
  virtual void OnClassSelected(const std::string& /*classId*/) {}
  // The lesson tab was chosen ("selectchanged" of "optVideoList").
  virtual void OnVideoTab() {}
  // The handout tab was chosen ("selectchanged" of "optJiangYiList").
  virtual void OnHandoutTab() {}
  // Notifications and messages the main window does not handle itself; true when used.
  virtual bool Notify(dui::TNotifyUI& /*msg*/) { return false; }
  virtual bool HandleMessage(win::UINT /*uMsg*/, win::WPARAM /*wParam*/, win::LPARAM /*lParam*/,
                             win::LRESULT& /*result*/) {
    return false;
  }
  // The real close, before the shared stores are emptied: close the part's windows.
  virtual void OnRealClose() {}
};
using MainDlgPartFactory = std::function<std::unique_ptr<MainDlgPart>(MainDlg& mainDlg)>;
void AddMainDlgPart(MainDlgPartFactory factory);
std::vector<std::unique_ptr<MainDlgPart>> MakeMainDlgParts(MainDlg& mainDlg);
// Drops every registered hook (tests).
void ResetMainDlgHooks();
