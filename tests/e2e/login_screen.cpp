// Input on the login form.
#include "e2e/login_screen.h"

namespace e2e {

// Select-all then BackSpace empties the field first, so the typed text replaces what it held
// instead of being added to it.
void ReplaceText(WindowRef form, Point field, const std::string& text) {
  Click(form, field.x, field.y);
  PressKey("ctrl+a");
  PressKey("BackSpace");
  TypeText(text);
}

void FillPasswordForm(WindowRef form, const std::string& account, const std::string& password, bool autoLogin) {
  ReplaceText(form, login_form::kAccount, account);
  ReplaceText(form, login_form::kPassword, password);
  // A single click, so the box ends ticked only if it was unticked when the form was filled.
  if (autoLogin) Click(form, login_form::kAutoLogin.x, login_form::kAutoLogin.y);
}

void ClickLogin(WindowRef form) { Click(form, login_form::kLoginButton.x, login_form::kLoginButton.y); }

}  // namespace e2e
