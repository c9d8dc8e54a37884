/*
 * Implements the personal-information panel and the popup's host for the main window.
 * AddPersonPart registers a factory. CreateControl then makes the two avatar controls the skin
 * names, InitWindow finds the panel's controls, and Notify and HandleMessage route clicks and
 * posted messages. The avatar upload and the nickname save each run on a detached thread that
 * captures only the main window's handle and posts its result back, so OnUploadResult and
 * OnSaveResult run on the window's thread. m_uploadSeq and m_uploadDone track the newest upload,
 * and m_savePending allows one save at a time.
 */
#include "windows/person_part.h"

#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "api/account_replies.h"
#include "api/api_requests.h"
#include "api/reply_reader.h"
#include "browser/cef_control_base.h"
#include "dui/dialog_builder.h"
#include "dui/option.h"
#include "shell/files.h"
#include "shell/folders.h"
#include "shell/log.h"
#include "shell/pickers.h"
#include "win/message.h"
#include "win/window.h"
#include "windows/avatar_picture.h"
#include "windows/main_dlg.h"
#include "windows/main_dlg_downloads.h"
#include "windows/main_pages.h"
#include "windows/move_my_info_button.h"

// The answers of the upload and the save, posted back from their threads.
struct PersonPart::UploadResult {
  // This is a copy of m_uploadSeq taken when the upload starts; comparing it later drops answers
  // for pictures that have since been replaced.
  unsigned seq = 0;
  std::string path;
  bool ok = false;
  std::string msg;
};

struct PersonPart::SaveResult {
  std::string nickname;
  bool ok = false;
  std::string msg;
};

namespace {

constexpr win::UINT WM_PERSON_UPLOADED = 1086;
constexpr win::UINT WM_PERSON_SAVED = 1087;

// Returns true only for an existing regular file; an empty path is rejected before stat is called.
bool IsFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The envelope's message of a reply (empty when it did not parse).
std::string ReplyMessage(std::string reply) {
  rapidjson::Document doc;
  // ParseInsitu writes into the buffer it parses, which is why the reply is taken by value.
  if (reply.empty() || doc.ParseInsitu(reply.data()).HasParseError() || !doc.IsObject()) return {};
  return ReadEnvelope(doc, 0).msg;
}

void Show(dui::CControlUI* c, bool show) {
  if (c) c->SetVisible(show);
}

}  // namespace

void AddPersonPart(PicturePicker picker) {
  // A null picker falls back to ChoosePicture for every window the factory makes.
  if (!picker) picker = &ChoosePicture;
  AddMainDlgPart([picker](MainDlg& mainDlg) -> std::unique_ptr<MainDlgPart> {
    return std::make_unique<PersonPart>(mainDlg, picker);
  });
}

PersonPart::PersonPart(MainDlg& mainDlg, PicturePicker picker) : m_main(mainDlg), m_picker(std::move(picker)) {}

PersonPart::~PersonPart() = default;

std::string PersonPart::DefaultAvatar() {
  const std::string picture = GetExeFolder() + "htmllocal/header_def.png";
  // Without the program's folder (a bare build), the skin's own default picture.
  return IsFile(picture) ? picture : std::string("avatar_default.png");
}

std::unique_ptr<dui::CControlUI> PersonPart::CreateControl(const std::string& className) {
  // Raw pointers are kept while ownership passes to the caller; class names other than these two
  // get null.
  if (dui::EqualsNoCase(className, "MoveMyInfoButton")) {
    auto button = std::make_unique<MoveMyInfoButton>(m_main.GetHWND(), this);
    m_titleAvatar = button.get();
    return button;
  }
  if (dui::EqualsNoCase(className, "HeadIcon")) {
    auto head = std::make_unique<CHeadUI>();
    m_headIcon = head.get();
    return head;
  }
  return nullptr;
}

