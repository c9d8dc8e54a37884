// Loading, storing and using the download settings record of the logged-in account.
#include "windows/download_settings.h"

#include <memory>

#include "shell/folders.h"
#include "shell/log.h"
#include "win/window.h"
#include "windows/download_path_set_dlg.h"

// Delegates to the two-argument constructor with defaults built around GetDownloadDir(); the file
// comes from the DownSetConfigPath() default argument.
DownloadSettings::DownloadSettings() : DownloadSettings(DownSetConfig::Defaults(GetDownloadDir())) {}

DownloadSettings::DownloadSettings(DownSetConfig defaults, std::string file)
    : m_config(std::move(defaults)), m_file(std::move(file)) {}

bool DownloadSettings::Load() {
  auto stored = ReadDownSetConfig(m_file, gLoginAccount);
  // A valid stored record replaces the whole record; without one, m_config keeps what it held
  // before.
  if (stored) m_config = *stored;
  // Creating the folders is best effort: a folder that cannot exist is reported by
  // the download that uses it.
  if (!m_config.prevDownDir.empty()) EnsureFolder(m_config.prevDownDir);
  if (!m_config.specifyDownDir.empty()) EnsureFolder(m_config.specifyDownDir);
  return stored.has_value();
}

bool DownloadSettings::Save() {
  // The whole record is written under gLoginAccount's section; the log line with the file path is
  // the only trace of a failed write.
  if (!WriteDownSetConfig(m_file, gLoginAccount, m_config)) {
    LogError("SaveDownSetConfig write failed: " + m_file);
    return false;
  }
  return true;
}

void DownloadSettings::SaveLastDownloadDir(const std::string& folder) {
  // Empty folders, and folders FitsDownSetFolder rejects, are ignored without touching the record;
  // Save's result is not checked here, so a failed write shows only in the log.
  if (folder.empty() || !FitsDownSetFolder(folder)) return;
  m_config.prevDownDir = folder;
  Save();
}

bool DownloadSettings::ChooseDownloadDir(int kind, int64_t size, std::string& folder) {
  const DownSetConfig& c = m_config;
  // With downAck set, no dialog: prevDown wins over specifyDown, and with neither set folder keeps
  // the caller's value and the result is still true.
  if (c.downAck != 0) {
    if (c.prevDown)
      folder = c.prevDownDir;
    else if (c.specifyDown)
      folder = c.specifyDownDir;
    return true;
  }
  // The proposal follows the same preference, but falls back to an empty string rather than the
  // caller's value, so after a cancel folder holds this proposal.
  folder = c.prevDown ? c.prevDownDir : c.specifyDown ? c.specifyDownDir : std::string();
  std::string chosen = folder;
  // An asker installed by SetAsker replaces RunDialog; only a result of 1 counts as OK.
  int result = m_asker ? m_asker(kind, size, chosen) : RunDialog(kind, size, chosen);
  if (result != 1) return false;
  folder = chosen;
  return true;
}

void DownloadSettings::SetDialogPlacement(win::HWND owner, dui::CControlUI* area) {
  m_owner = owner;
  m_area = area;
}

int DownloadSettings::RunDialog(int kind, int64_t size, std::string& folder) {
  auto dlg = std::make_unique<DownloadPathSetDlg>(kind, size, folder);
  int x = 0, y = 0;
  // Centres on the area in owner client coordinates, then converts to screen: an area spanning
  // 0..800 with kWidth 400 gives x = 200 before ClientToScreen.
  if (m_area && m_owner) {
    const win::RECT& r = m_area->GetPos();
    win::POINT p{r.left + (r.right - r.left - DownloadPathSetDlg::kWidth) / 2,
                 r.top + (r.bottom - r.top - DownloadPathSetDlg::kHeight) / 2};
    win::ClientToScreen(m_owner, &p);
    x = p.x;
    y = p.y;
  }
  if (!dlg->Create(m_owner, DownloadPathSetDlg::kTitle, win::WS_POPUP, 0, x, y, DownloadPathSetDlg::kWidth,
                   DownloadPathSetDlg::kHeight))
    return 0;
  // Without placement the dialog is created at (0, 0) and then centred by the window itself.
  if (!m_area || !m_owner) dlg->CenterWindow();
  int result = static_cast<int>(dlg->ShowModal());
  // The dialog's folder is copied out whatever the result; a failed Create returns 0, which
  // ChooseDownloadDir treats as a cancel.
  folder = dlg->GetFolder();
  return result;
}
