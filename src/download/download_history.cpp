// Restoring downloads: the course database's rows turned into registry records.
#include "download/download_history.h"

#include <charconv>

#include "download/download_registry.h"
#include "shell/log.h"
#include "shell/sysinfo.h"
#include "shell/text.h"
#include "storage/course_db.h"

int64_t ParseStoredNumber(const std::string& text) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  // from_chars takes an optional leading minus but no plus or blanks; "1024" gives 1024, while
  // "12kb", "", " 5" or a value beyond int64 all give 0.
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return 0;
  return value;
}

void RestoreClassGroups(int kind) {
  for (const StoredClass& row : CourseDB::Get().GetAllClass(kind))
    DownloadRegistry::Get().AddClassGroup(row.classId, row.className, kind);
}

void RestoreLessons(const std::string& classId, const std::string& className, win::HWND owner) {
  // AppendRecord drops records whose class has no group, so RestoreClassGroups must have run for
  // this kind first.
  for (const StoredLesson& row : CourseDB::Get().GetLesson(classId)) {
    DownloadRecord record;
    record.classId = row.classId;
    record.itemId = row.vid;
    record.displayName = Utf8ToAnsi(row.name);
    record.url = row.url;
    record.totalSize = ParseStoredNumber(row.fsize);
    record.folder = Utf8ToAnsi(row.localFile);
    // The status column holds a DownloadState number: "2" restores as DS_PAUSED, and an unparsable
    // status as DS_WAITING.
    record.state = static_cast<int32_t>(ParseStoredNumber(row.status));
    record.className = className;
    record.window = owner;
    record.downloaded = static_cast<int64_t>(GetFileSizeOf(record.folder));
    record.kind = DT_VIDEO;
    LogNormal("从数据库读取已下载数据");
    DownloadRegistry::Get().AppendRecord(record, DT_VIDEO);
  }
}

void RestoreDocments(const std::string& classId, const std::string& className, win::HWND owner) {
  for (const StoredDocment& row : CourseDB::Get().GetDocment(classId)) {
    DownloadRecord record;
    record.classId = row.classId;
    record.itemId = row.did;
    record.displayName = Utf8ToAnsi(row.name);
    record.url = row.url;
    record.totalSize = ParseStoredNumber(row.fsize);
    record.folder = Utf8ToAnsi(row.localFile);
    record.state = DS_WAITING;
    record.className = className;
    record.window = owner;
    // Handouts keep sizes in KiB, truncated, so a 5000-byte file counts as 4.
    record.downloaded = static_cast<int64_t>(GetFileSizeOf(record.folder) / 1024);
    record.kind = DT_DOCUMENT;
    // AppendRecord does not look for an existing item id, so restoring the same class twice lists
    // each handout twice.
    DownloadRegistry::Get().AppendRecord(record, DT_DOCUMENT);
  }
}
