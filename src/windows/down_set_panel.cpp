// The download-settings panel: record ↔ controls, the option colours and the folder picker.
#include "windows/down_set_panel.h"

#include "windows/download_folder_picker.h"

namespace {

constexpr dui::Color kInactiveDirColor = 0xFF999999;
constexpr dui::Color kActiveDirColor = 0xFF292929;

}  // namespace

// Each control is looked up by name once; a missing one stays null, and every use below checks for
// null.
DownSetPanel::DownSetPanel(dui::CPaintManagerUI& pm, DownloadSettings& settings, DownSetPanelHost* host)
    : m_pm(pm), m_settings(settings), m_host(host) {
  m_optPrevDownDir = pm.FindControlAs<dui::COptionUI>("optPrevDownDir");
  m_lbPreDownDir = pm.FindControlAs<dui::CLabelUI>("lbPreDownDir");
  m_optSelectDownDir = pm.FindControlAs<dui::COptionUI>("optSelectDownDir");
  m_lbSpecifyDownDir = pm.FindControlAs<dui::CLabelUI>("lbSpecifyDownDir");
  m_btnChangeDir = pm.FindControlAs<dui::CControlUI>("btnChangeDir");
  m_cbDownAsk = pm.FindControlAs<dui::CComboUI>("cbDownAsk");
  m_wLeft = pm.FindControlAs<dui::CControlUI>("wLeft");
  m_wDownSetLeft = pm.FindControlAs<dui::CControlUI>("wDownSetLeft");
  m_btnDownSet = pm.FindControlAs<dui::CControlUI>("btnDownSet");
  m_hLayLesson = pm.FindControlAs<dui::CControlUI>("hLayLesson");
  m_vLayNoLesson = pm.FindControlAs<dui::CControlUI>("vLayNoLesson");
  m_vlQuestions = pm.FindControlAs<dui::CControlUI>("vlQuestions");
  m_vlPersonInfo = pm.FindControlAs<dui::CControlUI>("vlPersonInfo");
  m_vlMain = pm.FindControlAs<dui::CControlUI>("vlMain");
  m_vlDownSetInfo = pm.FindControlAs<dui::CControlUI>("vlDownSetInfo");
  m_optMyCourse = pm.FindControlAs<dui::COptionUI>("optMyCourse");
  m_optMyQuestions = pm.FindControlAs<dui::COptionUI>("optMyQuestions");
}

void DownSetPanel::Show(dui::CControlUI* control, bool visible) {
  if (control) control->SetVisible(visible);
}

void DownSetPanel::ShowDownSetPanel() {
  // Without a host or without courses the left column, the download-set button and the tree window
  // are hidden; the lesson layout and this panel are shown either way.
  bool courses = m_host && m_host->HasCourses();
  Show(m_wLeft, courses);
  Show(m_wDownSetLeft, courses);
  Show(m_btnDownSet, courses);
  if (m_host) {
    m_host->ShowTreeWindow(courses);
    m_host->HideBrowser();
  }
  Show(m_hLayLesson, true);
  Show(m_vLayNoLesson, false);
  Show(m_vlQuestions, false);
  Show(m_vlPersonInfo, false);
  Show(m_vlMain, false);
  Show(m_vlDownSetInfo, true);
  LoadDownSetConfig();
}

void DownSetPanel::LoadDownSetConfig() {
  // The record is loaded through settings before the controls are filled from it.
  m_settings.Load();
  const DownSetConfig& c = m_settings.Config();
  // With notification, so the folder label's colour and the picker button follow.
  if (m_optPrevDownDir) m_optPrevDownDir->Selected(c.prevDown, true);
  if (m_optSelectDownDir) m_optSelectDownDir->Selected(c.specifyDown, true);
  if (m_lbPreDownDir) {
    m_lbPreDownDir->SetText(c.prevDownDir);
    m_lbPreDownDir->SetToolTip(c.prevDownDir);
  }
  if (m_lbSpecifyDownDir) {
    m_lbSpecifyDownDir->SetText(c.specifyDownDir);
    m_lbSpecifyDownDir->SetToolTip(c.specifyDownDir);
  }
  // downAck is used as the combo's row index, and SaveDownSetConfig reads the row index back, so
  // row 0 is the ask-every-time value.
  if (m_cbDownAsk) m_cbDownAsk->SelectItem(c.downAck, false, false);
  // Runs once more after filling, so the folder colour and the button match the options as they
  // are now set.
  ApplyOptionState();
}

void DownSetPanel::SaveDownSetConfig() {
  DownSetConfig& c = m_settings.Config();
  // A field whose control is missing keeps its earlier value in the record.
  if (m_optPrevDownDir) c.prevDown = m_optPrevDownDir->IsSelected();
  if (m_optSelectDownDir) c.specifyDown = m_optSelectDownDir->IsSelected();
  // Folders are taken from the label text, so a folder picked by ChangeDir is stored only when the
  // panel is saved.
  if (m_lbPreDownDir) c.prevDownDir = m_lbPreDownDir->GetText();
  if (m_lbSpecifyDownDir) c.specifyDownDir = m_lbSpecifyDownDir->GetText();
  if (m_cbDownAsk) c.downAck = m_cbDownAsk->GetCurSel();
  m_settings.Save();

  // Leaving the panel: with courses the main view returns; without them the questions view shows
  // only while its option is selected and the course option is not, otherwise the no-lesson view;
  // without a host nothing changes.
  if (m_host && m_host->HasCourses()) {
    Show(m_vlPersonInfo, false);
    Show(m_vlMain, true);
    Show(m_vlDownSetInfo, false);
  } else if (m_host) {
    if (m_optMyQuestions && m_optMyQuestions->IsSelected() && !(m_optMyCourse && m_optMyCourse->IsSelected()))
      m_host->ShowQuestionsView();
    else
      m_host->ShowNoLessonView();
  }
}

void DownSetPanel::ApplyOptionState() {
  // The chosen-folder label gets the active colour, and the change button is enabled, only while
  // optSelectDownDir is selected.
  bool specify = m_optSelectDownDir && m_optSelectDownDir->IsSelected();
  if (m_lbSpecifyDownDir) m_lbSpecifyDownDir->SetTextColor(specify ? kActiveDirColor : kInactiveDirColor);
  if (m_btnChangeDir) m_btnChangeDir->SetEnabled(specify);
}

void DownSetPanel::ChangeDir() {
  std::string folder =
      PickDownloadFolder(m_pm.GetPaintWindow(), m_lbSpecifyDownDir ? m_lbSpecifyDownDir->GetText() : std::string());
  // An empty result from the picker leaves the label unchanged.
  if (folder.empty() || !m_lbSpecifyDownDir) return;
  m_lbSpecifyDownDir->SetText(folder);
  m_lbSpecifyDownDir->SetToolTip(folder);
}

bool DownSetPanel::Notify(dui::TNotifyUI& msg) {
  if (!msg.pSender) return false;
  const std::string& name = msg.pSender->GetName();
  if (msg.sType == dui::kNotifyClick) {
    // The change button must be the panel's own control, matched by pointer as well as by name;
    // the save button is matched by name only.
    if (name == "btnChangeDir" && msg.pSender == m_btnChangeDir) {
      ChangeDir();
      return true;
    }
    if (name == "btnDownSetSave") {
      SaveDownSetConfig();
      return true;
    }
  } else if (msg.sType == dui::kNotifySelectChanged) {
    if (name == "optPrevDownDir" || name == "optSelectDownDir") {
      ApplyOptionState();
      return true;
    }
  }
  // Messages not handled here go on to the caller.
  return false;
}
