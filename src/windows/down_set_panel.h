// The download-settings panel of the main window ("vlDownSetInfo"): showing it,
// filling its controls from the record, picking the chosen folder and saving.
// It works on controls the main window's skin holds, found by name once.
// Used on the UI thread only.
#pragma once

#include "dui/combo.h"
#include "dui/label.h"
#include "dui/notify.h"
#include "dui/option.h"
#include "dui/paint_manager.h"
#include "windows/download_settings.h"

// What the panel asks of the main window's frame.
class DownSetPanelHost {
 public:
  virtual ~DownSetPanelHost() = default;
  virtual bool HasCourses() = 0;
  // The course-tree window beside the main window.
  virtual void ShowTreeWindow(bool show) = 0;
  // The question bank's browser window.
  virtual void HideBrowser() = 0;
  virtual void ShowNoLessonView() = 0;
  virtual void ShowQuestionsView() = 0;
};

class DownSetPanel {
 public:
  // pm: the main window's paint manager; settings: the record the main window holds.
  DownSetPanel(dui::CPaintManagerUI& pm, DownloadSettings& settings, DownSetPanelHost* host);

  // ShowDownSetPanel: the panel takes the page, then LoadDownSetConfig.
  void ShowDownSetPanel();
  // LoadDownSetConfig: the stored record into the panel's controls.
  void LoadDownSetConfig();
  // SaveDownSetConfig: the controls into the record and the file, then leaves the panel.
  void SaveDownSetConfig();
  // Handles the panel's notifications; true when msg was the panel's.
  bool Notify(dui::TNotifyUI& msg);

 private:
  void ApplyOptionState();
  void ChangeDir();
  void Show(dui::CControlUI* control, bool visible);

  dui::CPaintManagerUI& m_pm;
  DownloadSettings& m_settings;
  DownSetPanelHost* m_host;

  dui::COptionUI* m_optPrevDownDir = nullptr;
  dui::CLabelUI* m_lbPreDownDir = nullptr;
  dui::COptionUI* m_optSelectDownDir = nullptr;
  dui::CLabelUI* m_lbSpecifyDownDir = nullptr;
  dui::CControlUI* m_btnChangeDir = nullptr;
  dui::CComboUI* m_cbDownAsk = nullptr;
  // The frame's controls the panel shows and hides.
  dui::CControlUI* m_wLeft = nullptr;
  dui::CControlUI* m_wDownSetLeft = nullptr;  // spacer under the course tree window
  dui::CControlUI* m_btnDownSet = nullptr;
  dui::CControlUI* m_hLayLesson = nullptr;
  dui::CControlUI* m_vLayNoLesson = nullptr;
  dui::CControlUI* m_vlQuestions = nullptr;
  dui::CControlUI* m_vlPersonInfo = nullptr;
  dui::CControlUI* m_vlMain = nullptr;
  dui::CControlUI* m_vlDownSetInfo = nullptr;
  dui::COptionUI* m_optMyCourse = nullptr;
  dui::COptionUI* m_optMyQuestions = nullptr;
};
