// HLS download into a save folder.
#include "vod/media_downloader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "net/resume_session.h"
#include "vod/http.h"
#include "vod/segment_fetcher.h"
#include "vod/service.h"

namespace vod {

namespace {

// 16 << 20 is a 16 MiB cap on one playlist body.
constexpr std::size_t kMaxPlaylistBytes = 16 << 20;

// The id becomes part of file names (PlaylistNameFor, ManifestNameFor), so only letters, digits,
// '_' and '-' are allowed, up to 128 characters.
bool SafeVideoId(const std::string& vid) {
  if (vid.empty() || vid.size() > 128) return false;
  for (char c : vid) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Filters names read back from the manifest: anything empty, "." or "..", or containing '/' or
// NUL, is never joined to the folder path.
bool PlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

std::int64_t SizeOf(const std::string& path) {
  struct stat st {};
  // -1 for a missing path or one that is not a regular file, so a folder with a media file's name
  // does not count as finished.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : -1;
}

// Creates the folder and its missing parents. Those made here hold the user's own
// lessons: readable by the user only (folders that already exist are left as they are).
bool MakePrivateFolders(const std::string& dir, std::string& error) {
  // The search starts at index 1, so the leading '/' of an absolute path does not produce an empty
  // first part. "/a/b" creates "/a" and then "/a/b". EEXIST is accepted so existing parts pass.
  for (std::size_t pos = dir.find('/', 1);; pos = dir.find('/', pos + 1)) {
    const std::string part = dir.substr(0, pos);
    if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      error = part + ": " + std::strerror(errno);
      return false;
    }
    if (pos == std::string::npos) break;
  }
  struct stat st {};
  // EEXIST is also returned when a plain file has the name, so the result is checked to be a
  // folder.
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = dir + " is not a folder";
    return false;
  }
  return true;
}

// Writes a file (0600) under a temporary name and renames it into place.
bool WriteFileAtomically(const std::string& path, const std::string& content, std::string& error) {
  // The temporary file sits beside the target, so rename replaces it within one file system and
  // readers see either the old file or the new one.
  std::string tmp = path + ".tmp";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  FILE* f = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
  if (!f) {
    error = "cannot write " + tmp + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  ::fchmod(fd, 0600);
  bool ok = std::fwrite(content.data(), 1, content.size(), f) == content.size();
  // errno is saved right away, because fclose may change it.
  int err = errno;
  // fclose flushes buffered data, so it can fail as a write does; its errno is used only when
  // fwrite itself succeeded.
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    error = "cannot write " + tmp + ": " + std::strerror(err);
    std::remove(tmp.c_str());
    return false;
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    error = "cannot rename " + tmp + ": " + std::strerror(errno);
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

std::string ManifestNameFor(const std::string& vid) { return vid + "_0.manifest"; }

}  // namespace

std::unique_ptr<MediaDownloader> MediaDownloader::CreateMediaDownloader() {
  return std::unique_ptr<MediaDownloader>(new MediaDownloader());
}

std::string MediaDownloader::PlaylistNameFor(const std::string& vid) { return vid + "_0.m3u8"; }

MediaDownloader::~MediaDownloader() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // quit_ makes Run return and Post drop new commands, stop_ asks a running fetch to end, and
    // clearing commands_ drops the queued work before the join.
    quit_ = true;
    stop_ = true;
    commands_.clear();
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void MediaDownloader::SetListener(MediaDownloaderListener* listener) {
  std::lock_guard<std::mutex> lock(mutex_);
  listener_ = listener;
}

void MediaDownloader::Prepare(const VidAuthSource& source) {
  // The source is copied into the command; DoPrepare runs later on the worker thread.
  Post([this, source] { DoPrepare(source); });
}

void MediaDownloader::SelectTrack(int index) {
  // Setters take the lock because DoStart reads these fields on the worker thread.
  std::lock_guard<std::mutex> lock(mutex_);
  track_ = index;
}

void MediaDownloader::SetSaveDir(const std::string& folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  saveDir_ = folder;
}

void MediaDownloader::SetRetryPolicy(int attempts, int firstBackoffMs) {
  std::lock_guard<std::mutex> lock(mutex_);
  // At least one attempt, and a backoff that is never negative.
  retryAttempts_ = attempts < 1 ? 1 : attempts;
  retryBackoffMs_ = firstBackoffMs < 0 ? 0 : firstBackoffMs;
}

void MediaDownloader::Start() {
  Post([this] { DoStart(); });
}

void MediaDownloader::Stop() {
  std::unique_lock<std::mutex> lock(mutex_);
  stop_ = true;
  commands_.clear();
  // Called on the worker itself, for example from a listener, waiting would block on the command
  // that is running, so it returns with stop_ still set.
  if (thread_.joinable() && std::this_thread::get_id() == thread_.get_id()) return;  // from a listener
  // Waits until no command runs and none is queued; stop_ is then cleared so later commands can
  // run.
  idle_.wait(lock, [this] { return !busy_ && commands_.empty(); });
  stop_ = false;
}

void MediaDownloader::DeleteFile() {
  // Stopping first means no fetch is writing while files are removed.
  Stop();
  std::string dir;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    dir = saveDir_;
  }
  if (dir.empty() || source_.vid().empty()) return;
  for (const auto& name : KnownFiles()) {
    std::string path = dir + "/" + name;
    std::remove(path.c_str());
    // Also removes the partial download and its resume validator file.
    std::remove((path + ".part").c_str());
    std::remove(net::ResumeSession::ValidatorPath(path + ".part").c_str());
  }
  for (const auto& name : {PlaylistNameFor(source_.vid()), ManifestNameFor(source_.vid())}) {
    std::string path = dir + "/" + name;
    std::remove(path.c_str());
    std::remove((path + ".tmp").c_str());
  }
}

std::vector<std::string> MediaDownloader::KnownFiles() {
  // Combines this run's names with the manifest's lines; the set drops duplicates, and each name
  // must pass PlainFileName before it is used. A missing manifest leaves only localNames_.
  std::set<std::string> names(localNames_.begin(), localNames_.end());
  std::string dir;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    dir = saveDir_;
  }
  // The manifest lists the files of an earlier run, also one of a process that died.
  std::ifstream manifest(dir + "/" + ManifestNameFor(source_.vid()));
  std::string line;
  while (std::getline(manifest, line)) names.insert(line);
  std::vector<std::string> out;
  for (const auto& n : names) {
    if (PlainFileName(n)) out.push_back(n);
  }
  return out;
}

