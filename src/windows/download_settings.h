// The logged-in account's download settings as the main window holds them, and the
// one decision point every download start asks for its target folder.
// Used on the UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "dui/control.h"
#include "win/types.h"
#include "windows/down_set_config.h"

class DownloadSettings {
 public:
  // Runs the folder dialog for (kind, size) with folder as its proposal; returns the
  // dialog's result (1 OK) and, on OK, the dialog's folder in folder.
  using Asker = std::function<int(int kind, int64_t size, std::string& folder)>;

  // Defaults for the logged-in account (its download folder, created when missing).
  DownloadSettings();
  explicit DownloadSettings(DownSetConfig defaults, std::string file = DownSetConfigPath());

  DownSetConfig& Config() { return m_config; }
  const DownSetConfig& Config() const { return m_config; }
  const std::string& File() const { return m_file; }

  // Reads the account's stored record; without a valid one the record keeps its
  // values (false). Then each folder is created when missing (one level).
  bool Load();
  // Writes the record into the account's section; false when the file could not be written.
  bool Save();
  // A download start registered something into folder: it becomes prevDownDir and is
  // stored. Nothing else changes.
  void SaveLastDownloadDir(const std::string& folder);

  // The folder for a download of kind (DT_VIDEO: size in bytes; DT_DOCUMENT: size in
  // megabytes). With downAck ≠ 0 the stored choice is used without asking (folder is
  // left as passed when neither option is set); otherwise the folder dialog asks,
  // centred on the area control of the owner window. False when the user cancelled.
  bool ChooseDownloadDir(int kind, int64_t size, std::string& folder);

  // Where the folder dialog goes: owned by owner, centred on area ("vlMain").
  void SetDialogPlacement(win::HWND owner, dui::CControlUI* area);
  // Replaces the folder dialog (the default runs DownloadPathSetDlg modally).
  void SetAsker(Asker asker) { m_asker = std::move(asker); }

 private:
  int RunDialog(int kind, int64_t size, std::string& folder);

  DownSetConfig m_config;
  std::string m_file;
  win::HWND m_owner = nullptr;
  dui::CControlUI* m_area = nullptr;
  Asker m_asker;
};
