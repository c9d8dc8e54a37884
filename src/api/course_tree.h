// The account's course tree: exams, group packages, single packages and loose classes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "api/course_records.h"

// One process-wide store. Filled by ParseGetMyCourse on the login thread before the
// main window exists, read by the main window after the login thread's completion
// message, emptied at logout on the UI thread: never touched by two threads at once.
struct CourseTree {
  std::map<int32_t, std::string> exams;
  std::map<int32_t, std::vector<PackageInfo>> gpPackage;
  std::vector<SinglePackageInfo> singlePackage;
  std::vector<ClassInfo> classes;

  void Clear();
  static CourseTree& Get();
};

// Map key of an exam id: the decimal value of its leading digits (after optional
// blanks and sign), 0 when there are none, clamped to 32 bits.
int32_t ExamKey(const std::string& id);
