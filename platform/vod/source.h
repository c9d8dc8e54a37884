// Media sources: a lesson video by id and play auth, resolved by the VOD
// service, or a local playlist or media file.
#pragma once

#include <string>

namespace vod {

// Options of a vid-auth source; none are used yet, the slot keeps the call shape.
struct PlayConfig {};

class VidAuthSource {
 public:
  void InitWithVid(const std::string& vid, const std::string& playAuth, const std::string& region,
                   const PlayConfig* config = nullptr) {
    vid_ = vid;
    playAuth_ = playAuth;
    region_ = region;
    (void)config;
  }
  const std::string& vid() const { return vid_; }
  const std::string& playAuth() const { return playAuth_; }
  const std::string& region() const { return region_; }

 private:
  std::string vid_;
  std::string playAuth_;
  std::string region_;
};

class UrlSource {
 public:
  void SetUrl(const std::string& url) { url_ = url; }
  const std::string& url() const { return url_; }

 private:
  std::string url_;
};

}  // namespace vod
