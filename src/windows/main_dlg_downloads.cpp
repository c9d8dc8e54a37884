#include "windows/main_dlg_downloads.h"

#include "browser/cef_control_base.h"
#include "dui/label.h"
#include "dui/tree_view.h"
#include "shell/log.h"
#include "windows/lesson_cache.h"
#include "windows/main_dlg.h"

namespace {

// Stands in while no download windows are registered: every start is logged and
// nothing is registered as running.
class NoDownloadWindows : public DownloadWindowsPort {
 public:
  // Null handles and zero unfinished counts report no windows and nothing pending, while every
  // start or pause only writes an error to the log.
  win::HWND VideoWindow() override { return nullptr; }
  win::HWND DocWindow() override { return nullptr; }
  void AddVideoItem(const DownloadRecord& record) override { Missing("AddVideoItem " + record.itemId); }
  AlivcDownloadItemWidget* CreateVideoDownloader(const DownloadRecord& record) override {
    Missing("CreateVideoDownloader " + record.itemId);
    return nullptr;
  }
  void StartVideoItem(const std::string&, const std::string& videoId) override { Missing("StartVideoItem " + videoId); }
  void PauseVideoItem(const std::string&, const std::string& videoId) override { Missing("PauseVideoItem " + videoId); }
  void DeleteVideoDownloader(AlivcDownloadItemWidget*) override {}
  int UnfinishedVideoCount() override { return 0; }
  void AddDocItem(const DownloadRecord& record) override { Missing("AddDocItem " + record.itemId); }
  void ResumeDocItem(const std::string&, const std::string& id) override { Missing("ResumeDocItem " + id); }
  void PauseDocItem(const std::string&, const std::string& id) override { Missing("PauseDocItem " + id); }
  int UnfinishedDocCount() override { return 0; }
  void ViewHandoutFile(const std::string& path) override { Missing("ViewHandoutFile " + path); }

 private:
  static void Missing(const std::string& what) { LogError("MainDlg downloads: no download windows for " + what); }
};

// A function-local static exists on first use whatever the static initialisation order, and starts
// empty until SetDownloadWindowsPort fills it.
std::shared_ptr<DownloadWindowsPort>& RegisteredPort() {
  static std::shared_ptr<DownloadWindowsPort> port;
  return port;
}

}  // namespace

void SetDownloadWindowsPort(std::shared_ptr<DownloadWindowsPort> port) { RegisteredPort() = std::move(port); }

// The port is read each time a main window is made, not when the factory is registered, so a port
// set later still reaches windows built after it. An empty registration is replaced by
// NoDownloadWindows, so parts made here never hold a null port.
void AddMainDlgDownloadsPart() {
  AddMainDlgPart([](MainDlg& mainDlg) -> std::unique_ptr<MainDlgPart> {
    std::shared_ptr<DownloadWindowsPort> port = RegisteredPort();
    if (!port) port = std::make_shared<NoDownloadWindows>();
    return std::make_unique<MainDlgDownloads>(mainDlg, std::move(port));
  });
}

MainDlgDownloads::MainDlgDownloads(MainDlg& mainDlg, std::shared_ptr<DownloadWindowsPort> windows)
    : main_(mainDlg), windows_(std::move(windows)) {}

MainDlgDownloads::~MainDlgDownloads() = default;

// Runs after the skin is built because it looks up "vlMainJyList" and "vlMain" in the main
// window's paint manager. The order matters: the actions take references to *handouts_ and
// settings_, so the handout lists must exist before them.
void MainDlgDownloads::InitWindow() {
  dui::CPaintManagerUI& pm = main_.GetPaintManager();
  handouts_ = std::make_unique<HandoutLists>(pm, pm.FindControlAs<dui::CContainerUI>("vlMainJyList"), &main_);
  panel_ = std::make_unique<DownSetPanel>(pm, settings_, this);
  actions_ = std::make_unique<DownloadActions>(pm, *this, *this, *windows_, settings_, *handouts_);
  settings_.SetDialogPlacement(main_.GetHWND(), pm.FindControlAs<dui::CControlUI>("vlMain"));
}

