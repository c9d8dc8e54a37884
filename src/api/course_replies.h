// The course operations: send the request, read the reply into the course records.
#pragma once

#include <cstdint>
#include <string>

#include "api/course_records.h"
#include "api/course_tree.h"

// Fills CourseTree::Get(); the login thread calls it once per login.
void ParseGetMyCourse();
// True for code 200 and for 500 (a class without content); false when the login is no
// longer valid or the reply did not parse.
bool ParseMyCourseList(const std::string& classId, ClassDetail& detail);
// The play authorisation of vid, empty on failure.
std::string ParseGetPalyVideoCode(const std::string& vid);
// Download URL of vid, empty on failure; size receives "Size" when it is a 64-bit integer.
std::string ParseGetVideoInfo(const std::string& vid, int64_t& size);
// True when the server took the position.
bool ParseUpLearnRecord(const std::string& seconds, const std::string& lessonId);

// The reply halves of the operations above, for replies already received.
namespace replies {
void GetMyCourse(std::string reply, CourseTree& tree);
bool MyCourseList(std::string reply, ClassDetail& detail);
std::string GetPalyVideoCode(std::string reply);
std::string GetVideoInfo(std::string reply, int64_t& size);
bool UpLearnRecord(std::string reply);
}  // namespace replies
