// The school's course data as the client holds it: plain value records, all text
// fields UTF-8 strings filled only from JSON strings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HandoutInfo {
  std::string id;
  std::string class_id;
  std::string name;
  std::string sort;
  std::string file_size;
  std::string file_url;
  std::string create_time;
  std::string last_time;
  std::string is_delete;
};

struct ClassInfo {
  std::string id;
  std::string name;
  std::string img;
  std::string subject_id;
  std::string exam_id;
  std::string deadline;
  std::vector<HandoutInfo> handouts;  // "jiangyi"
};

struct SubjectInfo {
  std::string subject;
  std::vector<ClassInfo> classes;
};

struct PackageInfo {
  std::string id;
  std::string img;
  std::string name;
  std::string deadline;
  std::vector<SubjectInfo> subjects;  // the package's "classes"
};

struct SinglePackageInfo {
  std::string id;
  std::string img;
  std::string name;
};

struct TeacherInfo {
  std::string id;
  std::string name;
  std::string title;
  std::string main_subject;
  std::string avatar;
  std::string desc;
};

struct LessonInfo {
  std::string id;
  std::string sort;
  std::string name;
  std::string duration;
  std::string material_download;
  std::string video;  // the lesson's video id
  std::string high_video;
  std::string csw_id;
  std::string learned_duration;  // seconds from which playing resumes
  std::string finished_time;
};

struct ClassDetail {
  bool hasOld = false;
  bool isTwoTeacher = false;
  int32_t lessonIndex = 0;
  std::string classId;
  std::string className;
  std::string deadline;
  std::string lastLearnLessonId;
  std::string lastLearnedDuration;
  std::string lessonNum;
  std::vector<TeacherInfo> teachers;
  std::vector<LessonInfo> lessons;
};
