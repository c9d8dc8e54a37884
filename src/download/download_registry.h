// The process-wide registry of every download, grouped by kind (videos, handouts)
// and by class.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "download/download_record.h"

struct DownloadClassGroup {
  std::string classId;
  std::string className;
  std::vector<DownloadRecord> records;
};

// Thread contract: any thread. Every operation holds one mutex for its whole
// duration and hands out copies, never references into the registry. Only
// DT_VIDEO and DT_DOCUMENT have lists; any other kind does nothing and answers
// false or 0.
class DownloadRegistry {
 public:
  // Created on first use, never destroyed.
  static DownloadRegistry& Get();

  // Appends an empty group when no group has classId (true). Otherwise false, and
  // for DT_VIDEO the existing group is pruned of records whose total size exceeds
  // the size of their folder path.
  bool AddClassGroup(const std::string& classId, const std::string& className, int kind);
  // Copies the first record of the class with this item id into out.
  bool FindRecord(const std::string& classId, const std::string& itemId, DownloadRecord& out, int kind);
  // Adds a copy unless the class already holds the item id; makes the group when
  // missing and takes the record's class name. True when a copy was added.
  bool AddRecord(const DownloadRecord& record, int kind);
  // Appends a copy to the existing group of the record's class, without a duplicate
  // check; false when there is no such group.
  bool AppendRecord(const DownloadRecord& record, int kind);
  // Overwrites the first record with the same class id and item id.
  bool UpdateRecord(const DownloadRecord& record, int kind);
  // Removes every record with this item id from every group of this class; groups
  // stay, even when empty. True when a record was removed.
  bool RemoveRecord(const std::string& classId, const std::string& itemId, int kind);
  int CountRecords(int kind);
  // A copy of the whole list of groups of a kind, for the download windows' trees.
  std::vector<DownloadClassGroup> CopyList(int kind);
  // Drops every group of every kind (teardown, and between tests).
  void Clear();

 private:
  DownloadRegistry() = default;
  std::vector<DownloadClassGroup>* ListOf(int kind);

  std::mutex mutex_;
  std::vector<DownloadClassGroup> videos_;
  std::vector<DownloadClassGroup> documents_;
};