void PersonPart::InitWindow() {
  dui::CPaintManagerUI& pm = m_main.GetPaintManager();
  m_edNickName = pm.FindControlAs<dui::CEditUI>("edNickName");
  m_edAccount = pm.FindControlAs<dui::CEditUI>("edAccount");
  m_lbTip = pm.FindControlAs<dui::CLabelUI>("lbPersonInfoTip");
  m_wPersonLeft = pm.FindControlAs<dui::CControlUI>("wPersonLeft");
  m_btnSave = pm.FindControlAs<dui::CButtonUI>("btnSavePersonInfo");
  if (!m_titleAvatar) LogError("PersonPart: the skin has no MoveMyInfoButton");
  if (!m_headIcon) LogError("PersonPart: the skin has no HeadIcon");
  // The panel's ring in the product's light orange; set here because without this
  // part the skin's "HeadIcon" is a plain button that knows no ring attributes.
  if (m_headIcon) {
    m_headIcon->SetPenColor(0xFFFFD2B8);
    m_headIcon->SetPenWidth(2);
  }
}

void PersonPart::OnRealClose() {
  // The popup is closed explicitly when the main window really closes, after checking that its
  // handle still names a live window.
  MyInfoDlg* popup = m_titleAvatar ? m_titleAvatar->GetPopup() : nullptr;
  if (popup && popup->GetHWND() && win::IsWindow(popup->GetHWND())) win::SendMessage(popup->GetHWND(), win::WM_CLOSE);
}

void PersonPart::Logout() {
  LogNormal("MainDlg: logout");
  // This is cleared before the close is posted so that closing the main window does not end the
  // program; PostMessage only queues the close.
  m_main.SetQuitOnFinal(false);
  m_main.PostMessage(win::WM_CLOSE);
  ReturnToLogin();
}

void PersonPart::ShowDownSetPanel() {
  // The first part that is a MainDlgDownloads handles the request, and the loop stops there.
  for (const auto& part : m_main.Parts())
    if (auto* downloads = dynamic_cast<MainDlgDownloads*>(part.get())) {
      downloads->ShowDownSetPanel();
      return;
    }
  LogError("PersonPart: the main window has no download settings panel");
}

void PersonPart::ShowPersonInfoPanel(const UserInfo& user) {
  dui::CPaintManagerUI& pm = m_main.GetPaintManager();
  // With no courses, the left column and the course tree are hidden; the browser is hidden either
  // way.
  const bool courses = HasCourses();
  Show(m_wPersonLeft, courses);
  // The way back stays without courses too: the page tabs do not leave the panel.
  Show(pm.FindControl("btnPersonInfo"), true);
  m_main.Companions().ShowTree(courses);
  if (cef::CefControlBase* browser = m_main.Browser()) static_cast<dui::CControlUI*>(browser)->SetVisible(false);
  Show(pm.FindControl("hLayLesson"), true);
  Show(pm.FindControl("vLayNoLesson"), false);
  Show(pm.FindControl("vlQuestions"), false);
  Show(pm.FindControl("vlPersonInfo"), true);
  Show(pm.FindControl("vlMain"), false);
  Show(pm.FindControl("vlDownSetInfo"), false);

  m_user = user;
  // m_nickName holds the text last submitted through Save, even when that save failed, so it
  // reappears on reopening. The record's nickname is used only while m_nickName is empty.
  if (m_nickName.empty()) m_nickName = user.nickname;
  if (m_edNickName) m_edNickName->SetText(m_nickName);
  if (m_edAccount) m_edAccount->SetText(user.mobile);
  if (m_headIcon) SetHeadImage(m_headIcon, IsFile(m_avatarPath) ? m_avatarPath : DefaultAvatar());
  // An empty mobile marks a record that failed to load; SavePersonInfo refuses to save on the same
  // check.
  SetTip(user.mobile.empty() ? "个人信息未能读取，请检查网络后重新登录" : "", true);
}

bool PersonPart::Notify(dui::TNotifyUI& msg) {
  if (msg.sType != dui::kNotifyClick || !msg.pSender) return false;
  if (msg.pSender == m_headIcon) {
    OnHeadIconClick();
    return true;
  }
  const std::string& name = msg.pSender->GetName();
  if (name == "btnSavePersonInfo") {
    SavePersonInfo();
    return true;
  }
  if (name == "btnPersonInfo") {
    // The main window has shown the course body; without courses the right page follows.
    LeavePanel();
    return true;
  }
  return false;
}

