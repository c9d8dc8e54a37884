// Server-given names are data: nothing in them may select another folder.
#include "download/safe_file_name.h"

#include "shell/text.h"

namespace {

// Longest result in bytes. A longer name is cut to fit, and its extension is kept.
constexpr size_t kMaxName = 255;

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// The length of text cut to at most limit bytes without splitting a UTF-8 character.
size_t CutUtf8(std::string_view text, size_t limit) {
  // text[n] is the first byte past the cut, and the cut moves left while that byte is a UTF-8
  // continuation byte. Example: "ab", then a 3-byte character, then "c", with limit 4. text[4] and
  // text[3] are continuation bytes, so n falls to 2 and "ab" is kept.
  if (text.size() <= limit) return text.size();
  size_t n = limit;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

}  // namespace

std::string SafeFileName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (unsigned char c : name) out.push_back(c == '/' || c == '\\' || IsControl(c) ? '_' : static_cast<char>(c));
  // The search resumes at pos, where the pair is now "__", so "..." becomes "__." and no later
  // pair is missed.
  for (size_t pos = out.find(".."); pos != std::string::npos; pos = out.find("..", pos)) out.replace(pos, 2, "__");
  if (!out.empty() && out[0] == '.') out[0] = '_';
  if (out.size() > kMaxName) {
    const size_t dot = out.rfind('.');
    // An extension is kept only when it is at most 16 bytes counting its dot. The rest of the name
    // is then cut to kMaxName minus that length, on a character boundary.
    const std::string ext = dot != std::string::npos && out.size() - dot <= 16 ? out.substr(dot) : std::string();
    out = out.substr(0, CutUtf8(out, kMaxName - ext.size())) + ext;
  }
  return out.empty() ? "_" : out;
}

std::string HandoutFileName(std::string_view name, std::string_view url) {
  const std::string urlName = FileNameOfUrl(url);
  const size_t dot = urlName.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : urlName.substr(dot);
  // The extension is joined before SafeFileName runs, so the URL's part is cleaned too. A URL file
  // name without a dot adds nothing.
  return SafeFileName(std::string(name) + ext);
}
