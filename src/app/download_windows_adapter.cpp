#include "app/download_windows_adapter.h"

#include "download/download_registry.h"
#include "shell/log.h"
#include "windows/download_doc_dlg.h"
#include "windows/download_video_dlg.h"
#include "windows/look_doc_dlg.h"

namespace {

// The window objects live from their creation by the main window to their final
// message; these pointers follow them so the adapter never reaches a deleted window.
DownloadVideoDlg* gVideoDlg = nullptr;
DownloadDocDlg* gDocDlg = nullptr;

template <class Base>
class OwnedDownloadDlg : public Base {
 public:
  explicit OwnedDownloadDlg(Base** current) : current_(current) { *current_ = this; }

 protected:
  void OnFinalMessage(win::HWND hWnd) override {
    Base::OnFinalMessage(hWnd);
    if (*current_ == this) *current_ = nullptr;
    delete this;
  }

 private:
  Base** current_;
};

template <class Base>
win::HWND CreateHidden(win::HWND mainWindow, Base** current) {
  auto* dlg = new OwnedDownloadDlg<Base>(current);
  if (!dlg->Create(mainWindow, "岚禾网校", win::WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, 0)) {
    // A window that failed while being created has run its final message and is gone.
    LogError(std::string(Base::kTraits.logName) + " cannot be created");
    return nullptr;
  }
  dlg->SetNormalMode(true);
  return dlg->GetHWND();
}

win::HWND HandleOf(dui::WindowImplBase* dlg) { return dlg ? dlg->GetHWND() : nullptr; }

}  // namespace

win::HWND CreateDownloadVideoWindow(win::HWND mainWindow) { return CreateHidden<DownloadVideoDlg>(mainWindow, &gVideoDlg); }
win::HWND CreateDownloadDocWindow(win::HWND mainWindow) { return CreateHidden<DownloadDocDlg>(mainWindow, &gDocDlg); }
DownloadVideoDlg* CurrentDownloadVideoDlg() { return gVideoDlg; }
DownloadDocDlg* CurrentDownloadDocDlg() { return gDocDlg; }

win::HWND DownloadWindowsAdapter::VideoWindow() { return HandleOf(gVideoDlg); }
win::HWND DownloadWindowsAdapter::DocWindow() { return HandleOf(gDocDlg); }

void DownloadWindowsAdapter::AddVideoItem(const DownloadRecord& record) {
  if (gVideoDlg) gVideoDlg->AddItem(record);
}

AlivcDownloadItemWidget* DownloadWindowsAdapter::CreateVideoDownloader(const DownloadRecord& record) {
  if (!gVideoDlg) return nullptr;
  // The window makes the downloader, owns it and registers the record with it.
  gVideoDlg->StartNewDownload(record);
  DownloadRecord registered;
  if (!DownloadRegistry::Get().FindRecord(record.classId, record.itemId, registered, DT_VIDEO)) return nullptr;
  return registered.downloader;
}

void DownloadWindowsAdapter::StartVideoItem(const std::string& classId, const std::string& videoId) {
  if (gVideoDlg) gVideoDlg->StartItem(classId, videoId);
}

void DownloadWindowsAdapter::PauseVideoItem(const std::string& classId, const std::string& videoId) {
  if (gVideoDlg) gVideoDlg->PauseItem(classId, videoId);
}

void DownloadWindowsAdapter::DeleteVideoDownloader(AlivcDownloadItemWidget*) {
  // The video window owns its downloaders and releases them with their item or with
  // itself; a record left without one gets a new downloader when it is started again.
}

int DownloadWindowsAdapter::UnfinishedVideoCount() { return gVideoDlg ? gVideoDlg->CountUnfinished() : 0; }

void DownloadWindowsAdapter::AddDocItem(const DownloadRecord& record) {
  // The actions queue the handout's job themselves; the window learns of it from its
  // first progress message.
  if (gDocDlg) gDocDlg->AddItem(record);
}

void DownloadWindowsAdapter::ResumeDocItem(const std::string& classId, const std::string& handoutId) {
  if (gDocDlg) gDocDlg->StartItem(classId, handoutId);
}

void DownloadWindowsAdapter::PauseDocItem(const std::string& classId, const std::string& handoutId) {
  if (gDocDlg) gDocDlg->PauseItem(classId, handoutId);
}

int DownloadWindowsAdapter::UnfinishedDocCount() { return gDocDlg ? gDocDlg->CountUnfinished() : 0; }

void DownloadWindowsAdapter::ViewHandoutFile(const std::string& path) { OpenHandoutViewer(path); }
