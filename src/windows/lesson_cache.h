// LessonCache: the lessons of every class loaded since the main window opened, by
// class id. Filled from a class's first successful reply and never replaced while
// the main window lives; the player window's progress report updates the learned
// seconds. Emptied when the main window closes for real. Used on the UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "api/course_records.h"

class LessonCache {
 public:
  static LessonCache& Get();

  bool Has(const std::string& classId) const { return classes_.count(classId) != 0; }
  // Stores the lessons unless the class already has an entry (false then).
  bool PutIfAbsent(const std::string& classId, std::vector<LessonInfo> lessons);
  // The class's lessons, or null.
  const std::vector<LessonInfo>* Lessons(const std::string& classId) const;
  // Sets "learned_duration" of every lesson of the class with this video id; true
  // when one was found.
  bool SetLearned(const std::string& classId, const std::string& videoId, int64_t learnedSeconds);
  void Clear() { classes_.clear(); }

 private:
  std::map<std::string, std::vector<LessonInfo>> classes_;
};
