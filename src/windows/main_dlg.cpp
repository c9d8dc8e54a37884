/*
 * Implements the main window, delegating most feature behaviour to the parts made by
 * MakeMainDlgParts. Control creation, window init, notifications and custom messages are offered
 * to the parts in turn; in Notify and HandleCustomMessage the first part that handles one ends the
 * search. InitWindow builds LessonLists and MainPages over the found controls, creates the
 * companion windows and restores the last class and lesson from the registry. Closing clears the
 * shared caches and the token, and OnFinalMessage then either quits the program or releases
 * gSpMainDlg so that a new login can open another window.
 */
#include "windows/main_dlg.h"

#include "api/course_tree.h"
#include "api/user_token.h"
#include "browser/browser_messages.h"
#include "browser/cef_native_control.h"
#include "download/download_registry.h"
#include "dui/menu_wnd.h"
#include "shell/log.h"
#include "shell/registry.h"
#include "shell/settings.h"
#include "shell/window_front.h"
#include "storage/course_db.h"
#include "win/message.h"
#include "win/window.h"
#include "windows/about_dlg.h"
#include "windows/course_tree_builder.h"
#include "windows/lesson_cache.h"
#include "windows/main_messages.h"
#include "windows/message_box_dlg.h"
#include "windows/window_ids.h"

// Holds the single main window object; OpenMainDlg reuses it while its window exists, and
// OnFinalMessage releases it.
std::unique_ptr<MainDlg> gSpMainDlg;

namespace {
// Width restored on both download buttons by ResetDownloadButtons.
constexpr int kDownloadButtonWidth = 120;
constexpr const char* kDownloadButtonLook =
    "textpadding=\"34,0,0,0\" normalimage=\"file='icon_download.png' dest='0,18,24,42'\" "
    "hotimage=\"file ='icon_download_hot.png' dest='0,18,24,42'\"";

void Show(dui::CControlUI* c, bool show) {
  if (c) c->SetVisible(show);
}
}  // namespace

// The parts are made in the constructor, so CreateControl can ask them while the skin is loading.
MainDlg::MainDlg() { parts_ = MakeMainDlgParts(*this); }

MainDlg::~MainDlg() {
  // Clears the course tree host only while it still points here, so a later window's registration
  // stays.
  if (GetCourseTreeHost() == this) SetCourseTreeHost(nullptr);
}

// Tries the parts first, then the browser control, then the avatar fallbacks, and returns null for
// any other name.
std::unique_ptr<dui::CControlUI> MainDlg::CreateControl(const std::string& className) {
  for (auto& part : parts_)
    if (auto control = part->CreateControl(className)) return control;
  if (auto browser = cef::CreateBrowserControl(className, m_hWnd)) {
    // Non-owning pointer; the control itself goes out with the returned pointer.
    browser_ = dynamic_cast<cef::CefControlBase*>(browser.get());
    return browser;
  }
  // The avatar controls belong to the personal-information part; without it their
  // places keep a plain picture button.
  if (dui::EqualsNoCase(className, "MoveMyInfoButton") || dui::EqualsNoCase(className, "HeadIcon"))
    return std::make_unique<dui::CButtonUI>();
  return nullptr;
}