void MediaDownloader::Post(std::function<void()> command) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (quit_) return;
    commands_.push_back(std::move(command));
    // The worker thread is created by the first command that is posted.
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  }
  wake_.notify_all();
}

void MediaDownloader::Run() {
  for (;;) {
    std::function<void()> command;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // quit_ takes precedence over queued commands.
      wake_.wait(lock, [this] { return quit_ || !commands_.empty(); });
      if (quit_) return;
      command = std::move(commands_.front());
      commands_.pop_front();
      // busy_ is set under the same lock that pops the command, so Stop never sees an empty queue
      // and an idle worker while a command is in flight.
      busy_ = true;
    }
    command();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      busy_ = false;
    }
    // Wakes Stop, which waits for the worker to become idle.
    idle_.notify_all();
  }
}

MediaDownloaderListener* MediaDownloader::Listener() {
  std::lock_guard<std::mutex> lock(mutex_);
  return listener_;
}

void MediaDownloader::Fail(int code, const std::string& message) {
  if (auto* listener = Listener()) listener->OnError(this, ErrorInfo{code, message});
}

void MediaDownloader::DoPrepare(const VidAuthSource& source) {
  // Results of an earlier source are dropped before validation, so a failed prepare leaves nothing
  // from the previous source usable.
  prepared_ = false;
  playlists_.clear();
  source_ = source;
  if (!SafeVideoId(source.vid())) {
    Fail(kErrorInvalidArgument, "invalid video id \"" + source.vid() + "\"");
    return;
  }
  MediaInfo info;
  ErrorInfo error;
  if (!ResolvePlayInfo(source, info, error)) {
    Fail(error.code, error.message);
    return;
  }
  info_ = info;
  HlsPlaylist playlist;
  std::string url;
  // Loads the first track's playlist during prepare, so a source without a usable HLS playlist
  // fails here instead of at start.
  if (!LoadTrackPlaylist(info_.tracks.front().index, playlist, url, error)) {
    Fail(error.code, error.message);
    return;
  }
  // Falls back on the summed #EXTINF durations: 612.5 seconds becomes 612500 ms.
  if (info_.durationMs <= 0) info_.durationMs = static_cast<std::int64_t>(playlist.durationSeconds * 1000.0);
  prepared_ = true;
  if (auto* listener = Listener()) listener->OnPrepared(this, info_);
}

