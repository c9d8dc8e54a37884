// Opening a URL or a file with the desktop's default application.
#include <gio/gio.h>

#include <algorithm>
#include <cctype>

#include "win/diag.h"
#include "win/window.h"

namespace win {
namespace {

std::string SchemeOf(const std::string& uri) {
  const size_t colon = uri.find(':');
  if (colon == std::string::npos || colon == 0) return {};
  std::string scheme = uri.substr(0, colon);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme;
}

}  // namespace

bool ShellExecute(HWND, const std::string& operation, const std::string& file) {
  if (operation != "open" || file.empty()) return false;
  std::string uri = file;
  if (file[0] == '/') {
    gchar* converted = g_filename_to_uri(file.c_str(), nullptr, nullptr);
    if (!converted) return false;
    uri = converted;
    g_free(converted);
  }
  // Only what a browser, a mail program or a file viewer opens: never a scheme that
  // could hand the text to some other registered program.
  static const char* const kAllowed[] = {"http", "https", "mailto", "file"};
  const std::string scheme = SchemeOf(uri);
  if (std::none_of(std::begin(kAllowed), std::end(kAllowed), [&](const char* s) { return scheme == s; })) {
    Diag(DiagLevel::Error, "ShellExecute refused to open " + uri);
    return false;
  }
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    Diag(DiagLevel::Error, "ShellExecute cannot open " + uri + ": " + (error ? error->message : "unknown error"));
    g_clear_error(&error);
    return false;
  }
  return true;
}

}  // namespace win