void MainDlgDownloads::UpdateCountDownVideo() {
  if (actions_) actions_->UpdateCountDownVideo();
}

void MainDlgDownloads::UpdateCountDownDoc() {
  if (actions_) actions_->UpdateCountDownDoc();
}

void MainDlgDownloads::LoadDownSetConfig() {
  if (panel_) panel_->LoadDownSetConfig();
}

void MainDlgDownloads::OnClassSelected(const std::string&) {
  if (actions_) actions_->OnClassSelected();
}

void MainDlgDownloads::OnVideoTab() {
  if (actions_) actions_->OnLessonTabShown();
}

void MainDlgDownloads::OnHandoutTab() {
  if (actions_) actions_->ShowHandoutTab();
}

// The panel sees each notification first; the actions get it only when the panel did not use it.
bool MainDlgDownloads::Notify(dui::TNotifyUI& msg) {
  if (!panel_ || !actions_) return false;
  return panel_->Notify(msg) || actions_->Notify(msg);
}

// The lParam argument is not used; the actions receive the message the main window is dispatching
// now. When they use it, the result is 0.
bool MainDlgDownloads::HandleMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM, win::LRESULT& result) {
  if (!actions_ || !actions_->HandleMessage(uMsg, wParam, main_.GetCurrentMessage())) return false;
  result = 0;
  return true;
}

// The class id comes from the selected node's user data and the name from its "lbTitle" child. The
// method returns false, leaving both outputs untouched, when there is no tree window, no view, no
// selection (GetCurSel below 0) or no item. A node without "lbTitle" still succeeds, with an empty
// name.
bool MainDlgDownloads::GetSelectedClass(std::string& classId, std::string& className) {
  LeftTreeDlg* tree = main_.Companions().Tree();
  dui::CTreeViewUI* view = tree ? tree->GetTreeView() : nullptr;
  if (!view || view->GetCurSel() < 0) return false;
  dui::CControlUI* node = view->GetItemAt(view->GetCurSel());
  if (!node) return false;
  classId = node->GetUserData();
  auto* container = dynamic_cast<dui::CContainerUI*>(node);
  dui::CControlUI* title = container ? container->FindSubControl("lbTitle") : nullptr;
  className = title ? title->GetText() : std::string();
  return true;
}

// Switches both flags so the nodes inside the view stop taking the mouse along with the view.
// Without a tree window this does nothing.
void MainDlgDownloads::SetTreeMouseEnabled(bool enabled) {
  LeftTreeDlg* tree = main_.Companions().Tree();
  dui::CTreeViewUI* view = tree ? tree->GetTreeView() : nullptr;
  if (!view) return;
  view->SetMouseEnabled(enabled);
  view->SetMouseChildEnabled(enabled);
}

dui::CListUI* MainDlgDownloads::FindLessonList(const std::string& classId) {
  return main_.Lessons().FindLessonList(classId);
}

const std::vector<LessonInfo>* MainDlgDownloads::CachedLessons(const std::string& classId) {
  return LessonCache::Get().Lessons(classId);
}

// The qualified call reaches the free HasCourses from main_pages; an unqualified one would call
// this override again.
bool MainDlgDownloads::HasCourses() { return ::HasCourses(); }

void MainDlgDownloads::ShowTreeWindow(bool show) { main_.Companions().ShowTree(show); }

// Hides the embedded browser only when the main window has one.
void MainDlgDownloads::HideBrowser() {
  if (cef::CefControlBase* browser = main_.Browser()) static_cast<dui::CControlUI*>(browser)->SetVisible(false);
}

void MainDlgDownloads::ShowNoLessonView() { main_.ShowNoLessonView(); }

void MainDlgDownloads::ShowQuestionsView() { main_.ShowQuestionsView(); }