bool MediaDownloader::LoadTrackPlaylist(int index, HlsPlaylist& playlist, std::string& playlistUrl,
                                        ErrorInfo& error) {
  // Playlists are cached by track index, so the playlist loaded during prepare is reused by start.
  auto cached = playlists_.find(index);
  if (cached != playlists_.end()) {
    playlist = cached->second.first;
    playlistUrl = cached->second.second;
    return true;
  }
  const TrackInfo* track = nullptr;
  for (const auto& t : info_.tracks) {
    if (t.index == index) track = &t;
  }
  if (!track) {
    error = {kErrorInvalidArgument, "no track " + std::to_string(index)};
    return false;
  }
  std::string caFile = CurrentServiceConfig().caFile;
  std::string url = track->url;
  // At most two fetches: a master and then its media playlist. A master behind another master ends
  // in the error below.
  for (int depth = 0; depth < 2; ++depth) {
    HttpReply reply = HttpGet(url, caFile, kMaxPlaylistBytes);
    if (reply.status == 0) {
      error = {kErrorNetwork, "playlist " + url + " unreachable: " + reply.error};
      return false;
    }
    if (reply.status != 200) {
      error = {kErrorNotHls, "HTTP " + std::to_string(reply.status) + " for playlist " + url};
      return false;
    }
    std::string why;
    if (!ParseHlsPlaylist(reply.body, playlist, why)) {
      error = {kErrorNotHls, why + ": " + url};
      return false;
    }
    if (!playlist.isMaster) {
      playlistUrl = url;
      playlists_[index] = {playlist, url};
      return true;
    }
    // A master playlist: the rendition is its first variant.
    url = ResolveUrl(url, playlist.variants.front());
    if (url.empty()) break;
  }
  error = {kErrorNotHls, "no media playlist behind " + track->url};
  return false;
}

