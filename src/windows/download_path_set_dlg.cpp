// The download folder dialog: texts by kind, the size line and the folder chooser.
#include "windows/download_path_set_dlg.h"

#include "download/download_record.h"
#include "shell/text.h"
#include "windows/download_folder_picker.h"

// Fills the save-folder dialog from the kind, size and folder given at construction. InitWindow
// looks up the three labels and writes the kind text, the size line and the folder. Notify closes
// with IDOK or IDCANCEL, or lets the user swap the folder through PickDownloadFolder. The folder
// outlives the window, so the caller reads the choice after the modal loop.
DownloadPathSetDlg::DownloadPathSetDlg(int kind, int64_t size, std::string folder)
    : m_kind(kind), m_size(size), m_folder(std::move(folder)) {}

std::string DownloadPathSetDlg::SizeText(int kind, int64_t size) {
  if (kind == DT_DOCUMENT) return std::to_string(size) + "MB";
  if (kind != DT_VIDEO) return {};
  static const char* const kUnits[] = {"TB", "GB", "MB", "KB"};
  int unit = 3;
  int64_t scaled = ScaleByteCount(size, unit);
  // ScaleByteCount moves unit along with the scaled count; an index outside the table falls back
  // to KB, so kUnits is never read out of range.
  if (unit < 0 || unit > 3) unit = 3;
  return std::to_string(scaled) + kUnits[unit];
}

void DownloadPathSetDlg::InitWindow() {
  m_lbDownPathInfo = m_pm.FindControlAs<dui::CLabelUI>("lbDownPathInfo");
  m_lbDownFileSize = m_pm.FindControlAs<dui::CLabelUI>("lbDownFileSize");
  m_lbDownDefPath = m_pm.FindControlAs<dui::CLabelUI>("lbDownDefPath");
  if (m_lbDownPathInfo)
    m_lbDownPathInfo->SetText(m_kind == DT_DOCUMENT ? "把讲义下载到下列目录" : "把课件下载到下列目录");
  if (m_lbDownFileSize) m_lbDownFileSize->SetText("文件大小：" + SizeText(m_kind, m_size));
  // Runs after the lookups above, so the constructor's folder reaches the label as well as the
  // stored copy.
  SetFolder(m_folder);
}

void DownloadPathSetDlg::SetFolder(const std::string& folder) {
  m_folder = folder;
  // Before InitWindow the label is null, so only the stored folder changes and GetFolder still
  // reports it.
  if (!m_lbDownDefPath) return;
  m_lbDownDefPath->SetText(folder);
  m_lbDownDefPath->SetToolTip(folder);
}

void DownloadPathSetDlg::Notify(dui::TNotifyUI& msg) {
  if (msg.sType == dui::kNotifyClick && msg.pSender) {
    const std::string& name = msg.pSender->GetName();
    if (name == "closebtn" || name == "btnCancel") {
      Close(dui::IDCANCEL);
      return;
    }
    if (name == "btnOk") {
      Close(dui::IDOK);
      return;
    }
    if (name == "btnChangeDir") {
      // An empty result means cancel or a refused, over-long folder; the shown folder is then
      // kept.
      std::string folder = PickDownloadFolder(m_hWnd, m_folder);
      if (!folder.empty()) SetFolder(folder);
      return;
    }
  }
  // Other notifications, and clicks on any other control, go to the base window.
  WindowImplBase::Notify(msg);
}
