// The download registry: two lists of class groups behind one mutex.
#include "download/download_registry.h"

#include <algorithm>

#include "shell/log.h"
#include "shell/sysinfo.h"

namespace {

// Returns the first group with the id; the pointer lasts only until its list grows or is cleared.
DownloadClassGroup* FindGroup(std::vector<DownloadClassGroup>& list, const std::string& classId) {
  for (auto& group : list)
    if (group.classId == classId) return &group;
  return nullptr;
}

// Returns the first record with the item id; callers hold the registry mutex while they use it.
DownloadRecord* FindInGroup(DownloadClassGroup& group, const std::string& itemId) {
  for (auto& record : group.records)
    if (record.itemId == itemId) return &record;
  return nullptr;
}

// Drops the records whose expected size is more than what their path holds now;
// a video's folder path reports 0, so only records without a size survive.
void Prune(DownloadClassGroup& group) {
  LogNormal("发现下载项1");
  auto& records = group.records;
  for (auto it = records.begin(); it != records.end();) {
    LogNormal("发现下载项");
    if (it->totalSize > static_cast<int64_t>(GetFileSizeOf(it->folder))) {
      it = records.erase(it);
      LogNormal("删除下载项");
    } else {
      ++it;
    }
  }
}

}  // namespace

DownloadRegistry& DownloadRegistry::Get() {
  // Never deleted, so code running during process exit still finds a live registry; the local
  // static is initialized once even with concurrent first calls.
  static DownloadRegistry* registry = new DownloadRegistry();  // lives until the process ends
  return *registry;
}

std::vector<DownloadClassGroup>* DownloadRegistry::ListOf(int kind) {
  // Callers hold mutex_ while using the list; DT_AVATAR and other kinds give null, so every method
  // taking a kind then fails or reports empty.
  if (kind == DT_VIDEO) return &videos_;
  if (kind == DT_DOCUMENT) return &documents_;
  return nullptr;
}

bool DownloadRegistry::AddClassGroup(const std::string& classId, const std::string& className, int kind) {
  std::lock_guard lock(mutex_);
  auto* list = ListOf(kind);
  if (!list) return false;
  if (kind == DT_VIDEO) LogNormal("读取DT_VIDEO历史数据");
  if (DownloadClassGroup* group = FindGroup(*list, classId)) {
    // An existing video group is pruned rather than added again, and the answer is false, as for
    // an unknown kind.
    if (kind == DT_VIDEO) Prune(*group);
    return false;
  }
  list->push_back(DownloadClassGroup{classId, className, {}});
  return true;
}

bool DownloadRegistry::FindRecord(const std::string& classId, const std::string& itemId, DownloadRecord& out,
                                  int kind) {
  std::lock_guard lock(mutex_);
  auto* list = ListOf(kind);
  if (!list) return false;
  DownloadClassGroup* group = FindGroup(*list, classId);
  if (!group) return false;
  DownloadRecord* record = FindInGroup(*group, itemId);
  if (!record) return false;
  out = *record;
  return true;
}

bool DownloadRegistry::AddRecord(const DownloadRecord& record, int kind) {
  std::lock_guard lock(mutex_);
  auto* list = ListOf(kind);
  if (!list) return false;
  if (DownloadClassGroup* group = FindGroup(*list, record.classId)) {
    // An item already in the class is refused; a new one also renames the group to the record's
    // className.
    if (FindInGroup(*group, record.itemId)) return false;
    group->className = record.className;
    group->records.push_back(record);
    return true;
  }
  list->push_back(DownloadClassGroup{record.classId, record.className, {record}});
  return true;
}

bool DownloadRegistry::AppendRecord(const DownloadRecord& record, int kind) {
  std::lock_guard lock(mutex_);
  auto* list = ListOf(kind);
  if (!list) return false;
  DownloadClassGroup* group = FindGroup(*list, record.classId);
  // Unlike AddRecord, no group is created and no duplicate check is made.
  if (!group) return false;
  group->records.push_back(record);
  return true;
}

bool DownloadRegistry::UpdateRecord(const DownloadRecord& record, int kind) {
  std::lock_guard lock(mutex_);
  auto* list = ListOf(kind);
  if (!list) return false;
  for (auto& group : *list) {
    if (group.classId != record.classId) continue;
    // The caller's record replaces the stored one whole, state and window included; only the first
    // record with that item id in the class changes.
    if (DownloadRecord* found = FindInGroup(group, record.itemId)) {
      *found = record;
      return true;
    }
  }
  return false;
}

bool DownloadRegistry::RemoveRecord(const std::string& classId, const std::string& itemId, int kind) {
  std::lock_guard lock(mutex_);
  auto* list = ListOf(kind);
  if (!list) return false;
  // Every record of the class with the item id goes, so duplicates left by AppendRecord are
  // removed together.
  size_t removed = 0;
  for (auto& group : *list) {
    if (group.classId != classId) continue;
    removed += std::erase_if(group.records, [&](const DownloadRecord& r) { return r.itemId == itemId; });
  }
  return removed > 0;
}

int DownloadRegistry::CountRecords(int kind) {
  std::lock_guard lock(mutex_);
  auto* list = ListOf(kind);
  if (!list) return 0;
  size_t count = 0;
  // Sums over all groups, so groups of 3 and 2 records give 5.
  for (const auto& group : *list) count += group.records.size();
  return static_cast<int>(count);
}

std::vector<DownloadClassGroup> DownloadRegistry::CopyList(int kind) {
  std::lock_guard lock(mutex_);
  auto* list = ListOf(kind);
  // Returned as a copy made under the lock, so callers iterate it without the mutex while other
  // threads change the registry.
  return list ? *list : std::vector<DownloadClassGroup>{};
}

void DownloadRegistry::Clear() {
  std::lock_guard lock(mutex_);
  videos_.clear();
  documents_.clear();
}