void PersonPart::OnHeadIconClick() {
  const std::string file = m_picker ? m_picker(m_main.GetHWND(), GetAvatarDir()) : std::string();
  if (file.empty()) return;  // cancelled
  const std::string problem = CheckAvatarPicture(file);
  if (!problem.empty()) {
    LogError("ChangeAvatar: " + problem + " " + file);
    SetTip(problem, true);
    return;
  }
  // The picture shows at once; the last confirmed one comes back if the upload fails.
  if (!UploadPending()) m_avatarBeforeUpload = m_avatarPath;
  if (m_headIcon) SetHeadImage(m_headIcon, file);
  m_avatarPath = file;
  // Each pick gets a new number. For example, with picks 1 and 2 both in flight, the answer for 1
  // finds m_uploadSeq == 2 and is ignored. UploadPending stays true until the answer for 2 sets
  // m_uploadDone to 2.
  const unsigned seq = ++m_uploadSeq;
  SetTip("头像上传中…", false);
  const win::HWND main = m_main.GetHWND();
  std::thread([main, seq, file] {
    UploadResult r;
    r.seq = seq;
    r.path = file;
    const std::string reply = ChangeAvatarRequest(file);
    // An empty reply counts as a failure without being passed to the reply parser.
    r.ok = !reply.empty() && replies::ModifyPersonHead(reply);
    r.msg = ReplyMessage(reply);
    win::PostMessage(main, WM_PERSON_UPLOADED, 0, 0, win::MakePayload(std::move(r)));
  }).detach();
}

void PersonPart::OnUploadResult(const UploadResult& r) {
  if (r.seq != m_uploadSeq) return;  // a later picture was chosen meanwhile
  m_uploadDone = r.seq;
  if (r.ok) {
    // Success makes the current picture the fallback for later failed uploads.
    m_avatarBeforeUpload = m_avatarPath;
    SetTip("头像已更新", false);
    return;
  }
  LogError("ChangeAvatar: upload failed " + r.msg);
  m_avatarPath = m_avatarBeforeUpload;
  const std::string shown = IsFile(m_avatarPath) ? m_avatarPath : DefaultAvatar();
  if (m_headIcon) SetHeadImage(m_headIcon, shown);
  // The title-bar avatar is reverted only if it still shows the failed picture, for example after
  // a save copied the panel's picture to it.
  if (m_titleAvatar && m_titleAvatar->GetHeadImage() == r.path) SetHeadImage(m_titleAvatar, shown);
  SetTip(r.msg.empty() ? "头像上传失败，请检查网络后重试" : "头像上传失败：" + r.msg, true);
}

void PersonPart::SavePersonInfo() {
  // Clicks while a save is in flight do nothing; the button also stays disabled until
  // OnSaveResult.
  if (m_savePending) return;
  const std::string nickname = m_edNickName ? m_edNickName->GetText() : std::string();
  // The text is stored before validation, so even a rejected nickname is what the panel shows when
  // reopened.
  m_nickName = nickname;
  if (nickname.empty()) {
    SetTip("昵称不能为空", true);
    return;
  }
  // The update replaces every editable field: without the loaded record the others
  // would be erased at the school.
  if (m_user.mobile.empty()) {
    SetTip("个人信息未能读取，请检查网络后重新登录", true);
    return;
  }
  UserInfo update = m_user;
  update.nickname = nickname;
  m_savePending = true;
  if (m_btnSave) m_btnSave->SetEnabled(false);
  SetTip("", false);
  const win::HWND main = m_main.GetHWND();
  std::thread([main, update] {
    SaveResult r;
    r.nickname = update.nickname;
    const std::string reply = UpdateInfoRequest(update);
    // Its return value is not used; success is decided below by envelope code 200.
    replies::UpPersonInfo(reply);
    r.msg = ReplyMessage(reply);
    // A copy is parsed because ParseInsitu overwrites its buffer; ReplyMessage above already took
    // its own copy.
    std::string copy = reply;
    rapidjson::Document doc;
    r.ok = !copy.empty() && !doc.ParseInsitu(copy.data()).HasParseError() && doc.IsObject() &&
           ReadEnvelope(doc, 0).code == 200;
    win::PostMessage(main, WM_PERSON_SAVED, 0, 0, win::MakePayload(std::move(r)));
  }).detach();
}

