// Course replies. Sub-arrays that are missing or of another type are skipped; an array
// holding something other than objects makes the whole reply unreadable. A course tree
// is read into a working copy and kept only when all of it was readable, so a bad
// reply never leaves a half-filled tree.
#include "api/course_replies.h"

#include "api/api_requests.h"
#include "api/course_tree.h"
#include "reply_reader.h"
#include "shell/log.h"

namespace replies {

namespace {

using rapidjson::Value;

// Entries follow the order in which replies usually list their keys, because ReadStrings tries the
// field after the last match first; a table holds at most 32 entries.
constexpr StringField<HandoutInfo> kHandoutFields[] = {
    {"id", &HandoutInfo::id},           {"class_id", &HandoutInfo::class_id},
    {"name", &HandoutInfo::name},       {"sort", &HandoutInfo::sort},
    {"file_size", &HandoutInfo::file_size}, {"file_url", &HandoutInfo::file_url},
    {"create_time", &HandoutInfo::create_time}, {"last_time", &HandoutInfo::last_time},
    {"is_delete", &HandoutInfo::is_delete}};

constexpr StringField<ClassInfo> kClassFields[] = {
    {"id", &ClassInfo::id},         {"name", &ClassInfo::name},       {"img", &ClassInfo::img},
    {"subject_id", &ClassInfo::subject_id}, {"exam_id", &ClassInfo::exam_id}, {"deadline", &ClassInfo::deadline}};

constexpr StringField<TeacherInfo> kTeacherFields[] = {
    {"id", &TeacherInfo::id},       {"name", &TeacherInfo::name},     {"title", &TeacherInfo::title},
    {"main_subject", &TeacherInfo::main_subject}, {"avatar", &TeacherInfo::avatar}, {"desc", &TeacherInfo::desc}};

constexpr StringField<LessonInfo> kLessonFields[] = {
    {"id", &LessonInfo::id},
    {"sort", &LessonInfo::sort},
    {"name", &LessonInfo::name},
    {"duration", &LessonInfo::duration},
    {"material_download", &LessonInfo::material_download},
    {"video", &LessonInfo::video},
    {"high_video", &LessonInfo::high_video},
    {"csw_id", &LessonInfo::csw_id},
    {"learned_duration", &LessonInfo::learned_duration},
    {"finished_time", &LessonInfo::finished_time}};

// Each reader returns false at the first element that is not an object.
template <typename Record, size_t N>
bool ReadObjects(const Value* array, const StringField<Record> (&fields)[N], std::vector<Record>& out) {
  // A missing or non-array member counts as success and leaves out untouched, which lets
  // MyCourseList tell "absent" apart from "empty".
  if (array == nullptr) return true;
  out.reserve(array->Size());
  for (const auto& e : array->GetArray()) {
    // Records read before the bad element stay in out; every caller drops out or the whole working
    // copy when this returns false.
    if (!e.IsObject()) return false;
    ReadStrings(e, fields, out.emplace_back());
  }
  return true;
}

// Cleared first so that, in a working copy of an earlier tree, the class's handouts are replaced
// by the reply's rather than appended to them.
bool ReadHandouts(const Value& array, std::vector<HandoutInfo>& out) {
  out.clear();
  out.reserve(array.Size());
  for (const auto& e : array.GetArray()) {
    if (!e.IsObject()) return false;
    ReadStrings(e, kHandoutFields, out.emplace_back());
  }
  return true;
}

// Resized rather than appended: the list takes the reply's length, for example 3 earlier classes
// and a reply of 2 leave 2. A kept element is overwritten field by field, so a key absent from the
// reply keeps the earlier value.
bool ReadClasses(const Value& array, std::vector<ClassInfo>& out) {
  out.resize(array.Size());
  size_t i = 0;
  for (const auto& e : array.GetArray()) {
    if (!e.IsObject()) return false;
    ClassInfo& c = out[i++];
    // "jiangyi" is picked up in the same pass over the members; a missing or non-array value
    // leaves the handouts as they were.
    const Value* j = ReadStrings(e, kClassFields, c, "jiangyi");
    if (j != nullptr && j->IsArray() && !ReadHandouts(*j, c.handouts)) return false;
  }
  return true;
}

// Same resize-and-overwrite scheme as ReadClasses, one level up.
bool ReadSubjects(const Value& array, std::vector<SubjectInfo>& out) {
  out.resize(array.Size());
  size_t i = 0;
  for (const auto& e : array.GetArray()) {
    if (!e.IsObject()) return false;
    SubjectInfo& s = out[i++];
    ReadString(e, "subject", s.subject);
    // A "classes" that is not an array is skipped; only a non-object inside an array fails the
    // whole reply.
    if (const Value* c = Member(e, "classes"); c != nullptr && c->IsArray() && !ReadClasses(*c, s.classes)) {
      return false;
    }
  }
  return true;
}

const Value* ArrayMember(const Value& obj, std::string_view key) {
  const Value* v = Member(obj, key);
  return v != nullptr && v->IsArray() ? v : nullptr;
}

// Exams and group packages are inserted into maps and so add to what the tree already holds, while
// single packages and loose classes take the reply's length.
bool FillCourseTree(const Value& data, CourseTree& tree) {
  if (const Value* exams = ArrayMember(data, "exams")) {
    for (const auto& e : exams->GetArray()) {
      if (!e.IsObject()) return false;
      std::string id, name;
      ReadString(e, "id", id);
      ReadString(e, "name", name);
      // ExamKey maps "12", " 12" and "12x" to the same key, so these also count as repeats.
      tree.exams.emplace(ExamKey(id), name);  // a repeated id keeps its first name
    }
  }
  if (const Value* packages = ArrayMember(data, "gpPackage")) {
    for (const auto& e : packages->GetArray()) {
      if (!e.IsObject()) return false;
      PackageInfo p;
      ReadString(e, "id", p.id);
      ReadString(e, "img", p.img);
      ReadString(e, "name", p.name);
      ReadString(e, "deadline", p.deadline);
      if (const Value* s = ArrayMember(e, "classes"); s != nullptr && !ReadSubjects(*s, p.subjects)) return false;
      std::string examId;
      ReadString(e, "exam_id", examId);
      // Packages are grouped by the numeric key of "exam_id"; a missing or non-numeric id files
      // them under key 0.
      tree.gpPackage[ExamKey(examId)].push_back(std::move(p));
    }
  }
  if (const Value* singles = ArrayMember(data, "singlePackage")) {
    // Resized to the reply's count; elements at kept positions keep fields the reply omits.
    tree.singlePackage.resize(singles->Size());
    size_t i = 0;
    for (const auto& e : singles->GetArray()) {
      if (!e.IsObject()) return false;
      SinglePackageInfo& s = tree.singlePackage[i++];
      ReadString(e, "id", s.id);
      ReadString(e, "name", s.name);
      ReadString(e, "img", s.img);
    }
  }
  if (const Value* classes = ArrayMember(data, "classes"); classes != nullptr && !ReadClasses(*classes, tree.classes)) {
    return false;
  }
  return true;
}

// Parse with default code 200 and the message nested in "msg"; false when unparsable
// or not code 200 (with the matching log line).
bool ReadVodReply(std::string& reply, rapidjson::Document& doc, const char* logName) {
  // Default code 200 means a reply with no integer "code" counts as a success.
  if (!ParseReply(reply, doc, logName)) return false;
  const ReplyEnvelope env = ReadEnvelope(doc, 200, true);
  if (env.code != 200) {
    LogReplyFailure(logName, env);
    return false;
  }
  return true;
}

}  // namespace

void GetMyCourse(std::string reply, CourseTree& tree) {
  rapidjson::Document doc;
  if (!ParseReply(reply, doc, "ParseGetMyCourse")) return;
  // Default code 0 means a reply without an integer "code" is a failure, logged with code:0.
  const ReplyEnvelope env = ReadEnvelope(doc, 0);
  if (env.code != 200) {
    LogReplyFailure("ParseGetMyCourse", env);
    return;
  }
  // A 200 without an object "data" is logged as a success but leaves the tree untouched.
  if (env.data == nullptr) {
    LogNormal("GetMyCourse 200");
    return;
  }
  // Within one login the tree is empty here, and the copy costs nothing.
  CourseTree work;
  // Copies only when the tree already holds data, so that the working copy starts from it.
  if (!tree.exams.empty() || !tree.gpPackage.empty() || !tree.singlePackage.empty() || !tree.classes.empty()) {
    work = tree;
  }
  // On failure the real tree is left exactly as it was; only the working copy is dropped.
  if (!FillCourseTree(*env.data, work)) {
    LogError("ParseGetMyCourse ParseInsitu false");
    return;
  }
  LogNormal("GetMyCourse 200");
  if (ArrayMember(*env.data, "singlePackage") != nullptr) LogNormal("data singlePackage");
  if (ArrayMember(*env.data, "classes") != nullptr) LogNormal("data classes");
  // The tree is replaced only after the whole reply was read.
  tree = std::move(work);
}

bool MyCourseList(std::string reply, ClassDetail& detail) {
  rapidjson::Document doc;
  if (!ParseReply(reply, doc, "ParseMyCourseList")) return false;
  const ReplyEnvelope env = ReadEnvelope(doc, 0);
  if (env.code != 200) {
    LogReplyFailure("ParseMyCourseList", env);
    // 500 gives true with the detail unchanged; every other non-200 code gives false.
    return env.code == 500;
  }
  if (env.data == nullptr) return true;
  const Value& d = *env.data;
  // Read into fresh lists first, so a reply holding a non-object leaves the detail as it was.
  std::vector<TeacherInfo> teachers;
  std::vector<LessonInfo> lessons;
  // Both lists are read before either is assigned, so a failure in lessons also leaves the
  // teachers unchanged.
  if (!ReadObjects(ArrayMember(d, "teachers"), kTeacherFields, teachers) ||
      !ReadObjects(ArrayMember(d, "lessons"), kLessonFields, lessons)) {
    LogError("ParseMyCourseList ParseInsitu false");
    return false;
  }
  // Only a member that is present as an array replaces its list; an absent one keeps the earlier
  // list.
  if (ArrayMember(d, "teachers") != nullptr) detail.teachers = std::move(teachers);
  if (ArrayMember(d, "lessons") != nullptr) detail.lessons = std::move(lessons);
  // A "lessonIndex" that is missing or not a 32-bit integer leaves the previous value.
  if (const Value* v = Member(d, "lessonIndex"); v != nullptr && v->IsInt()) detail.lessonIndex = v->GetInt();
  if (const Value* v = Member(d, "hasOld"); v != nullptr && v->IsBool()) detail.hasOld = v->GetBool();
  if (const Value* v = Member(d, "isTwoTeacher"); v != nullptr && v->IsBool()) detail.isTwoTeacher = v->GetBool();
  // Each string is overwritten only when the reply holds it as a string.
  ReadString(d, "classId", detail.classId);
  ReadString(d, "className", detail.className);
  ReadString(d, "deadline", detail.deadline);
  ReadString(d, "lastLearnLessonId", detail.lastLearnLessonId);
  ReadString(d, "lastLearnedDuration", detail.lastLearnedDuration);
  ReadString(d, "lessonNum", detail.lessonNum);
  return true;
}

std::string GetPalyVideoCode(std::string reply) {
  rapidjson::Document doc;
  if (!ReadVodReply(reply, doc, "ParseGetPalyVideoCode")) return {};
  std::string vid, playauth;
  // Both values are read from the root object, not from "data"; only playauth is returned.
  ReadString(doc, "vid", vid);
  ReadString(doc, "playauth", playauth);
  return playauth;
}

std::string GetVideoInfo(std::string reply, int64_t& size) {
  rapidjson::Document doc;
  if (!ReadVodReply(reply, doc, "ParseGetVideoInfo")) return {};
  std::string url;
  ReadString(doc, "FileURL", url);
  // size is written only when "Size" is a 64-bit integer, so the caller's value survives every
  // other case.
  if (const Value* s = Member(doc, "Size"); s != nullptr && s->IsInt64()) size = s->GetInt64();
  return url;
}

bool UpLearnRecord(std::string reply) {
  rapidjson::Document doc;
  if (!ParseReply(reply, doc, "ParseUpLearnRecord")) return false;
  // With default 200 and a flat "msg", a reply without a code counts as taken.
  const ReplyEnvelope env = ReadEnvelope(doc, 200);
  if (env.code != 200) {
    LogReplyFailure("ParseUpLearnRecord", env);
    return false;
  }
  return true;
}

}  // namespace replies

// The reply halves take the reply by value because ParseReply parses it in place and overwrites
// its bytes.
void ParseGetMyCourse() { replies::GetMyCourse(MyCourseRequest(), CourseTree::Get()); }

bool ParseMyCourseList(const std::string& classId, ClassDetail& detail) {
  return replies::MyCourseList(MyClassRequest(classId), detail);
}

std::string ParseGetPalyVideoCode(const std::string& vid) { return replies::GetPalyVideoCode(PlayAuthRequest(vid)); }

std::string ParseGetVideoInfo(const std::string& vid, int64_t& size) {
  return replies::GetVideoInfo(PlayUriRequest(vid), size);
}

bool ParseUpLearnRecord(const std::string& seconds, const std::string& lessonId) {
  return replies::UpLearnRecord(LearnProgressRequest(seconds, lessonId));
}
