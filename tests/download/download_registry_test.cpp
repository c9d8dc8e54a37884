// The download registry: the operations per kind, duplicates, removal, pruning of
// video groups, copies handed out, and concurrent use.
#include "download/download_registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace {

// Builds a minimal record for a test. The class name comes from the class id, so "c1" becomes
// "class c1". The kind defaults to a document.
DownloadRecord Rec(const std::string& classId, const std::string& itemId, int kind = DT_DOCUMENT) {
  DownloadRecord r;
  r.classId = classId;
  r.itemId = itemId;
  r.className = "class " + classId;
  r.kind = kind;
  return r;
}

class DownloadRegistryTest : public ::testing::Test {
 protected:
  // The registry is a single process-wide instance. Clearing it before and after each test stops
  // records from leaking into the next test.
  void SetUp() override { reg.Clear(); }
  void TearDown() override { reg.Clear(); }
  // This reference points to the shared instance. It is not a fresh registry for each fixture.
  DownloadRegistry& reg = DownloadRegistry::Get();
};

TEST_F(DownloadRegistryTest, OtherKindsDoNothing) {
  // Each of these values falls outside the two lists the registry keeps. Every operation has to
  // reject it and create nothing.
  for (int kind : {0, 1, 4, -1}) {
    SCOPED_TRACE(kind);
    DownloadRecord out;
    EXPECT_FALSE(reg.AddClassGroup("c1", "n", kind));
    EXPECT_FALSE(reg.AddRecord(Rec("c1", "i1", kind), kind));
    EXPECT_FALSE(reg.AppendRecord(Rec("c1", "i1", kind), kind));
    EXPECT_FALSE(reg.UpdateRecord(Rec("c1", "i1", kind), kind));
    EXPECT_FALSE(reg.FindRecord("c1", "i1", out, kind));
    EXPECT_FALSE(reg.RemoveRecord("c1", "i1", kind));
    EXPECT_EQ(reg.CountRecords(kind), 0);
    EXPECT_TRUE(reg.CopyList(kind).empty());
  }
  // None of the rejected calls above may have landed in the video or document lists.
  EXPECT_EQ(reg.CountRecords(DT_VIDEO) + reg.CountRecords(DT_DOCUMENT), 0);
}

TEST_F(DownloadRegistryTest, AddFindUpdateAndRemove) {
  EXPECT_TRUE(reg.AddRecord(Rec("c1", "d1"), DT_DOCUMENT));
  EXPECT_FALSE(reg.AddRecord(Rec("c1", "d1"), DT_DOCUMENT));  // already registered
  EXPECT_TRUE(reg.AddRecord(Rec("c1", "d1"), DT_VIDEO));      // the kinds are separate lists
  DownloadRecord renamed = Rec("c1", "d2");
  renamed.className = "Renamed";
  EXPECT_TRUE(reg.AddRecord(renamed, DT_DOCUMENT));
  // CountRecords counts records, not groups: d1 and d2 share the single c1 group.
  EXPECT_EQ(reg.CountRecords(DT_DOCUMENT), 2);
  auto list = reg.CopyList(DT_DOCUMENT);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].className, "Renamed");  // the group takes the newest class name

  DownloadRecord out;
  ASSERT_TRUE(reg.FindRecord("c1", "d1", out, DT_DOCUMENT));
  out.state = DS_PAUSED;  // a copy: the registry is unchanged until UpdateRecord
  DownloadRecord again;
  reg.FindRecord("c1", "d1", again, DT_DOCUMENT);
  // The stored record still has the state it was added with. Changing the local copy did not reach
  // it.
  EXPECT_EQ(again.state, DS_WAITING);
  EXPECT_TRUE(reg.UpdateRecord(out, DT_DOCUMENT));
  reg.FindRecord("c1", "d1", again, DT_DOCUMENT);
  EXPECT_EQ(again.state, DS_PAUSED);
  // UpdateRecord finds a record by class and item. An unknown class returns false and adds
  // nothing, as the next lookup confirms.
  EXPECT_FALSE(reg.UpdateRecord(Rec("c2", "d1"), DT_DOCUMENT));
  EXPECT_FALSE(reg.FindRecord("c2", "d1", out, DT_DOCUMENT));

  EXPECT_FALSE(reg.RemoveRecord("nope", "d1", DT_DOCUMENT));
  EXPECT_TRUE(reg.RemoveRecord("c1", "d1", DT_DOCUMENT));
  EXPECT_TRUE(reg.RemoveRecord("c1", "d2", DT_DOCUMENT));
  ASSERT_EQ(reg.CopyList(DT_DOCUMENT).size(), 1u);  // the empty group stays
  EXPECT_TRUE(reg.CopyList(DT_DOCUMENT)[0].records.empty());
  // The video copy added earlier is untouched by removals from the document list.
  EXPECT_EQ(reg.CountRecords(DT_VIDEO), 1);
}

