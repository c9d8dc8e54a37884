// Picture cache over gdk-pixbuf: decodes once, keeps Cairo surfaces.
#include "dui/image_cache.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "dui/paint_manager.h"
#include "win/diag.h"

namespace dui {
namespace {

// Converts a pixbuf to a premultiplied ARGB32 Cairo surface.
cairo_surface_t* SurfaceFromPixbuf(GdkPixbuf* pixbuf) {
  int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
  int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
  bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  const guchar* src = gdk_pixbuf_read_pixels(pixbuf);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_surface_flush(surface);
  unsigned char* dst = cairo_image_surface_get_data(surface);
  int dstStride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < h; ++y) {
    const guchar* s = src + y * stride;
    auto* d = reinterpret_cast<uint32_t*>(dst + y * dstStride);
    // Steps by the pixbuf's channel count, which is 4 with alpha and 3 without; each row starts at
    // its own rowstride.
    for (int x = 0; x < w; ++x, s += channels) {
      uint32_t a = alpha ? s[3] : 255;
      // Premultiplies each colour by alpha with integer division. For example, red 200 at alpha
      // 128 gives 200*128/255 = 100.
      uint32_t r = s[0] * a / 255, g = s[1] * a / 255, b = s[2] * a / 255;
      // Packs each pixel as a native 32-bit word, alpha in the top byte, which is the layout
      // Cairo's ARGB32 expects.
      d[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

}  // namespace

ImageCache& ImageCache::Instance() {
  static ImageCache cache;
  return cache;
}

ImageCache::~ImageCache() { Clear(); }

std::string ImageCache::Resolve(std::string_view file) {
  // Returns an absolute name unchanged. An empty name is joined to the resource path like any
  // relative one.
  if (!file.empty() && file.front() == '/') return std::string(file);
  std::string path = CPaintManagerUI::GetResourcePath();
  // Adds a separator only when needed, so "/skin" or "/skin/" with "a.png" both give
  // "/skin/a.png". An empty resource path leaves the bare name.
  if (!path.empty() && path.back() != '/') path += '/';
  return path + std::string(file);
}

cairo_surface_t* ImageCache::Get(std::string_view file, std::string* error) {
  std::string path = Resolve(file);
  auto it = m_entries.find(path);
  // Only the first request for a path decodes it. A failed load is also stored, with a null
  // surface, so later requests neither reload it nor report it again through Diag.
  if (it == m_entries.end()) {
    Entry entry;
    GError* gerror = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &gerror);
    if (pixbuf) {
      entry.surface = SurfaceFromPixbuf(pixbuf);
      g_object_unref(pixbuf);
    } else {
      entry.error = "cannot load picture " + path + ": " + (gerror ? gerror->message : "unknown error");
      if (gerror) g_error_free(gerror);
      // A caller that asks for the reason reports it with its own context.
      if (!error) win::Diag(win::DiagLevel::Error, "dui: " + entry.error);
    }
    it = m_entries.emplace(path, std::move(entry)).first;
  }
  // Fills error only for a failed entry; on success error is left untouched. A later hit on a
  // failed path still hands back the stored reason.
  if (!it->second.surface && error) *error = it->second.error;
  return it->second.surface;
}

void ImageCache::Remove(std::string_view file) {
  auto it = m_entries.find(Resolve(file));
  if (it == m_entries.end()) return;
  // Destroys the cached surface before erasing the entry, so the next Get for that path decodes
  // the file again.
  if (it->second.surface) cairo_surface_destroy(it->second.surface);
  m_entries.erase(it);
}

void ImageCache::Clear() {
  for (auto& [path, entry] : m_entries)
    if (entry.surface) cairo_surface_destroy(entry.surface);
  m_entries.clear();
}

bool ParsePicture(std::string_view text, ImageSpec& out, std::string* error) {
  ImageSpec spec;
  if (!ParseImage(text, spec, error)) return false;
  // Validates by loading the picture, which also leaves it decoded in the cache. out is written
  // only when both steps succeed.
  if (!ImageCache::Instance().Get(spec.file, error)) return false;
  out = std::move(spec);
  return true;
}

}  // namespace dui