// A pointer stays null when the skin lacks the name; later code checks it before use.
void MainDlg::FindControls() {
  auto& pm = m_pm;
  closebtn_ = pm.FindControlAs<dui::CButtonUI>("closebtn");
  minbtn_ = pm.FindControlAs<dui::CButtonUI>("minbtn");
  maxbtn_ = pm.FindControlAs<dui::CButtonUI>("maxbtn");
  restorebtn_ = pm.FindControlAs<dui::CButtonUI>("restorebtn");
  optMyCourse_ = pm.FindControlAs<dui::COptionUI>("optMyCourse");
  optMyQuestions_ = pm.FindControlAs<dui::COptionUI>("optMyQuestions");
  optVideoList_ = pm.FindControlAs<dui::COptionUI>("optVideoList");
  optJiangYiList_ = pm.FindControlAs<dui::COptionUI>("optJiangYiList");
  optVideoListLine_ = pm.FindControlAs<dui::CControlUI>("optVideoListLine");
  optJiangYiListLine_ = pm.FindControlAs<dui::CControlUI>("optJiangYiListLine");
  vlMain_ = pm.FindControlAs<dui::CContainerUI>("vlMain");
  hLayLesson_ = pm.FindControlAs<dui::CContainerUI>("hLayLesson");
  vLayNoLesson_ = pm.FindControlAs<dui::CContainerUI>("vLayNoLesson");
  vlQuestions_ = pm.FindControlAs<dui::CContainerUI>("vlQuestions");
  wLeft_ = pm.FindControlAs<dui::CControlUI>("wLeft");
  vlMainVideoList_ = pm.FindControlAs<dui::CContainerUI>("vlMainVideoList");
  vlMainJyList_ = pm.FindControlAs<dui::CContainerUI>("vlMainJyList");
  hLayDownVideo_ = pm.FindControlAs<dui::CContainerUI>("hLayDownVideo");
  hLayDownDoc_ = pm.FindControlAs<dui::CContainerUI>("hLayDownDoc");
  btnDownloadVideo_ = pm.FindControlAs<dui::CButtonUI>("btnDownloadVideo");
  btnDownloadDoc_ = pm.FindControlAs<dui::CButtonUI>("btnDownloadDoc");
  optDownloadAllVideo_ = pm.FindControlAs<dui::COptionUI>("optDownloadAllVideo");
  optDownloadAllDoc_ = pm.FindControlAs<dui::COptionUI>("optDownloadAllDoc");
  btnDownVideoCancel_ = pm.FindControlAs<dui::CButtonUI>("btnDownVideoCancel");
  btnDownDocCancel_ = pm.FindControlAs<dui::CButtonUI>("btnDownDocCancel");
  btnDownloadVideoMgr_ = pm.FindControlAs<dui::CButtonUI>("btnDownloadVideoMgr");
  btnDownloadDocMgr_ = pm.FindControlAs<dui::CButtonUI>("btnDownloadDocMgr");
  lbVideoDownCount_ = pm.FindControlAs<dui::CLabelUI>("lbVideoDownCount");
  lbDocDownCount_ = pm.FindControlAs<dui::CLabelUI>("lbDocDownCount");
  vlDownSetInfo_ = pm.FindControlAs<dui::CContainerUI>("vlDownSetInfo");
  vlPersonInfo_ = pm.FindControlAs<dui::CContainerUI>("vlPersonInfo");
  btnPersonInfo_ = pm.FindControlAs<dui::CButtonUI>("btnPersonInfo");
  btnDownSet_ = pm.FindControlAs<dui::CButtonUI>("btnDownSet");
  btnBugLesson_ = pm.FindControlAs<dui::CButtonUI>("btnBugLesson");
  // Looked up for the parts that give them behaviour; a missing one is logged here.
  for (const char* name : {"cbDownAsk", "btnChangeDir", "lbSpecifyDownDir", "optPrevDownDir", "optSelectDownDir",
                           "btnDownSetSave", "lbPreDownDir", "btnSavePersonInfo"})
    pm.FindControlAs<dui::CControlUI>(name);
}

