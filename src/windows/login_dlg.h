// LoginDlg: the login form. Account-and-password or mobile-and-SMS-code login, the
// remembered account and password, automatic login, and the hand-over to LoginWorker.
// Requests run on threads of their own while the busy animation shows; their replies
// come back as messages, so a form closed meanwhile ignores them.
#pragma once

#include <string>

#include "dui/button.h"
#include "dui/edit.h"
#include "dui/label.h"
#include "dui/option.h"
#include "dui/window_impl_base.h"

// Used on the UI thread only. Owned by LoginBackDlg.
class LoginDlg : public dui::WindowImplBase {
 public:
  static constexpr const char* kClassName = "loginDlgClass";

  // Step by step (tests, and the background window's hand-over).
  void DoLogin();
  void SendSmsCode();
  void RequestVoiceCode();
  void SwitchToAccountMode();
  void SwitchToSmsMode();
  void ShowErrorTip(const std::string& text);
  void ClearErrorTip();
  void ShowBusy(bool busy);
  // The current account text of "usrname".
  std::string GetAccountText() const;
  // A login request is on its way (its reply not handled yet).
  bool IsRequestPending() const { return m_bLoginPending; }
  int SmsCountdown() const { return m_nSmsCountdown; }

 protected:
  std::string GetWindowClassName() const override { return kClassName; }
  std::string GetSkinFile() override { return "login.xml"; }
  std::string GetSkinFolder() override { return ""; }
  void InitWindow() override;
  void Notify(dui::TNotifyUI& msg) override;
  win::LRESULT HandleMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam) override;

 private:
  void ApplyLoginButtonRule();
  void ApplySmsButtonRule();
  bool IsSmsMode() const;
  void OnLoginReply(win::Message& msg);
  void OnSmsCodeReply(win::Message& msg);
  void OnVoiceCodeReply(win::Message& msg);
  void OnTimer(win::UINT_PTR id);

  dui::COptionUI* m_optAccount = nullptr;
  dui::COptionUI* m_optSms = nullptr;
  dui::CControlUI* m_accountLine = nullptr;
  dui::CControlUI* m_smsLine = nullptr;
  dui::CEditUI* m_edUser = nullptr;
  dui::CEditUI* m_edPass = nullptr;
  dui::CControlUI* m_iconPass = nullptr;
  dui::CControlUI* m_spacePass = nullptr;
  dui::CButtonUI* m_btnSms = nullptr;
  dui::COptionUI* m_optSavePass = nullptr;
  dui::COptionUI* m_optAutoLogin = nullptr;
  dui::CButtonUI* m_btnLogin = nullptr;
  dui::CLabelUI* m_lbErrorTip = nullptr;
  dui::CControlUI* m_gif = nullptr;
  dui::CLabelUI* m_voiceText = nullptr;
  dui::CButtonUI* m_voiceLink = nullptr;
  dui::CControlUI* m_voiceSuc = nullptr;

  int m_nSmsCountdown = 60;
  int m_nVoiceCountdown = 3;
  std::string m_sRememberedPass;
  bool m_bLoginPending = false;
  bool m_bSmsPending = false;
  bool m_bVoicePending = false;
};

// Unicode characters in UTF-8 text (an 11-character mobile number).
size_t CountCharacters(const std::string& text);
