// The modal dialog that asks where a batch of lesson videos or handouts is saved:
// what is downloaded, the batch's size and the proposed folder, which the user may
// change. Used on the UI thread only; the caller owns the object.
#pragma once

#include <cstdint>
#include <string>

#include "dui/button.h"
#include "dui/label.h"
#include "dui/window_impl_base.h"

class DownloadPathSetDlg : public dui::WindowImplBase {
 public:
  static constexpr const char* kClassName = "DownloadPathSetDlgClass";
  static constexpr const char* kTitle = "下载设置";
  static constexpr int kWidth = 623;
  static constexpr int kHeight = 320;

  // kind: DT_VIDEO (size in bytes) or DT_DOCUMENT (size in megabytes).
  DownloadPathSetDlg(int kind, int64_t size, std::string folder);

  // "文件大小：" text of a batch: bytes scaled to TB/GB/MB/KB for videos, megabytes
  // as given for handouts, empty for any other kind.
  static std::string SizeText(int kind, int64_t size);
  // The folder shown in "lbDownDefPath" (kept after the window is gone).
  const std::string& GetFolder() const { return m_folder; }

  void Notify(dui::TNotifyUI& msg) override;

 protected:
  std::string GetWindowClassName() const override { return kClassName; }
  win::WindowType GetWindowType() const override { return win::WindowType::Dialog; }
  std::string GetSkinFile() override { return "download_path_set_dlg.xml"; }
  std::string GetSkinFolder() override { return ""; }
  void InitWindow() override;
  void OnFinalMessage(win::HWND) override {}

 private:
  void SetFolder(const std::string& folder);

  int m_kind;
  int64_t m_size;
  std::string m_folder;
  dui::CLabelUI* m_lbDownPathInfo = nullptr;
  dui::CLabelUI* m_lbDownFileSize = nullptr;
  dui::CLabelUI* m_lbDownDefPath = nullptr;
};