void PersonPart::OnSaveResult(const SaveResult& r) {
  m_savePending = false;
  if (m_btnSave) m_btnSave->SetEnabled(true);
  if (!r.ok) {
    SetTip(r.msg.empty() ? "保存失败，请检查网络后重试" : "保存失败：" + r.msg, true);
    return;
  }
  m_user.nickname = r.nickname;
  if (MyInfoDlg* popup = m_titleAvatar ? m_titleAvatar->GetPopup() : nullptr) popup->SetNickName(r.nickname);
  // The title-bar avatar takes whatever the panel shows, including a picture whose upload is still
  // pending. SetTitleAvatar uses the default when that is not a file.
  const std::string panelPicture = m_headIcon ? m_headIcon->GetHeadImage() : std::string();
  SetTitleAvatar(panelPicture);
  LeavePanel();
}

void PersonPart::LeavePanel() {
  dui::CPaintManagerUI& pm = m_main.GetPaintManager();
  SetTip("", false);
  Show(pm.FindControl("vlPersonInfo"), false);
  Show(pm.FindControl("vlMain"), true);
  Show(pm.FindControl("vlDownSetInfo"), false);
  // With courses, nothing more is done. Without them, the questions view is shown only when the
  // questions option is selected and the course option is not; otherwise the no-lesson view is
  // shown.
  if (HasCourses()) return;
  auto* course = pm.FindControlAs<dui::COptionUI>("optMyCourse");
  auto* questions = pm.FindControlAs<dui::COptionUI>("optMyQuestions");
  if (course && !course->IsSelected() && questions && questions->IsSelected())
    m_main.ShowQuestionsView();
  else
    m_main.ShowNoLessonView();
}

void PersonPart::SetTitleAvatar(const std::string& path) {
  if (m_titleAvatar) SetHeadImage(m_titleAvatar, IsFile(path) ? path : DefaultAvatar());
}

void PersonPart::SetTip(const std::string& text, bool error) {
  if (!m_lbTip) return;
  m_lbTip->SetTextColor(error ? 0xFFF04B4B : 0xFF3BA55C);
  m_lbTip->SetText(text);
  m_lbTip->SetToolTip(text);
}

void PersonPart::OnAvatarDownloaded(win::WPARAM result, const DownloadRecord& record) {
  if (record.folder.empty()) return;
  if (result != 0) {
    // A cut download would pass for the cached picture on the next start.
    unlink(record.folder.c_str());
    return;
  }
  // The path is posted rather than applied here, so it takes the same WM_MAINDLG_AVATAR route as
  // the popup's cached picture.
  DeleteFolderFiles(GetAvatarDir(), record.folder);
  m_main.PostMessage(WM_MAINDLG_AVATAR, 0, 0, win::MakePayload(record.folder));
}

bool PersonPart::HandleMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM, win::LRESULT& result) {
  win::Message* msg = m_main.GetCurrentMessage();
  switch (uMsg) {
    case WM_DOWNLOAD_RESULT: {
      const DownloadRecord* record = msg ? win::PayloadAs<DownloadRecord>(msg->payload) : nullptr;
      // Returning false leaves download results of other kinds unhandled by this part.
      if (!record || record->kind != DT_AVATAR) return false;
      OnAvatarDownloaded(wParam, *record);
      break;
    }
    case WM_MAINDLG_AVATAR: {
      const std::string* path = msg ? win::PayloadAs<std::string>(msg->payload) : nullptr;
      // A missing payload clears m_avatarPath, and the title avatar then shows the default
      // picture.
      m_avatarPath = path ? *path : std::string();
      SetTitleAvatar(m_avatarPath);
      break;
    }
    case WM_MAINDLG_AVATAR_DEFAULT:
      SetTitleAvatar({});
      break;
    case WM_PERSON_UPLOADED:
      if (const UploadResult* r = msg ? win::PayloadAs<UploadResult>(msg->payload) : nullptr) OnUploadResult(*r);
      break;
    case WM_PERSON_SAVED:
      if (const SaveResult* r = msg ? win::PayloadAs<SaveResult>(msg->payload) : nullptr) OnSaveResult(*r);
      break;
    default:
      return false;
  }
  // Every handled case ends here with result 0; the default case returns false and leaves result
  // untouched.
  result = 0;
  return true;
}