void MainDlg::InitWindow() {
  // Set first, so OnFinalMessage can tell whether InitWindow ran.
  initialized_ = true;
  FindControls();
  Show(lbVideoDownCount_, false);
  Show(lbDocDownCount_, false);
  lessons_ = std::make_unique<LessonLists>(LessonLists::Context{
      m_hWnd, vlMainVideoList_, optVideoList_, &last_, [this] {
        win::RECT rc{};
        return win::GetWindowRect(m_hWnd, &rc) ? rc.right - rc.left : kWidth;
      }});
  // browser_ was set by CreateControl during skin loading and may still be null.
  pages_ = std::make_unique<MainPages>(
      MainPageControls{optMyCourse_, optMyQuestions_, vlMain_, hLayLesson_, vLayNoLesson_, vlQuestions_, vlPersonInfo_,
                       vlDownSetInfo_, browser_},
      companions_);
  for (auto& part : parts_) part->InitWindow();

  // Ctrl+Shift+Alt with key code 0x4F; HandleMessage opens the browser's developer tools on it.
  hotKey_ = win::RegisterHotKey(m_hWnd, HOTKEY_DEVTOOLS, win::MOD_SHIFT | win::MOD_CONTROL | win::MOD_ALT, 0x4F);
  if (!hotKey_) LogError("MainDlg: the developer tools hot key is taken");
  if (browser_) browser_->LoadURL(GetSettings().webHost + "/Tiku/index/index.html");

  LogNormal("init gSubjectList data");
  // Registered before the companions create the tree window.
  SetCourseTreeHost(this);
  companions_.CreateShadowAndTree(m_hWnd);
  companions_.CreateDownloadWindows(m_hWnd);
  companions_.Place(m_hWnd);
  if (HasCourses()) {
    pages_->ShowLessonArea();
    std::string value;
    // ReadRegValue returns 0 on success; any other result leaves the id empty, so no class is
    // preselected.
    last_.classId = ReadRegValue("lastclassid", value) == 0 ? value : std::string();
    // Cleared so that a failed second read cannot take over the class id.
    value.clear();
    last_.lessonId = ReadRegValue("lastlessonid", value) == 0 ? value : std::string();
    // The builder selects the node of last_.classId, if that class is in the tree.
    BuildCourseTree();
    LogNormal("init gSubjectList data end");
  } else {
    pages_->ShowNoLessonView();
  }

  for (auto& part : parts_) part->UpdateCountDownVideo();
  LogNormal("UpdateCountDownDoc");
  for (auto& part : parts_) part->UpdateCountDownDoc();
  LogNormal("LoadDownSetConfig");

  tray_.Create(m_hWnd, WM_MAINDLG_TRAY);

  if (companions_.Shadow()) win::SetFocus(companions_.Shadow());
  for (auto& part : parts_) part->LoadDownSetConfig();
  LogNormal("InitWindow Complete");
}

void MainDlg::BuildCourseTree() {
  LeftTreeDlg* tree = companions_.Tree();
  // Does nothing while the tree window or its tree view is missing.
  if (!tree || !tree->GetTreeView()) return;
  CourseTreeBuilder builder(tree->GetTreeView(), &tree->GetPaintManager(), tree);
  builder.Build(CourseTree::Get(), last_.classId);
}

std::string MainDlg::TreeSelectedClassId() const {
  LeftTreeDlg* tree = companions_.Tree();
  dui::CTreeViewUI* view = tree ? tree->GetTreeView() : nullptr;
  // A selection below 0 means none; the node's user data holds its class id.
  if (!view || view->GetCurSel() < 0) return {};
  dui::CControlUI* node = view->GetItemAt(view->GetCurSel());
  return node ? node->GetUserData() : std::string();
}

void MainDlg::OnClassSelected(dui::CTreeNodeUI* node) {
  // Once the login has expired, further selections are ignored.
  if (!node || expired_) return;
  if (node->GetUserData().empty()) {
    // Exam and package nodes only open and close: the class stays selected.
    if (dui::CTreeNodeUI* current = selection_.CurrentNode(); current && current != node) current->Select(true);
    return;
  }
  selection_.Select(node);
  // A failed lesson load is treated as an expired login.
  if (!lessons_->LoadLessons(selection_.CurrentClassId())) {
    OnLoginExpired();
    return;
  }
  for (auto& part : parts_) part->OnClassSelected(selection_.CurrentClassId());
  // On the video tab the handout download row is hidden and its select-all cleared, and on the
  // handout tab the same happens to the video row.
  if (optVideoList_ && optVideoList_->IsSelected()) {
    Show(hLayDownDoc_, false);
    if (optDownloadAllDoc_) {
      optDownloadAllDoc_->SetVisible(false);
      optDownloadAllDoc_->Selected(false, false);
    }
    if (btnDownloadDoc_) {
      btnDownloadDoc_->SetVisible(true);
      btnDownloadDoc_->SetEnabled(true);
    }
  } else if (optJiangYiList_ && optJiangYiList_->IsSelected()) {
    Show(hLayDownVideo_, false);
    if (optDownloadAllVideo_) {
      optDownloadAllVideo_->SetVisible(false);
      optDownloadAllVideo_->Selected(false, false);
    }
    if (btnDownloadVideo_) {
      btnDownloadVideo_->SetVisible(true);
      btnDownloadVideo_->SetEnabled(true);
    }
  }
  ResetDownloadButtons();
}

