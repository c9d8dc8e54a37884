// Input on the login form.
#include "e2e/login_screen.h"

namespace e2e {

void ReplaceText(WindowRef form, Point field, const std::string& text) {
  Click(form, field.x, field.y);
  PressKey("ctrl+a");
  PressKey("BackSpace");
  TypeText(text);
}

}  // namespace e2e
