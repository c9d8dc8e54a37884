// Folder walks with opendir(3); entries are sorted so results do not depend on the
// file system's order.
#include "shell/files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

// folder is true only for a real directory: lstat does not follow symbolic links, so a link to a
// folder counts as a file.
struct Entry {
  std::string name;
  bool folder;
};

// folder must already end in '/' because names are appended to it directly. Entries are appended
// and sorted by byte order of name. The result is false only when opendir fails; an entry whose
// lstat fails counts as a file.
bool List(const std::string& folder, std::vector<Entry>& entries) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  while (struct dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    const bool isFolder = lstat((folder + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    entries.push_back({name, isFolder});
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return true;
}

std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path.push_back('/');
  return path;
}

}  // namespace

// Subfolders are emptied and removed by the recursive call. Results of unlink, rmdir and the
// recursion are ignored. keep matches anywhere in the full path, so keep ".log" spares base +
// "a/x.log".
bool DeleteFolderFiles(const std::string& folder, const std::string& keep) {
  const std::string base = WithSlash(folder);
  std::vector<Entry> entries;
  if (!List(base, entries)) return false;
  for (const Entry& e : entries) {
    const std::string path = base + e.name;
    if (e.folder)
      DeleteFolderFiles(path, keep);
    else if (path.find(keep) == std::string::npos)
      unlink(path.c_str());
  }
  rmdir(base.c_str());
  return true;
}

// Subfolders are skipped, but symbolic links are returned as files.
std::string FindFirstFileIn(const std::string& folder) {
  const std::string base = WithSlash(folder);
  std::vector<Entry> entries;
  if (!List(base, entries)) return {};
  for (const Entry& e : entries) {
    if (!e.folder) return base + e.name;
  }
  return {};
}