void MainDlg::ResetDownloadButtons() {
  for (dui::CButtonUI* button : {btnDownloadVideo_, btnDownloadDoc_}) {
    if (!button) continue;
    button->SetFixedWidth(kDownloadButtonWidth);
    button->ApplyAttributeList(kDownloadButtonLook);
  }
  Show(btnDownVideoCancel_, false);
  Show(btnDownDocCancel_, false);
}

void MainDlg::OnLoginExpired() {
  if (expired_) return;
  // Set once, so a second failure does nothing.
  expired_ = true;
  LogError("MainDlg: 登陆失效，重新登陆");
  // Not owned by this window, which closes at once: the tip stays its second.
  ShowTipOver(TipAreaOf(m_hWnd), "登陆失效，重新登陆");
  // With this false, OnFinalMessage releases the window instead of quitting the program.
  quitOnFinal_ = false;
  // Posted rather than sent, so the close runs after this handler returns.
  PostMessage(win::WM_CLOSE);
  ReturnToLogin();
}

bool MainDlg::UpdateLessonProgress(const std::string& classId, const std::string& videoId, int64_t learned) {
  // Returns false before InitWindow has made lessons_.
  return lessons_ && lessons_->UpdateLessonProgress(classId, videoId, learned);
}

void MainDlg::UpdateCountDown(int kind) {
  for (auto& part : parts_) {
    // DT_VIDEO updates the video counters; any other kind updates the handout counters.
    if (kind == DT_VIDEO)
      part->UpdateCountDownVideo();
    else
      part->UpdateCountDownDoc();
  }
}

void MainDlg::OnVideoTab() {
  Show(optVideoListLine_, true);
  Show(optJiangYiListLine_, false);
  Show(vlMainVideoList_, true);
  Show(vlMainJyList_, false);
  Show(hLayDownVideo_, true);
  Show(hLayDownDoc_, false);
  for (auto& part : parts_) part->OnVideoTab();
  // Switching back to videos reloads the class selected in the tree, and a failed load ends the
  // login; the handout tab reloads nothing.
  std::string classId = TreeSelectedClassId();
  if (!classId.empty()) {
    selection_.SetCurrentClassId(classId);
    if (!lessons_->LoadLessons(classId)) OnLoginExpired();
  }
}

void MainDlg::OnHandoutTab() {
  Show(optVideoListLine_, false);
  Show(optJiangYiListLine_, true);
  Show(vlMainVideoList_, false);
  Show(vlMainJyList_, true);
  Show(hLayDownVideo_, false);
  Show(hLayDownDoc_, true);
  for (auto& part : parts_) part->OnHandoutTab();
}

void MainDlg::Notify(dui::TNotifyUI& msg) {
  dui::CControlUI* sender = msg.pSender;
  const std::string name = sender ? sender->GetName() : std::string();
  if (msg.sType == dui::kNotifyClick) {
    if (name == "closebtn") {
      // Only hidden: the program stays in the notification area.
      companions_.ShowShadow(false);
      companions_.ShowTree(false);
      ShowWindow(false, false);
      return;
    }
    if (name == "minbtn") {
      SendMessage(win::WM_SYSCOMMAND, win::SC_MINIMIZE);
      return;
    }
    if (name == "maxbtn") {
      SendMessage(win::WM_SYSCOMMAND, win::SC_MAXIMIZE);
      Show(maxbtn_, false);
      Show(restorebtn_, true);
      return;
    }
    if (name == "restorebtn") {
      SendMessage(win::WM_SYSCOMMAND, win::SC_RESTORE);
      Show(restorebtn_, false);
      Show(maxbtn_, true);
      return;
    }
    if (name == "btnBugLesson") {
      if (!win::ShellExecute(m_hWnd, "open", GetSettings().webHost + "/course.html"))
        LogError("MainDlg: the course page cannot be opened");
      return;
    }
    if (name == "btnPersonInfo" || name == "btnDownSet") {
      pages_->ShowCourseBody();
      for (auto& part : parts_) part->Notify(msg);  // the panels may keep state of their own
      return;
    }
    if (name == "btnVideoPlay") {
      lessons_->PlayLesson(sender, TreeSelectedClassId());
      return;
    }
  } else if (msg.sType == dui::kNotifySelectChanged) {
    // A sender that is not an option counts as unselected, so the views below stay unchanged.
    auto* option = dynamic_cast<dui::COptionUI*>(sender);
    const bool selected = option && option->IsSelected();
    if (name == "optMyCourse") {
      if (selected) pages_->ShowCourseView();
      return;
    }
    if (name == "optMyQuestions") {
      if (selected) pages_->ShowQuestionsView();
      return;
    }
    if (name == "optVideoList") {
      if (selected) OnVideoTab();
      return;
    }
    if (name == "optJiangYiList") {
      if (selected) OnHandoutTab();
      return;
    }
  }
  // Each part gets the message in turn until one returns true.
  for (auto& part : parts_)
    if (part->Notify(msg)) return;
  // Title-bar buttons are handled above; nothing else goes to the base, which
  // would close the window on a "closebtn" it does not know is ours.
  if (msg.sType != dui::kNotifyClick) WindowImplBase::Notify(msg);
}

