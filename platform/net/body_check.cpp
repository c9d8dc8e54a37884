// Media bodies are binary: a text type, or a body that opens like an HTML page or
// a JSON reply, is a server answering with something other than the file.
#include "net/body_check.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace net {

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool IsTextType(std::string_view contentType) {
  std::string type = Lower(contentType.substr(0, contentType.find(';')));
  while (!type.empty() && std::isspace(static_cast<unsigned char>(type.back()))) type.pop_back();
  while (!type.empty() && std::isspace(static_cast<unsigned char>(type.front()))) type.erase(0, 1);
  if (type.starts_with("text/")) return true;
  return type == "application/json" || type == "application/xml" || type == "application/xhtml+xml" ||
         type.ends_with("+json");
}

// The whole head is printable text and opens with a page or JSON mark: binary
// media practically never does (a 16-byte key would need all of them printable).
bool LooksLikePageOrJson(std::string_view head) {
  head = head.substr(0, 64);
  const bool printable = std::all_of(head.begin(), head.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || std::isprint(u) || std::isspace(u);
  });
  if (!printable) return false;
  const size_t start = head.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return false;
  const std::string body = Lower(head.substr(start));
  return body.starts_with("<!doctype") || body.starts_with("<html") || body.starts_with("<?xml") ||
         body.starts_with("{\"") || body.starts_with("[{");
}

}  // namespace

bool IsPlainlyNotMedia(std::string_view contentType, std::string_view head) {
  return IsTextType(contentType) || LooksLikePageOrJson(head);
}

}  // namespace net