void MediaDownloader::DoStart() {
  if (!prepared_) {
    Fail(kErrorNotPrepared, "start before a successful prepare");
    return;
  }
  int trackIndex;
  std::string dir;
  int attempts, backoffMs;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    trackIndex = track_;
    dir = saveDir_;
    attempts = retryAttempts_;
    backoffMs = retryBackoffMs_;
  }
  // track_ is a position in info_.tracks; the TrackInfo's own index is what LoadTrackPlaylist
  // looks up.
  if (trackIndex < 0 || trackIndex >= static_cast<int>(info_.tracks.size())) {
    Fail(kErrorInvalidArgument, "no track " + std::to_string(trackIndex));
    return;
  }
  const TrackInfo track = info_.tracks[static_cast<std::size_t>(trackIndex)];
  if (dir.empty()) {
    Fail(kErrorFolder, "no save folder");
    return;
  }
  std::string folderError;
  if (!MakePrivateFolders(dir, folderError)) {
    Fail(kErrorFolder, "cannot create the save folder " + dir + ": " + folderError);
    return;
  }
  HlsPlaylist playlist;
  std::string playlistUrl;
  ErrorInfo error;
  if (!LoadTrackPlaylist(track.index, playlist, playlistUrl, error)) {
    Fail(error.code, error.message);
    return;
  }

  // Local names: one file per distinct URL, never a path outside the folder.
  std::set<std::string> taken = {PlaylistNameFor(source_.vid()), ManifestNameFor(source_.vid())};
  std::map<std::string, std::string> nameOfUrl;
  std::vector<std::pair<std::string, std::string>> files;  // URL, local name
  localNames_.clear();
  // One ordinal per ref kind, indexed by the enum value. It advances only for a new URL, so names
  // are numbered by distinct file.
  std::size_t ordinal[3] = {0, 0, 0};
  for (const auto& ref : playlist.refs) {
    std::string url = ResolveUrl(playlistUrl, ref.uri);
    if (url.empty()) {
      Fail(kErrorNotHls, "unusable URI \"" + ref.uri + "\" in " + playlistUrl);
      return;
    }
    // A URL used by several refs, such as one key shared by many segments, gets a single file.
    // localNames_ still holds one entry per ref, in refs order, as RewritePlaylist expects.
    auto found = nameOfUrl.find(url);
    if (found == nameOfUrl.end()) {
      std::string name = LocalNameFor(ref, ordinal[static_cast<int>(ref.kind)]++, taken);
      found = nameOfUrl.emplace(url, name).first;
      files.emplace_back(url, name);
    }
    localNames_.push_back(found->second);
  }
  std::string manifest;
  for (const auto& f : files) manifest += f.second + "\n";
  std::string why;
  // The manifest is written before any download, so DeleteFile can find the files even if the
  // process dies midway.
  if (!WriteFileAtomically(dir + "/" + ManifestNameFor(source_.vid()), manifest, why)) {
    Fail(kErrorWrite, why);
    return;
  }

  // Bytes already here count towards the progress.
  std::int64_t done = 0;
  std::size_t filesDone = 0;
  for (const auto& f : files) {
    // A finished file counts whole and as done; otherwise the size of its .part file counts, so
    // progress resumes where it stopped.
    std::int64_t whole = SizeOf(dir + "/" + f.second);
    if (whole >= 0) {
      done += whole;
      ++filesDone;
    } else {
      done += std::max<std::int64_t>(0, SizeOf(dir + "/" + f.second + ".part"));
    }
  }
  MediaDownloaderListener* listener = Listener();
  int lastPercent = -1;
  auto report = [&] {
    int percent;
    if (track.size > 0) {
      // With a known track size: 450 of 1000 bytes gives 45. Otherwise finished files over all
      // files is used. Values are capped at 99, so 100 is reported only after the playlist is
      // written.
      percent = static_cast<int>(done * 100 / track.size);
    } else {
      percent = static_cast<int>(filesDone * 100 / files.size());
    }
    percent = std::clamp(percent, 0, 99);
    // Only changes are reported, so repeated byte deltas do not send the same percent twice.
    if (percent != lastPercent) {
      lastPercent = percent;
      if (listener) listener->OnDownloadingProgress(this, percent);
    }
  };
  report();
  SegmentFetcher fetcher(
      CurrentServiceConfig().caFile, [this] { return stop_.load(); },
      [&](std::int64_t delta) {
        done += delta;
        report();
      });
  for (const auto& [url, name] : files) {
    if (stop_) return;
    std::string path = dir + "/" + name;
    // A file already present under its final name counts as complete and is skipped.
    if (SizeOf(path) >= 0) continue;
    FetchOutcome outcome = fetcher.FetchWithRetry(url, path, attempts, backoffMs);
    switch (outcome.kind) {
      case FetchOutcome::Ok:
        ++filesDone;
        report();
        break;
      case FetchOutcome::Stopped:
        return;
      case FetchOutcome::WriteFailed:
        Fail(kErrorWrite, outcome.message);
        return;
      case FetchOutcome::Transient:
      case FetchOutcome::Permanent:
        Fail(kErrorSegment, outcome.message);
        return;
    }
  }
  // Checks that every file is on disk before the playlist is written.
  for (const auto& f : files) {
    if (SizeOf(dir + "/" + f.second) < 0) {
      Fail(kErrorSegment, "missing " + f.second + " after the download");
      return;
    }
  }
  if (stop_) return;
  if (listener) listener->OnProcessingProgress(this, 0);
  // The rewritten playlist is written only after every file it names is on disk.
  if (!WriteFileAtomically(dir + "/" + PlaylistNameFor(source_.vid()), RewritePlaylist(playlist, localNames_), why)) {
    Fail(kErrorWrite, why);
    return;
  }
  if (listener) {
    listener->OnProcessingProgress(this, 100);
    listener->OnDownloadingProgress(this, 100);
    listener->OnCompletion(this);
  }
}

}  // namespace vod