void MainDlg::OnTrayMessage(win::LPARAM mouseMessage) {
  // A left click toggles the window; a right click opens the tray menu, whose choice comes back as
  // WM_MAINDLG_MENU.
  if (mouseMessage == win::WM_LBUTTONUP) {
    if (win::IsWindowVisible(m_hWnd))
      win::ShowWindow(m_hWnd, win::SW_HIDE);
    else
      win::ShowWindow(m_hWnd, win::SW_SHOW);
  } else if (mouseMessage == win::WM_RBUTTONUP) {
    tray_.OpenMenu(&m_pm, WM_MAINDLG_MENU);
  }
}

void MainDlg::OnMenuItem(const std::string& name) {
  if (name == "exit")
    PostMessage(win::WM_CLOSE);
  else if (name == "about")
    MainTray::ShowAbout();
}

win::LRESULT MainDlg::HandleMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam) {
  switch (uMsg) {
    case win::WM_HOTKEY:
      // Returns 1 for every hot key, including ones with another id.
      if (static_cast<int>(wParam) == HOTKEY_DEVTOOLS && browser_) browser_->ShowDevTools();
      return 1;
    case win::WM_MOVING:
      // lParam points to the proposed rectangle; break lets the base class still handle the move.
      if (lParam) companions_.Place(*reinterpret_cast<const win::RECT*>(lParam));
      break;
    case win::WM_SHOWWINDOW:
      if (pages_) pages_->OnMainShown(wParam != 0);
      break;
    default:
      break;
  }
  return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

win::LRESULT MainDlg::HandleCustomMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) {
  // Set first and cleared only at the end, when neither this switch nor any part took the message.
  handled = true;
  switch (uMsg) {
    case WM_MAINDLG_TRAY:
      OnTrayMessage(lParam);
      return 0;
    case WM_MAINDLG_MENU: {
      // Always handled, whatever the item.
      win::Message* msg = GetCurrentMessage();
      if (auto* item = msg ? win::PayloadAs<std::string>(msg->payload) : nullptr) OnMenuItem(*item);
      return 0;
    }
    case cef::WM_MAINDLG_BROWSER_ID:
      browserId_ = static_cast<int>(wParam);
      return 0;
    case WM_MAINDLG_ACTIVATE:
      BringWindowToFront(m_hWnd);
      return 0;
    case WM_MAINDLG_TREE_WIDTH:
      // The course page and the two panels keep a spacer under the tree window.
      for (const char* spacer : {"wLeft", "wPersonLeft", "wDownSetLeft"}) {
        // lParam is the tree width: for example, a 240-wide tree makes every spacer 240 wide.
        if (dui::CControlUI* c = m_pm.FindControl(spacer)) c->SetFixedWidth(static_cast<int>(lParam));
      }
      return 0;
    default:
      break;
  }
  // Download results and counters, avatar messages and bulk downloads belong to the parts.
  for (auto& part : parts_) {
    win::LRESULT result = 0;
    // The first part that takes the message supplies the result.
    if (part->HandleMessage(uMsg, wParam, lParam, result)) return result;
  }
  handled = false;
  return 0;
}

