// The handout viewer: a window that shows one downloaded handout in the embedded
// browser (PDF through the system's pdf.js reader page). Found again by its class and
// its title, which follows the shown file. Deletes itself when destroyed.
#pragma once

#include <memory>
#include <string>

#include "dui/button.h"
#include "dui/window_impl_base.h"
#include "win/types.h"

namespace cef {
class CefNativeControl;
}

inline constexpr const char* kLookDocDlgClassName = "lookDocDlgClass";
// Replaces the shown file; the payload is the new path (std::string).
inline constexpr win::UINT WM_LOOKDOC_OPEN_FILE = 1044;
inline constexpr int kLookDocHotKeyId = 1027;

// Used on the UI thread only.
class LookDocDlg : public dui::WindowImplBase {
 public:
  explicit LookDocDlg(std::string path);
  ~LookDocDlg() override;

  const std::string& GetPath() const { return m_path; }
  cef::CefNativeControl* GetBrowserControl() const { return m_browser; }
  // The viewer window that exists, or null.
  static LookDocDlg* Current();

  // The viewer's title for a path: the file name without its extension.
  static std::string TitleOf(const std::string& path);
  // The title of the viewer now open (or last opened); used to find it again.
  static const std::string& CurrentTitle();

 protected:
  std::string GetWindowClassName() const override { return kLookDocDlgClassName; }
  std::string GetSkinFile() override { return "look_doc_dlg.xml"; }
  std::string GetSkinFolder() override { return ""; }
  std::unique_ptr<dui::CControlUI> CreateControl(const std::string& className) override;
  void InitWindow() override;
  void Notify(dui::TNotifyUI& msg) override;
  win::LRESULT HandleMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam) override;
  win::LRESULT OnSysCommand(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) override;
  void OnFinalMessage(win::HWND hWnd) override;

 private:
  void LoadDocument();
  void SetTitle();

  std::string m_path;
  cef::CefNativeControl* m_browser = nullptr;
  dui::CButtonUI* m_btnClose = nullptr;
  dui::CButtonUI* m_btnMin = nullptr;
  dui::CButtonUI* m_btnMax = nullptr;
  dui::CButtonUI* m_btnRestore = nullptr;
  dui::CControlUI* m_lbTitle = nullptr;  // the title bar's copy of the window title
};

// Opens a local handout: an existing viewer is raised and shown the new file, else a
// new viewer (no owner, 800 × 600, centred) is created. UI thread.
void OpenHandoutViewer(const std::string& path);
