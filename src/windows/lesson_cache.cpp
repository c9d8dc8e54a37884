/*
 * Keeps one process-wide lesson vector per class id in a std::map, made on first use by Get.
 * PutIfAbsent only adds entries and never overwrites one. SetLearned edits the stored
 * learned_duration text in place.
 */
#include "windows/lesson_cache.h"

LessonCache& LessonCache::Get() {
  static LessonCache cache;
  return cache;
}

bool LessonCache::PutIfAbsent(const std::string& classId, std::vector<LessonInfo> lessons) {
  // emplace leaves an existing entry untouched and returns false for it.
  return classes_.emplace(classId, std::move(lessons)).second;
}

const std::vector<LessonInfo>* LessonCache::Lessons(const std::string& classId) const {
  auto it = classes_.find(classId);
  return it == classes_.end() ? nullptr : &it->second;
}

bool LessonCache::SetLearned(const std::string& classId, const std::string& videoId, int64_t learnedSeconds) {
  auto it = classes_.find(classId);
  if (it == classes_.end()) return false;
  bool found = false;
  // Updates every lesson with this video id, not just the first.
  for (LessonInfo& lesson : it->second) {
    if (lesson.video != videoId) continue;
    lesson.learned_duration = std::to_string(learnedSeconds);
    found = true;
  }
  return found;
}
