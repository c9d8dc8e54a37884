// Avatar cache: one picture per account, fetched by the worker pool.
#include "download/avatar_cache.h"

#include <unistd.h>

#include <mutex>
#include <set>

#include "download/file_download.h"
#include "download/safe_file_name.h"
#include "shell/files.h"
#include "shell/folders.h"
#include "shell/text.h"
#include "storage/thread_pool.h"

namespace {

// Pictures queued or downloading: a second request for the same file while the
// first runs would append the picture twice.
std::mutex gPendingMutex;
std::set<std::string> gPending;

void QueueAvatar(const DownloadRecord& record) {
  {
    std::lock_guard lock(gPendingMutex);
    if (!gPending.insert(record.folder).second) return;
  }
  const bool queued = ThreadPool::QueueTask([record] {
    DownloadFile(record);
    std::lock_guard lock(gPendingMutex);
    gPending.erase(record.folder);
  });
  if (!queued) {
    std::lock_guard lock(gPendingMutex);
    gPending.erase(record.folder);
  }
}

}  // namespace

std::string GetCachedAvatarPath(win::HWND owner, const std::string& url) {
  if (url.empty()) return {};
  const std::string name = FileNameOfUrl(url);
  if (name.empty()) return {};
  const std::string folder = GetAvatarDir();
  const std::string path = folder + SafeFileName(name);
  if (access(path.c_str(), F_OK) != 0) {
    DownloadRecord record;
    record.state = DS_WAITING;
    record.kind = DT_AVATAR;
    record.window = owner;
    record.url = url;
    record.folder = path;
    QueueAvatar(record);
    return {};
  }
  DeleteFolderFiles(folder, path);
  return path;
}
