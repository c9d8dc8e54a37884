// PersonPart: the personal-information piece of the main window. It makes the
// title-bar avatar (with its popup) and the panel's avatar, runs the panel (avatar
// upload, nickname save), handles the avatar messages and logs out.
// Used on the main window's thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "api/user_info.h"
#include "download/download_record.h"
#include "dui/edit.h"
#include "dui/label.h"
#include "windows/head_ui.h"
#include "windows/main_dlg_hooks.h"
#include "windows/my_info_dlg.h"

class MoveMyInfoButton;

// Chooses a picture for the avatar: (owner, start folder) -> path or empty.
using PicturePicker = std::function<std::string(win::HWND owner, const std::string& initialFolder)>;

// Registers PersonPart as a part of every main window made from now on. Without a
// picker the system's picture dialog (ChoosePicture) is used.
void AddPersonPart(PicturePicker picker = nullptr);

class PersonPart : public MainDlgPart, public MyInfoHost {
 public:
  PersonPart(MainDlg& mainDlg, PicturePicker picker);
  ~PersonPart() override;

  // MainDlgPart
  std::unique_ptr<dui::CControlUI> CreateControl(const std::string& className) override;
  void InitWindow() override;
  bool Notify(dui::TNotifyUI& msg) override;
  bool HandleMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, win::LRESULT& result) override;
  void OnRealClose() override;

  // MyInfoHost
  void Logout() override;
  void ShowPersonInfoPanel(const UserInfo& user) override;
  void ShowDownSetPanel() override;

  // "btnSavePersonInfo": the nickname to the school; on its answer the popup, the
  // title-bar avatar and leaving the panel.
  void SavePersonInfo();

  MoveMyInfoButton* TitleAvatar() const { return m_titleAvatar; }
  CHeadUI* PanelAvatar() const { return m_headIcon; }
  // The picture most recently chosen or cached ("" for none).
  const std::string& AvatarPath() const { return m_avatarPath; }
  bool UploadPending() const { return m_uploadSeq != m_uploadDone; }
  bool SavePending() const { return m_savePending; }

 private:
  struct UploadResult;
  struct SaveResult;

  void OnHeadIconClick();
  void OnUploadResult(const UploadResult& r);
  void OnSaveResult(const SaveResult& r);
  void OnAvatarDownloaded(win::WPARAM result, const DownloadRecord& record);
  void SetTitleAvatar(const std::string& path);
  void LeavePanel();
  void SetTip(const std::string& text, bool error);
  static std::string DefaultAvatar();

  MainDlg& m_main;
  PicturePicker m_picker;
  MoveMyInfoButton* m_titleAvatar = nullptr;  // owned by the skin
  CHeadUI* m_headIcon = nullptr;              // owned by the skin
  dui::CEditUI* m_edNickName = nullptr;
  dui::CEditUI* m_edAccount = nullptr;
  dui::CLabelUI* m_lbTip = nullptr;
  dui::CControlUI* m_wPersonLeft = nullptr;
  dui::CButtonUI* m_btnSave = nullptr;

  std::string m_avatarPath;
  std::string m_nickName;  // the edited nickname
  UserInfo m_user;         // the record the panel shows, with the saved nickname
  unsigned m_uploadSeq = 0;
  unsigned m_uploadDone = 0;
  std::string m_avatarBeforeUpload;
  bool m_savePending = false;
};
