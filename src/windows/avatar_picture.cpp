#include "windows/avatar_picture.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

namespace {

// JPEG, PNG, ICO, GIF and BMP by their leading bytes: the extension of a file
// says nothing about what it holds.
bool LooksLikePicture(const unsigned char* b, size_t n) {
  auto starts = [&](const char* magic, size_t len) { return n >= len && std::memcmp(b, magic, len) == 0; };
  return starts("\xFF\xD8\xFF", 3) || starts("\x89PNG\r\n\x1A\n", 8) || starts("\x00\x00\x01\x00", 4) ||
         starts("GIF87a", 6) || starts("GIF89a", 6) || starts("BM", 2);
}

}  // namespace

std::string CheckAvatarPicture(const std::string& path) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "图片不存在，请重新选择";
  if (st.st_size == 0) return "图片是空文件，请重新选择";
  if (st.st_size > kMaxAvatarBytes) return "图片不能超过2MB";
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return "图片无法读取，请重新选择";
  unsigned char head[8] = {};
  const size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  if (!LooksLikePicture(head, n)) return "不是图片文件，请选择 jpg、png 或 ico 图片";
  return {};
}
