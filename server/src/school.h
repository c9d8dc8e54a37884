// The demo school's catalogue and accounts, read once from the JSON fixture at start.
// Immutable after Load, so route handlers on any thread may read it.
#pragma once

#include <map>
#include <string>
#include <vector>

struct SchoolLesson {
  std::string id, sort, name, duration, material_download, video, high_video, csw_id, finished_time;
  // The prepared media this lesson's video plays: every lesson has its own video id, and
  // the demo school plays them from a few prepared media. Empty in the fixture: the
  // media named like the video.
  std::string media;
};

struct SchoolHandout {
  std::string id, class_id, name, sort, create_time, last_time, is_delete;
  int kbytes = 0;
  bool chunked = false;  // served without Content-Length
};

struct SchoolClass {
  std::string id, name, img, subject_id, exam_id, deadline;
  std::vector<std::string> teachers;
  std::vector<SchoolLesson> lessons;
  std::vector<SchoolHandout> handouts;
};

struct SchoolTeacher {
  std::string id, name, title, main_subject, avatar, desc;
};

struct SchoolSubject {
  std::string subject;
  std::vector<std::string> classes;
};

struct SchoolPackage {
  std::string id, exam_id, name, img, deadline;
  std::vector<SchoolSubject> subjects;
};

struct SchoolSingle {
  std::string id, name, img;
};

struct SchoolExam {
  std::string id, name;
};

struct SchoolAccount {
  std::string id, username, salt, password_pbkdf2,  // PBKDF2-HMAC-SHA-256, 10000 rounds, hex
      mobile, nickname, realname, balance, qq, email, address_id, address,
      avatar, login_time;
  std::vector<std::string> exams, packages, singles, classes;
};

class School {
 public:
  bool Load(const std::string& path, std::string& error);

  const SchoolAccount* FindAccount(const std::string& username) const;
  const SchoolAccount* FindByMobile(const std::string& mobile) const;
  const SchoolClass* FindClass(const std::string& id) const;
  const SchoolTeacher* FindTeacher(const std::string& id) const;
  const SchoolPackage* FindPackage(const std::string& id) const;
  const SchoolSingle* FindSingle(const std::string& id) const;
  const SchoolExam* FindExam(const std::string& id) const;
  const SchoolHandout* FindHandout(const std::string& id) const;
  // Every class an account can open: loose classes and those of its packages.
  std::vector<std::string> ClassesOf(const SchoolAccount& account) const;
  bool OwnsClass(const SchoolAccount& account, const std::string& classId) const;
  // The class holding lessonId, or null.
  const SchoolClass* ClassOfLesson(const std::string& lessonId) const;
  bool KnownVideo(const std::string& vid) const;
  // The prepared media (a folder under ASSETS/media) a lesson's video id plays; empty
  // for a video no lesson has.
  std::string MediaOfVideo(const std::string& vid) const;
  // True when password matches the account's PBKDF2 hash (accounts without a password
  // never match).
  static bool PasswordMatches(const SchoolAccount& account, const std::string& password);

  std::vector<SchoolExam> exams;
  std::vector<SchoolTeacher> teachers;
  std::vector<SchoolClass> classes;
  std::vector<SchoolPackage> packages;
  std::vector<SchoolSingle> singles;
  std::vector<SchoolAccount> accounts;

 private:
  // Fails when one video id would play two different media.
  bool MapVideosToMedia(std::string& error);

  std::map<std::string, std::string> videoMedia_;  // video and high_video ids -> media
};
