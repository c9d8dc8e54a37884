// The main window's download part: the download settings record and panel, the
// handout lists and the download actions of the course page, attached to MainDlg as
// a MainDlgPart. The download windows come in through a DownloadWindowsPort
// registered at start-up. Used on the UI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "windows/down_set_panel.h"
#include "windows/download_action_ports.h"
#include "windows/download_actions.h"
#include "windows/download_settings.h"
#include "windows/handout_lists.h"
#include "windows/main_dlg_hooks.h"

// The download windows the actions drive; without one, starts are logged and skipped.
void SetDownloadWindowsPort(std::shared_ptr<DownloadWindowsPort> port);
// Registers MainDlgDownloads as a part of every main window made from now on.
void AddMainDlgDownloadsPart();

class MainDlgDownloads : public MainDlgPart,
                         public DownloadActionsHost,
                         public LessonListsPort,
                         public DownSetPanelHost {
 public:
  MainDlgDownloads(MainDlg& mainDlg, std::shared_ptr<DownloadWindowsPort> windows);
  ~MainDlgDownloads() override;

  void InitWindow() override;
  void UpdateCountDownVideo() override;
  void UpdateCountDownDoc() override;
  void LoadDownSetConfig() override;
  void OnClassSelected(const std::string& classId) override;
  void OnVideoTab() override;
  void OnHandoutTab() override;
  bool Notify(dui::TNotifyUI& msg) override;
  bool HandleMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, win::LRESULT& result) override;

  DownloadActions* Actions() const { return actions_.get(); }
  DownloadSettings& Settings() { return settings_; }
  // The personal popup's "btnDownSet".
  void ShowDownSetPanel() {
    if (panel_) panel_->ShowDownSetPanel();
  }

 private:
  // DownloadActionsHost
  bool GetSelectedClass(std::string& classId, std::string& className) override;
  void SetTreeMouseEnabled(bool enabled) override;
  // LessonListsPort
  dui::CListUI* FindLessonList(const std::string& classId) override;
  const std::vector<LessonInfo>* CachedLessons(const std::string& classId) override;
  // DownSetPanelHost
  bool HasCourses() override;
  void ShowTreeWindow(bool show) override;
  void HideBrowser() override;
  void ShowNoLessonView() override;
  void ShowQuestionsView() override;

  MainDlg& main_;
  std::shared_ptr<DownloadWindowsPort> windows_;
  DownloadSettings settings_;
  std::unique_ptr<HandoutLists> handouts_;
  std::unique_ptr<DownSetPanel> panel_;
  std::unique_ptr<DownloadActions> actions_;
};
