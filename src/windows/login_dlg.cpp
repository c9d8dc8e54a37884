/*
 * Drives the login form in two modes, account-and-password and mobile-and-SMS-code. InitWindow
 * finds the controls, fills in a remembered account and may start an automatic login. Notify sends
 * option switches, clicks and text edits to the mode switches, the button rules and the three
 * requests. DoLogin, SendSmsCode and RequestVoiceCode each set a pending flag and run their
 * network call on a detached thread through RunRequest; the reply comes back as a posted message
 * that HandleMessage routes to the matching On...Reply, which clears the flag. Timers drive the
 * SMS resend countdown, the voice-code tip and the error tip.
 */
#include "windows/login_dlg.h"

#include <thread>

#include "api/account_replies.h"
#include "shell/folders.h"
#include "shell/log.h"
#include "shell/registry.h"
#include "storage/course_db.h"
#include "storage/user_db.h"
#include "win/message.h"
#include "win/window.h"
#include "windows/login_ids.h"
#include "windows/login_worker.h"

namespace {

// Looks that Enable applies to buttons: the first for an enabled button, the second the same
// colour with a lower alpha for a disabled one.
constexpr const char* kOrange = "bkcolor=\"#FFFF854D\"";
constexpr const char* kOrangeFaded = "bkcolor=\"#66FF854D\"";
// The exact text the login parsers return on success; OnLoginReply shows any other text as an
// error.
constexpr const char* kLoginOk = "登录成功";

// What a request thread hands back to the form.
struct LoginReply {
  std::string msg;
  std::string account;
  std::string password;  // kept in memory only, for the saved-accounts database
  // The mode the request ran in, so that OnLoginReply saves or forgets the account only after a
  // password login.
  bool sms = false;
};
// Reply of the SMS and voice code requests: only the voice request sets ok, while the SMS reply is
// judged by the text of msg.
struct CodeReply {
  bool ok = false;
  std::string msg;
};

// Runs work on a thread of its own and posts its result to the form. A form that is
// gone by then drops the message with its payload.
template <class Result>
void RunRequest(win::HWND form, win::UINT message, std::function<Result()> work) {
  // The thread captures the handle and message id by value and takes over work, so it reads no
  // control; the result of work() becomes the message payload.
  std::thread([form, message, work = std::move(work)] {
    win::PostMessage(form, message, 0, 0, win::MakePayload(work()));
  }).detach();
}

// A control missing from the skin is skipped; the colour follows the enabled state so that a
// disabled button looks faded.
void Enable(dui::CControlUI* control, bool on) {
  if (!control) return;
  control->ApplyAttributeList(on ? kOrange : kOrangeFaded);
  control->SetEnabled(on);
}

void SetVisible(dui::CControlUI* control, bool on) {
  if (control) control->SetVisible(on);
}

// A missing control reads as empty text, so the checks that use it treat it as an empty field.
std::string TextOf(const dui::CControlUI* control) { return control ? control->GetText() : std::string(); }

}  // namespace

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), one per character:
// "12345678901" gives 11, and "登录", 6 bytes, gives 2.
size_t CountCharacters(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Runs once the skin is loaded; each lookup may yield null, and later code checks the pointer
// before using it.
void LoginDlg::InitWindow() {
  m_optAccount = m_pm.FindControlAs<dui::COptionUI>("accountLogin");
  m_optSms = m_pm.FindControlAs<dui::COptionUI>("smsLogin");
  m_accountLine = m_pm.FindControlAs<dui::CControlUI>("accountLoginLine");
  m_smsLine = m_pm.FindControlAs<dui::CControlUI>("smsLoginLine");
  m_edUser = m_pm.FindControlAs<dui::CEditUI>("usrname");
  m_edPass = m_pm.FindControlAs<dui::CEditUI>("pass");
  m_iconPass = m_pm.FindControlAs<dui::CControlUI>("iconpass");
  m_spacePass = m_pm.FindControlAs<dui::CControlUI>("spacepass");
  m_btnSms = m_pm.FindControlAs<dui::CButtonUI>("getSmsCode");
  m_optSavePass = m_pm.FindControlAs<dui::COptionUI>("optSavePass");
  m_optAutoLogin = m_pm.FindControlAs<dui::COptionUI>("optAutoLogin");
  m_btnLogin = m_pm.FindControlAs<dui::CButtonUI>("login");
  m_lbErrorTip = m_pm.FindControlAs<dui::CLabelUI>("lbErrorTip");
  m_gif = m_pm.FindControlAs<dui::CControlUI>("vLayLoginGif");
  m_voiceText = m_pm.FindControlAs<dui::CLabelUI>("VoiceSmsText");
  m_voiceLink = m_pm.FindControlAs<dui::CButtonUI>("VoiceSmsLink");
  m_voiceSuc = m_pm.FindControlAs<dui::CControlUI>("VoiceSmsSendSuc");

  // The voice link and the login button start disabled and the busy animation hidden; edits and
  // mode switches enable them again through the button rules.
  if (m_voiceLink) m_voiceLink->SetEnabled(false);
  SetVisible(m_gif, false);
  Enable(m_btnLogin, false);

  // The remembered account and automatic login apply only when the form opens in account mode.
  if (!m_optAccount || !m_optAccount->IsSelected()) return;
  if (m_optSavePass && m_optSavePass->IsSelected()) {
    std::string user;
    ReadRegValue("user", user);
    if (CountCharacters(user) > 127) user.clear();  // longer than the value's buffer holds
    // Returning here also skips automatic login: with save-password ticked, no remembered user
    // means nothing to log in with.
    if (user.empty()) return;
    const std::string password = UserDB::Get().GetPassword(user);
    if (m_edUser) m_edUser->SetText(user);
    if (m_edPass) m_edPass->SetText(password);
    Enable(m_btnLogin, true);  // also with no stored password
  }
  std::string autoLogin;
  ReadRegValue("autoLogin", autoLogin);
  // Only the exact value "1" starts an automatic login; DoLogin still turns empty fields away with
  // an error tip.
  if (autoLogin == "1") {
    // The box shows the choice, and a successful login writes the value back from the
    // box: left unticked, the first automatic login would switch automatic login off.
    if (m_optAutoLogin) m_optAutoLogin->Selected(true, false);
    DoLogin();
  }
}

// The account option wins: SMS mode holds only when the SMS option exists and is selected, and the
// account option is absent or unselected.
bool LoginDlg::IsSmsMode() const {
  return m_optSms && m_optSms->IsSelected() && !(m_optAccount && m_optAccount->IsSelected());
}

std::string LoginDlg::GetAccountText() const { return TextOf(m_edUser); }

// Called after every edit of either field and after each mode switch, so the button follows the
// text.
void LoginDlg::ApplyLoginButtonRule() {
  Enable(m_btnLogin, !TextOf(m_edUser).empty() && !TextOf(m_edPass).empty());
}

// Resets the caption, then enables the code button and the voice link only at exactly 11
// characters; for example they turn on at the 11th digit typed and off again at the 12th.
void LoginDlg::ApplySmsButtonRule() {
  if (m_btnSms) m_btnSms->SetText("获取验证码");
  const bool full = CountCharacters(TextOf(m_edUser)) == 11;
  Enable(m_btnSms, full);
  if (m_voiceLink) m_voiceLink->SetEnabled(full);
}

void LoginDlg::SwitchToAccountMode() {
  // Restores the password that Notify kept before SMS mode, but only with save-password ticked;
  // otherwise the field is cleared.
  if (m_edPass) m_edPass->SetText(m_optSavePass && m_optSavePass->IsSelected() ? m_sRememberedPass : std::string());
  SetVisible(m_accountLine, true);
  SetVisible(m_smsLine, false);
  SetVisible(m_iconPass, true);
  SetVisible(m_spacePass, true);
  SetVisible(m_btnSms, false);
  // 270 in account mode and 212 in SMS mode, where the code button sits beside the field.
  if (m_edPass) m_edPass->SetFixedWidth(270);
  SetVisible(m_optSavePass, true);
  SetVisible(m_optAutoLogin, true);
  ClearErrorTip();
  if (m_edUser) m_edUser->SetNumberOnly(false);
  SetVisible(m_voiceText, false);
  SetVisible(m_voiceLink, false);
  if (m_edPass) m_edPass->SetPasswordMode(true);
  ApplyLoginButtonRule();
}

// The password field becomes the code field: it is cleared, shown as plain text, narrowed and
// limited to digits in the account field; the save and auto-login boxes hide because an SMS login
// is never remembered.
void LoginDlg::SwitchToSmsMode() {
  SetVisible(m_accountLine, false);
  SetVisible(m_smsLine, true);
  SetVisible(m_iconPass, false);
  SetVisible(m_spacePass, false);
  SetVisible(m_btnSms, true);
  if (m_edPass) m_edPass->SetFixedWidth(212);
  SetVisible(m_optSavePass, false);
  SetVisible(m_optAutoLogin, false);
  if (m_edPass) m_edPass->SetText("");
  ClearErrorTip();
  SetVisible(m_voiceText, false);
  SetVisible(m_voiceLink, false);
  // Applies the 11-character rule at once, because the account field may already hold a full
  // number.
  Enable(m_btnSms, CountCharacters(TextOf(m_edUser)) == 11);
  if (m_voiceLink) m_voiceLink->SetEnabled(false);
  if (m_edUser) m_edUser->SetNumberOnly(true);
  if (m_edPass) m_edPass->SetPasswordMode(false);
  ApplyLoginButtonRule();
}

// Starts the 3000 ms TIMER_ERROR_TIP; OnTimer clears the label and kills the timer on its tick.
void LoginDlg::ShowErrorTip(const std::string& text) {
  if (m_lbErrorTip) m_lbErrorTip->SetText(text);
  win::SetTimer(m_hWnd, TIMER_ERROR_TIP, 3000);
}

void LoginDlg::ClearErrorTip() {
  if (m_lbErrorTip) m_lbErrorTip->SetText("");
}

void LoginDlg::ShowBusy(bool busy) { SetVisible(m_gif, busy); }

void LoginDlg::DoLogin() {
  // With a login on its way, further clicks and automatic logins are ignored until OnLoginReply.
  if (m_bLoginPending) return;  // one request at a time; its reply decides
  const std::string account = TextOf(m_edUser);
  const std::string password = TextOf(m_edPass);
  if (account.empty() || password.empty()) return ShowErrorTip("账号或密码不能为空");
  const bool sms = IsSmsMode();
  if (sms) {
    // For example "1234567890" (10 characters) fails here, and "1234567890a" passes the count but
    // fails the digit loop below.
    if (CountCharacters(account) != 11) return ShowErrorTip("手机号位数不是11位");
    // Checked byte by byte, so any non-ASCII byte fails as well.
    for (char c : account)
      if (c < '0' || c > '9') return ShowErrorTip("手机号只能为数字");
  }
  // The animation stays until the reply; after a success it is not hidden here.
  ShowBusy(true);
  m_bLoginPending = true;
  // Captures copies of the texts, so the request thread never touches a control.
  RunRequest<LoginReply>(m_hWnd, WM_LOGIN_REPLY, [account, password, sms] {
    LoginReply reply{"", account, password, sms};
    if (sms) {
      std::string username;
      // In SMS mode the account is the mobile number and the password is the code.
      reply.msg = ParseLoginSmsCode(account, password, username);
    } else {
      reply.msg = ParseLoginUsrName(account, password);
    }
    return reply;
  });
}

void LoginDlg::OnLoginReply(win::Message& msg) {
  // Cleared first, so a failed login lets the user try again.
  m_bLoginPending = false;
  LoginReply* reply = win::PayloadAs<LoginReply>(msg.payload);
  if (!reply) return;
  if (reply->msg != kLoginOk) {
    ShowErrorTip(reply->msg);
    ShowBusy(false);
    return;
  }
  // Saves the auto-login choice, which the next InitWindow reads.
  WriteRegValue("autoLogin", m_optAutoLogin && m_optAutoLogin->IsSelected() ? "1" : "0");
  LogNormal("登录成功，获取用户信息");
  gLoginAccount = reply->account;
  // The course database is dropped before the worker loads the course tree for the new account.
  CourseDB::Drop();
  // Only password logins touch the remembered user: with save-password ticked, the account and
  // password are saved; otherwise the registry user is blanked and the stored password deleted.
  if (!reply->sms) {
    if (m_optSavePass && m_optSavePass->IsSelected()) {
      WriteRegValue("user", reply->account);
      UserDB::Get().SaveUser(reply->account, reply->password);
    } else {
      WriteRegValue("user", "");
      UserDB::Get().DeleteUser(reply->account);
    }
  }
  // The background window owns the centre panel, which owns this form.
  StartLoginWorker(win::GetParent(win::GetParent(m_hWnd)));
}

void LoginDlg::SendSmsCode() {
  // Only one code request at a time; the reply arrives as WM_SMS_CODE_REPLY.
  if (m_bSmsPending) return;
  const std::string mobile = TextOf(m_edUser);
  LogNormal("手机号码为：");
  LogNormal(mobile);
  m_bSmsPending = true;
  RunRequest<CodeReply>(m_hWnd, WM_SMS_CODE_REPLY, [mobile] {
    CodeReply reply;
    reply.msg = ParseSendSmsCode(mobile);
    return reply;
  });
}

void LoginDlg::OnSmsCodeReply(win::Message& msg) {
  m_bSmsPending = false;
  CodeReply* reply = win::PayloadAs<CodeReply>(msg.payload);
  if (!reply) return;
  // Success is the exact text "发送成功"; any other text is shown as the error.
  if (reply->msg != "发送成功") return ShowErrorTip(reply->msg);
  // Matches the 60 in the caption below; OnTimer counts it down once a second.
  m_nSmsCountdown = 60;
  win::SetTimer(m_hWnd, TIMER_SMS_COUNTDOWN, 1000);
  if (m_btnSms) m_btnSms->SetText("已发送(60s)");
  // The voice-code link appears only after an SMS code has been sent.
  SetVisible(m_voiceText, true);
  SetVisible(m_voiceLink, true);
  if (m_voiceLink) m_voiceLink->SetEnabled(true);
}

void LoginDlg::RequestVoiceCode() {
  // Judged by the returned bool, not by text; msg carries the error text when it fails.
  if (m_bVoicePending) return;
  const std::string mobile = TextOf(m_edUser);
  m_bVoicePending = true;
  RunRequest<CodeReply>(m_hWnd, WM_VOICE_CODE_REPLY, [mobile] {
    CodeReply reply;
    reply.ok = ParseSendSmsVoiceCode(mobile, reply.msg);
    return reply;
  });
}

void LoginDlg::OnVoiceCodeReply(win::Message& msg) {
  m_bVoicePending = false;
  CodeReply* reply = win::PayloadAs<CodeReply>(msg.payload);
  if (!reply) return;
  if (!reply->ok) return ShowErrorTip(reply->msg);
  // Keeps the sent tip visible for three one-second ticks.
  m_nVoiceCountdown = 3;
  win::SetTimer(m_hWnd, TIMER_VOICE_TIP, 1000);
  SetVisible(m_voiceSuc, true);
}

// The post-decrement leaves before at the value ahead of this tick. SMS trace: from 60, the first
// tick shows 59s, the tick with before=2 shows 1s, and the tick with before=1 kills the timer and
// shows the resend caption, 60 ticks in all; the voice tip hides on its third tick.
void LoginDlg::OnTimer(win::UINT_PTR id) {
  if (id == TIMER_SMS_COUNTDOWN) {
    const int before = m_nSmsCountdown--;
    if (before <= 1) {
      win::KillTimer(m_hWnd, TIMER_SMS_COUNTDOWN);
      if (m_btnSms) m_btnSms->SetText("重新获取");
    } else if (m_btnSms) {
      m_btnSms->SetText("已发送(" + std::to_string(m_nSmsCountdown) + "s)");
    }
  } else if (id == TIMER_VOICE_TIP) {
    const int before = m_nVoiceCountdown--;
    if (before <= 1) {
      win::KillTimer(m_hWnd, TIMER_VOICE_TIP);
      SetVisible(m_voiceSuc, false);
    }
  } else if (id == TIMER_ERROR_TIP) {
    ClearErrorTip();
    win::KillTimer(m_hWnd, TIMER_ERROR_TIP);
  }
}

win::LRESULT LoginDlg::HandleMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam) {
  switch (uMsg) {
    case win::WM_TIMER:
      // Only the form's own timer ids are handled here; any other timer goes to the base class.
      if (wParam == TIMER_SMS_COUNTDOWN || wParam == TIMER_VOICE_TIP || wParam == TIMER_ERROR_TIP) {
        OnTimer(wParam);
        return 0;
      }
      break;
    case WM_LOGIN_REPLY:
    case WM_SMS_CODE_REPLY:
    case WM_VOICE_CODE_REPLY:
      // The reply lives in the payload of the current message, since RunRequest posts 0 as both
      // wParam and lParam.
      if (win::Message* current = GetCurrentMessage()) {
        if (uMsg == WM_LOGIN_REPLY) OnLoginReply(*current);
        if (uMsg == WM_SMS_CODE_REPLY) OnSmsCodeReply(*current);
        if (uMsg == WM_VOICE_CODE_REPLY) OnVoiceCodeReply(*current);
      }
      return 0;
    default:
      break;
  }
  return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

void LoginDlg::Notify(dui::TNotifyUI& msg) {
  const std::string& name = msg.pSender ? msg.pSender->GetName() : std::string();
  if (msg.sType == "selectchanged") {
    if (name == "accountLogin") {
      SwitchToAccountMode();
      return;
    }
    if (name == "smsLogin") {
      // Keeps the typed password before SMS mode clears the field, for SwitchToAccountMode to
      // restore.
      m_sRememberedPass = TextOf(m_edPass);
      SwitchToSmsMode();
      return;
    }
    // Ticking auto-login ticks save-password, and unticking save-password unticks auto-login, so
    // auto-login never stands without a saved password.
    if (name == "optAutoLogin" && m_optAutoLogin && m_optAutoLogin->IsSelected()) {
      if (m_optSavePass) m_optSavePass->Selected(true, true);
      return;
    }
    if (name == "optSavePass" && m_optSavePass && !m_optSavePass->IsSelected()) {
      if (m_optAutoLogin) m_optAutoLogin->Selected(false, true);
      return;
    }
  } else if (msg.sType == "click") {
    if (name == "login") return DoLogin();
    if (name == "getSmsCode") return SendSmsCode();
    if (name == "VoiceSmsLink") return RequestVoiceCode();
  } else if (msg.sType == "textchanged") {
    // Each edit of the account re-checks the login button, and in SMS mode also the code button
    // and the voice link.
    if (name == "usrname") {
      ApplyLoginButtonRule();
      if (IsSmsMode()) ApplySmsButtonRule();
      return;
    }
    if (name == "pass") return ApplyLoginButtonRule();
  }
  // Anything not handled above goes on to the base class.
  WindowImplBase::Notify(msg);
}