TEST_F(DownloadRegistryTest, AppendNeedsAGroupAndAllowsDuplicates) {
  // AppendRecord fails when the class has no group yet. AddRecord, by contrast, created the group
  // itself.
  EXPECT_FALSE(reg.AppendRecord(Rec("c1", "d1"), DT_DOCUMENT));
  EXPECT_TRUE(reg.AddClassGroup("c1", "Class", DT_DOCUMENT));
  // A second AddClassGroup for an existing class returns false.
  EXPECT_FALSE(reg.AddClassGroup("c1", "Class", DT_DOCUMENT));
  EXPECT_TRUE(reg.AppendRecord(Rec("c1", "d1"), DT_DOCUMENT));
  // Unlike AddRecord, AppendRecord does not reject an item that is already present.
  EXPECT_TRUE(reg.AppendRecord(Rec("c1", "d1"), DT_DOCUMENT));
  EXPECT_EQ(reg.CountRecords(DT_DOCUMENT), 2);
  EXPECT_TRUE(reg.RemoveRecord("c1", "d1", DT_DOCUMENT));  // removes both
  EXPECT_EQ(reg.CountRecords(DT_DOCUMENT), 0);
}

TEST_F(DownloadRegistryTest, ReAddingAVideoGroupPrunesRecordsLargerThanTheirPath) {
  const auto dir = std::filesystem::temp_directory_path() / "qalm-registry-prune";
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "lesson.bin").string();
  // A 100-byte file serves as the on-disk size that the totals are compared against.
  std::ofstream(file) << std::string(100, 'x');

  // Pruning compares each record's totalSize with the size reported for its folder path.
  auto video = [&](const std::string& id, int64_t total, const std::string& folder) {
    DownloadRecord r = Rec("c1", id, DT_VIDEO);
    r.totalSize = total;
    r.folder = folder;
    return r;
  };
  ASSERT_TRUE(reg.AddClassGroup("c1", "Class", DT_VIDEO));
  reg.AppendRecord(video("folder", 5000, dir.string()), DT_VIDEO);  // a folder reports 0: pruned
  // The path does not exist, so it counts as smaller than the total of 1.
  reg.AppendRecord(video("missing", 1, (dir / "gone").string()), DT_VIDEO);
  // A total of 100 equals the 100-byte file, so this record is not larger than its path and stays.
  reg.AppendRecord(video("complete", 100, file), DT_VIDEO);
  // A total of 0 is never larger than what the folder reports, so this record stays.
  reg.AppendRecord(video("unknown-size", 0, dir.string()), DT_VIDEO);
  // The call returns false because the group exists, yet it still prunes the existing records.
  EXPECT_FALSE(reg.AddClassGroup("c1", "Class", DT_VIDEO));
  std::vector<std::string> kept;
  const auto videos = reg.CopyList(DT_VIDEO);
  for (const auto& r : videos[0].records) kept.push_back(r.itemId);
  // The kept records keep their insertion order.
  EXPECT_EQ(kept, (std::vector<std::string>{"complete", "unknown-size"}));

  // Handout groups are never pruned.
  reg.AddClassGroup("c1", "Class", DT_DOCUMENT);
  // With a total of 5000 in a folder, this record would be pruned if it were a video.
  DownloadRecord doc = video("doc", 5000, dir.string());
  reg.AppendRecord(doc, DT_DOCUMENT);
  reg.AddClassGroup("c1", "Class", DT_DOCUMENT);
  EXPECT_EQ(reg.CountRecords(DT_DOCUMENT), 1);
  std::filesystem::remove_all(dir);
}

TEST_F(DownloadRegistryTest, ConcurrentUseKeepsEveryRecord) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Four threads each add 200 records with ids unique to that thread, spread over five classes
    // c0 to c4. That gives 800 distinct records in total.
    threads.emplace_back([this, t] {
      for (int i = 0; i < 200; ++i) {
        DownloadRecord r = Rec("c" + std::to_string(i % 5), std::to_string(t) + "-" + std::to_string(i));
        reg.AddRecord(r, DT_DOCUMENT);
        DownloadRecord out;
        reg.FindRecord(r.classId, r.itemId, out, DT_DOCUMENT);
        // Each thread updates only its own record. So every record should end up DS_DONE unless an
        // update is lost.
        out.state = DS_DONE;
        reg.UpdateRecord(out, DT_DOCUMENT);
        // CopyList runs here only so that reads overlap the writes of the other threads.
        reg.CopyList(DT_DOCUMENT);
      }
    });
  }
  for (auto& th : threads) th.join();
  // 4 × 200 = 800: any lost insert would show up as a lower count.
  EXPECT_EQ(reg.CountRecords(DT_DOCUMENT), 800);
  for (const auto& group : reg.CopyList(DT_DOCUMENT))
    for (const auto& r : group.records) EXPECT_EQ(r.state, DS_DONE);
}

}  // namespace