win::LRESULT MainDlg::OnSize(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) {
  // The base class runs first, so Place reads the new size.
  win::LRESULT r = WindowImplBase::OnSize(uMsg, wParam, lParam, handled);
  companions_.Place(m_hWnd);
  return r;
}

win::LRESULT MainDlg::OnSysCommand(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) {
  // The low four bits of the command are masked off; the close goes through WM_CLOSE, so the
  // cleanup in OnClose runs.
  if ((wParam & 0xFFF0) == win::SC_CLOSE) {
    handled = true;
    PostMessage(win::WM_CLOSE);
    return 0;
  }
  return WindowImplBase::OnSysCommand(uMsg, wParam, lParam, handled);
}

win::LRESULT MainDlg::OnClose(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) {
  // Closes the about box along with the main window.
  if (win::HWND about = win::FindWindow(AboutDlg::kClassName, MainTray::kAboutTitle))
    win::SendMessage(about, win::WM_CLOSE);
  for (auto& part : parts_) part->OnRealClose();
  for (win::HWND window : {companions_.DownloadVideoDlg(), companions_.DownloadDocDlg()})
    if (window && win::IsWindow(window)) win::SendMessage(window, win::WM_CLOSE);
  // Shared caches and the token are cleared, so a later login starts empty.
  LessonCache::Get().Clear();
  DownloadRegistry::Get().Clear();
  CourseTree::Get().Clear();
  UserToken.clear();
  return WindowImplBase::OnClose(uMsg, wParam, lParam, handled);
}

win::LRESULT MainDlg::OnDestroy(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) {
  // Removes the tray icon, the hot key, the open menu and the tree host before the companions
  // close.
  tray_.Remove();
  // A later main window (after a new login) registers the same key again.
  if (hotKey_) win::UnregisterHotKey(m_hWnd, HOTKEY_DEVTOOLS);
  // Reset so a later call does not unregister the key again.
  hotKey_ = false;
  dui::CMenuWnd::CloseActiveMenu();
  if (GetCourseTreeHost() == this) SetCourseTreeHost(nullptr);
  selection_.Reset();
  companions_.CloseAll();
  return WindowImplBase::OnDestroy(uMsg, wParam, lParam, handled);
}

void MainDlg::OnFinalMessage(win::HWND hWnd) {
  // The browsers are closed before the base class handles the final message.
  if (browser_) browser_->CloseAllBrowser();
  WindowImplBase::OnFinalMessage(hWnd);
  if (!initialized_) return;  // creation failed: the caller cleans up
  CourseDB::Drop();
  if (quitOnFinal_) {
    win::PostQuitMessage(0);
    return;
  }
  if (gSpMainDlg.get() == this) gSpMainDlg.reset();  // deletes this window object: nothing may follow
}

bool OpenMainDlg() {
  // An existing main window is brought to the front instead of a second one being opened.
  if (gSpMainDlg && gSpMainDlg->GetHWND() && win::IsWindow(gSpMainDlg->GetHWND())) {
    BringWindowToFront(gSpMainDlg->GetHWND());
    return true;
  }
  gSpMainDlg = std::make_unique<MainDlg>();
  MainDlg* dlg = gSpMainDlg.get();
  if (!dlg->Create(nullptr, MainDlg::kTitle, win::WS_OVERLAPPEDWINDOW, 0, 0, 0, MainDlg::kWidth, MainDlg::kHeight)) {
    LogError("OpenMainDlg: the main window cannot be created");
    // On a failed Create the object is released here; OnFinalMessage returns early for it because
    // InitWindow never ran.
    gSpMainDlg.reset();
    return false;
  }
  dlg->CenterWindow();
  dlg->ShowWindow(true, true);
  return true;
}

void UpdateLessonProgress(const std::string& classId, const std::string& videoId, int64_t learnedSeconds) {
  // The shared cache is updated first, so the value is kept even without a main window; an open
  // window then updates its list.
  LessonCache::Get().SetLearned(classId, videoId, learnedSeconds);
  if (gSpMainDlg) gSpMainDlg->UpdateLessonProgress(classId, videoId, learnedSeconds);
}
