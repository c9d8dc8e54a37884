// Offline play of a downloaded lesson.
#include "windows/play_local_video.h"

#include <cerrno>
#include <chrono>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
}

#include "shell/log.h"
#include "storage/thread_pool.h"
#include "win/window.h"
#include "windows/download_window_hooks.h"

namespace {

// The HLS reader's own list plus "key", the AES key files of encrypted lessons.
constexpr const char* kAllowedExtensions =
    "3gp,aac,avi,ac3,eac3,flac,mkv,m3u8,m4a,m4s,m4v,mpg,mov,mp2,mp3,mp4,mpeg,mpegts,ogg,ogv,oga,ts,vob,wav,key";

void LogAvError(const char* step, int code) {
  char text[1024] = {};
  av_strerror(code, text, sizeof text);
  LogError(std::string("PlayLocalVideo ") + step + " " + text);
}

// A playlist cut short has no end tag and reads as a live stream, which the HLS reader
// would wait on for minutes: the probe gives up after a few seconds.
constexpr auto kProbeLimit = std::chrono::seconds(3);

int StopAtDeadline(void* deadline) {
  return std::chrono::steady_clock::now() > *static_cast<std::chrono::steady_clock::time_point*>(deadline) ? 1 : 0;
}

}  // namespace

std::string LocalPlaylistPath(const DownloadRecord& record) { return record.folder + "/" + record.itemId + "_0.m3u8"; }

int ProbeLocalMedia(const std::string& path) {
  auto deadline = std::chrono::steady_clock::now() + kProbeLimit;
  AVFormatContext* context = avformat_alloc_context();
  if (!context) return AVERROR(ENOMEM);
  context->interrupt_callback.callback = &StopAtDeadline;
  context->interrupt_callback.opaque = &deadline;
  AVDictionary* options = nullptr;
  // Encrypted lessons name their key file in the playlist; the HLS reader only opens
  // files whose extension it allows, and only over the protocols listed.
  av_dict_set(&options, "allowed_extensions", kAllowedExtensions, 0);
  av_dict_set(&options, "protocol_whitelist", "file,crypto,data", 0);
  int rc = avformat_open_input(&context, path.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (rc < 0) {
    LogAvError("avformat_open_input", rc);
    return rc;
  }
  deadline = std::chrono::steady_clock::now() + kProbeLimit;
  rc = avformat_find_stream_info(context, nullptr);
  if (rc < 0) LogAvError("avformat_find_stream_info", rc);
  avformat_close_input(&context);
  return rc < 0 ? rc : 0;
}

void PlayLocalVideo(const DownloadRecord& record) {
  LogRaw("DownloadVideoDlg PlayLocalVideo");
  const std::string playlist = LocalPlaylistPath(record);
  // A failed probe is only logged (the player has the last word), so it runs off the UI thread.
  if (!ThreadPool::QueueTask([playlist] { ProbeLocalMedia(playlist); })) ProbeLocalMedia(playlist);
  if (win::HWND player = win::FindWindow(kLocalPlayerClassName, kLocalPlayerTitle)) {
    if (win::IsIconic(player)) win::ShowWindow(player, win::SW_RESTORE);
    win::SetForegroundWindow(player);
    return;
  }
  OpenOfflinePlayer(OfflinePlayRequest{playlist, record.classId, record.itemId, record.displayName, record.lessonId,
                                       record.resumeText});
}
