// The viewer's URL for a local handout.
#include "windows/doc_view_url.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {

// Asks GLib for a file: URI of the path. The answer is empty when GLib refuses it, as it does for
// a relative path.
std::string FileUri(const std::string& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (!uri) return {};
  std::string text = uri;
  g_free(uri);
  return text;
}

}  // namespace

bool IsPdfPath(const std::string& path) {
  // Only the last four bytes are compared, case-insensitively, so "a.PDF" matches.
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".pdf";
}

std::string DocViewUrl(const std::string& path, const std::string& pdfViewerPage) {
  std::error_code ec;
  // The plain path is returned for a non-PDF or when the viewer page is not a regular file. The
  // error_code keeps is_regular_file from throwing.
  if (!IsPdfPath(path) || !std::filesystem::is_regular_file(pdfViewerPage, ec)) return path;
  const std::string file = FileUri(path);
  if (file.empty()) return path;
  // The whole URI is escaped, "/" and ":" included, because it travels as a single query value.
  gchar* escaped = g_uri_escape_string(file.c_str(), nullptr, FALSE);
  std::string url = FileUri(pdfViewerPage) + "?file=" + escaped;
  g_free(escaped);
  return url;
}
