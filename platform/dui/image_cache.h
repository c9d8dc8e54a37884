// A process-wide cache of decoded pictures (PNG, JPEG, ICO ... through gdk-pixbuf),
// keyed by the resolved path. A picture that fails to load is reported once and
// remembered as missing.
#pragma once

#include <cairo.h>

#include <map>
#include <string>
#include <string_view>

#include "dui/attributes.h"

namespace dui {

// Used on the UI thread only.
class ImageCache {
 public:
  static ImageCache& Instance();
  ~ImageCache();

  // The path a skin picture name stands for: absolute names as they are, others
  // joined to the resource path.
  static std::string Resolve(std::string_view file);

  // The decoded picture (premultiplied ARGB32; owned by the cache), or null. A failure
  // is reported through win::Diag unless the caller asks for the reason in error.
  cairo_surface_t* Get(std::string_view file, std::string* error = nullptr);
  // Drops one picture (e.g. an avatar replaced on disk) or all of them.
  void Remove(std::string_view file);
  void Clear();

 private:
  ImageCache() = default;
  struct Entry {
    cairo_surface_t* surface = nullptr;  // null: failed to load
    std::string error;
  };
  std::map<std::string, Entry, std::less<>> m_entries;
};

// The parser of picture attributes (bkimage, normalimage, ...): ParseImage, then the
// picture must load; a missing or unreadable picture is a bad value naming the path.
bool ParsePicture(std::string_view text, ImageSpec& out, std::string* error);

}  // namespace dui
