// The account's courses: the course tree, one class with its teachers and lessons
// (carrying the stored learning progress), and progress reports.
#include <charconv>

#include "envelope.h"
#include "form_body.h"
#include "json_out.h"
#include "profile_store.h"
#include "route_module.h"
#include "school.h"
#include "server_context.h"
#include "server_db.h"
#include "sessions.h"
#include "url_signer.h"

namespace {

// Writes one class with its handouts under "jiangyi". Its image and file addresses go through
// PublicUrl and SignedUrl.
void WriteClass(JsonOut& j, const ServerContext& ctx, const SchoolClass& c) {
  j.BeginObject()
      .Field("id", c.id)
      .Field("name", c.name)
      .Field("img", PublicUrl(ctx, c.img))
      .Field("subject_id", c.subject_id)
      .Field("exam_id", c.exam_id)
      .Field("deadline", c.deadline);
  j.Key("jiangyi").BeginArray();
  for (const auto& h : c.handouts) {
    // Handout "h1" gives "/files/handouts/h1.pdf", or "/files/stream/h1.pdf" when it is chunked,
    // before signing.
    const std::string path = (h.chunked ? "/files/stream/" : "/files/handouts/") + h.id + ".pdf";
    j.BeginObject()
        .Field("id", h.id)
        .Field("class_id", h.class_id)
        .Field("name", h.name)
        .Field("sort", h.sort)
        .Field("file_size", std::to_string(h.kbytes))
        .Field("file_url", SignedUrl(ctx, path))
        .Field("create_time", h.create_time)
        .Field("last_time", h.last_time)
        .Field("is_delete", h.is_delete)
        .EndObject();
  }
  j.EndArray().EndObject();
}

void MyCourse(ServerContext& ctx, const httplib::Request& req, httplib::Response& res) {
  // On null the handler returns and adds nothing more to the response.
  const SchoolAccount* a = RequireLogin(ctx, req, res);
  if (a == nullptr) return;
  const School& s = ctx.school;
  JsonOut j;
  j.BeginObject().Key("exams").BeginArray();
  // An id the school can't resolve is skipped, so the array may be shorter than the account's
  // list.
  for (const auto& id : a->exams) {
    if (const SchoolExam* e = s.FindExam(id)) j.BeginObject().Field("id", e->id).Field("name", e->name).EndObject();
  }
  // The current exam is the account's first exam id, or "" when it has none.
  j.EndArray().Field("curExam", a->exams.empty() ? "" : a->exams.front());
  j.Key("gpPackage").BeginArray();
  for (const auto& id : a->packages) {
    const SchoolPackage* p = s.FindPackage(id);
    if (p == nullptr) continue;
    j.BeginObject()
        .Field("id", p->id)
        .Field("exam_id", p->exam_id)
        .Field("name", p->name)
        .Field("img", PublicUrl(ctx, p->img))
        .Field("deadline", p->deadline);
    j.Key("classes").BeginArray();
    for (const auto& sub : p->subjects) {
      // Each subject of the package nests its own class array.
      j.BeginObject().Field("subject", sub.subject).Key("classes").BeginArray();
      for (const auto& cid : sub.classes) {
        if (const SchoolClass* c = s.FindClass(cid)) WriteClass(j, ctx, *c);
      }
      j.EndArray().EndObject();
    }
    j.EndArray().EndObject();
  }
  j.EndArray().Key("singlePackage").BeginArray();
  for (const auto& id : a->singles) {
    if (const SchoolSingle* sp = s.FindSingle(id)) {
      j.BeginObject().Field("id", sp->id).Field("name", sp->name).Field("img", PublicUrl(ctx, sp->img)).EndObject();
    }
  }
  j.EndArray().Key("classes").BeginArray();
  for (const auto& id : a->classes) {
    if (const SchoolClass* c = s.FindClass(id)) WriteClass(j, ctx, *c);
  }
  j.EndArray().EndObject();
  SetEnvelope(res, kCodeOk, "success", j.Text());
}

// Stored progress of one lesson, kept as the text the database returns.
struct Progress {
  std::string seconds, finished;
};

void MyClass(ServerContext& ctx, const httplib::Request& req, httplib::Response& res) {
  const SchoolAccount* a = RequireLogin(ctx, req, res);
  if (a == nullptr) return;
  const std::string classId = req.get_param_value("classId");
  const SchoolClass* c = ctx.school.FindClass(classId);
  // An unknown class and a class the account doesn't own get the same not-found reply.
  if (c == nullptr || !ctx.school.OwnsClass(*a, classId)) return SetEnvelope(res, kCodeNotFound, "班级不存在");
  // A class without lessons answers kCodeEmpty with no data.
  if (c->lessons.empty()) return SetEnvelope(res, kCodeEmpty, "该班级暂无课程");

  std::vector<ServerDb::Row> rows;
  // Rows come in ascending updated order, so once the loop ends, lastLesson and lastSeconds hold
  // the most recent report.
  ctx.db.Exec("SELECT lesson_id, seconds, finished FROM progress WHERE username=?1 AND class_id=?2 ORDER BY updated",
              {a->username, classId}, &rows);
  std::map<std::string, Progress> progress;
  std::string lastLesson, lastSeconds;
  for (const auto& r : rows) {
    // A NULL seconds column becomes "0" and a NULL finished column becomes "".
    progress[r[0].value_or("")] = {r[1].value_or("0"), r[2].value_or("")};
    lastLesson = r[0].value_or("");
    lastSeconds = r[1].value_or("0");
  }
  int lessonIndex = 0;
  // lessonIndex is the position of the last lesson reported, or 0 when there is no progress or
  // that lesson is no longer in the class.
  for (size_t i = 0; i < c->lessons.size(); ++i) {
    if (c->lessons[i].id == lastLesson) lessonIndex = static_cast<int>(i);
  }

  JsonOut j;
  j.BeginObject()
      .Key("hasOld").Bool(false)
      .Key("isTwoTeacher").Bool(c->teachers.size() > 1)
      .Key("lessonIndex").Int(lessonIndex)
      .Field("classId", c->id)
      .Field("className", c->name)
      .Field("deadline", c->deadline)
      .Field("lastLearnLessonId", lastLesson)
      .Field("lastLearnedDuration", lastSeconds)
      .Field("lessonNum", std::to_string(c->lessons.size()));
  j.Key("teachers").BeginArray();
  for (const auto& tid : c->teachers) {
    const SchoolTeacher* t = ctx.school.FindTeacher(tid);
    if (t == nullptr) continue;
    j.BeginObject()
        .Field("id", t->id)
        .Field("name", t->name)
        .Field("title", t->title)
        .Field("main_subject", t->main_subject)
        .Field("avatar", PublicUrl(ctx, t->avatar))
        .Field("desc", t->desc)
        .EndObject();
  }
  j.EndArray().Key("lessons").BeginArray();
  for (const auto& l : c->lessons) {
    const auto it = progress.find(l.id);
    j.BeginObject()
        .Field("id", l.id)
        .Field("sort", l.sort)
        .Field("name", l.name)
        .Field("duration", l.duration)
        .Field("material_download", l.material_download)
        .Field("video", l.video)
        .Field("high_video", l.high_video)
        .Field("csw_id", l.csw_id)
        .Field("learned_duration", it == progress.end() ? "0" : it->second.seconds)
        .Field("finished_time", it == progress.end() ? l.finished_time : it->second.finished)
        .EndObject();
  }
  j.EndArray().EndObject();
  SetEnvelope(res, kCodeOk, "success", j.Text());
}

void LearnProgress(ServerContext& ctx, const httplib::Request& req, httplib::Response& res) {
  const SchoolAccount* a = RequireLogin(ctx, req, res);
  if (a == nullptr) return;
  const std::string lessonId = req.get_param_value("lessonId");
  const std::string text = req.get_param_value("learnedDuration");
  int64_t seconds = -1;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // The whole text must be an integer from 0 to 100000000, so "", "12a" and "-1" are rejected.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || seconds < 0 || seconds > 100000000) {
    return SetEnvelope(res, kCodeBadRequest, "参数错误");
  }
  const SchoolClass* c = ctx.school.ClassOfLesson(lessonId);
  // The lesson is found through its class, and the account must own that class.
  if (c == nullptr || !ctx.school.OwnsClass(*a, c->id)) return SetEnvelope(res, kCodeNotFound, "课时不存在");
  std::string duration;
  for (const auto& l : c->lessons) {
    if (l.id == lessonId) duration = l.duration;
  }
  // A lesson counts as finished once the reported seconds reach its duration: with duration
  // "1800", a report of 1800 finishes it. An empty duration never does.
  const bool finished = !duration.empty() && seconds >= std::stoll(duration);
  // This is an upsert per user and lesson. updated is one above the largest value in the whole
  // table, which gives the global order MyClass reads. A finished time, once stored, is kept by
  // later reports.
  ctx.db.Exec(
      "INSERT INTO progress(username, lesson_id, class_id, seconds, finished, updated) "
      "VALUES(?1, ?2, ?3, ?4, ?5, (SELECT IFNULL(MAX(updated), 0) + 1 FROM progress)) "
      "ON CONFLICT(username, lesson_id) DO UPDATE SET seconds=excluded.seconds, updated=excluded.updated, "
      "finished=CASE WHEN progress.finished != '' THEN progress.finished ELSE excluded.finished END",
      {a->username, lessonId, c->id, std::to_string(seconds), finished ? FormatTime(NowUnix()) : ""});
  SetEnvelope(res, kCodeOk, "success");
}

void RegisterCourseRoutes(httplib::Server& server, ServerContext& ctx) {
  // Each of the three routes is a form POST limited to kFormBodyCap.
  PostForm(server, "/api/user/myCourse", kFormBodyCap, WithContext(ctx, &MyCourse));
  PostForm(server, "/api/user/myClass", kFormBodyCap, WithContext(ctx, &MyClass));
  PostForm(server, "/api/user/learnProgress", kFormBodyCap, WithContext(ctx, &LearnProgress));
}

// This namespace-scope initializer registers the module during static initialization.
const bool registered = RegisterRouteModule("course", &RegisterCourseRoutes);

}  // namespace
