// Reading of the course replies: the course tree, a class, play auth, play URI and
// learning progress, with their defaults, nested messages and log lines.
#include <gtest/gtest.h>

#include "api/course_replies.h"
#include "api/course_tree.h"
#include "log_capture.h"

namespace {

using Lines = std::vector<std::string>;

// The shared reply covers odd shapes: a duplicate and a non-numeric exam id, a subject whose
// classes is a string, packages without classes, a numeric single-package id and a null deadline.
const char* kTree = R"({"code":200,"msg":"success","data":{
  "exams":[{"id":"11","name":"一级建造师"},{"id":"11","name":"重复"},{"id":"abc","name":"无编号"},{"id":"21x","name":"注会"}],
  "curExam":"11",
  "gpPackage":[
    {"id":"p1","exam_id":"11","name":"全科班","img":"i1","deadline":"2027-10-31","classes":[
      {"subject":"经济","classes":[{"id":"c1","name":"精讲","jiangyi":[{"id":"h1","name":"讲义.pdf","file_size":"64"}]},
                                   {"id":"c2","name":"冲刺","jiangyi":[]}]},
      {"subject":"法规","classes":"none"}]},
    {"id":"p2","exam_id":"11","name":"单科班","classes":[]},
    {"id":"p3","exam_id":"21","name":"注会班"}],
  "singlePackage":[{"id":"s1","name":"真题","img":"i2"},{"id":7,"name":"编号错"}],
  "classes":[{"id":"c9","name":"公开课","exam_id":"11","deadline":null}]}})";

TEST(MyCourseReplyTest, FillsTreeInReplyOrder) {
  LogCapture log;
  CourseTree tree;
  replies::GetMyCourse(kTree, tree);

  // Exams are keyed by ExamKey of their id. The duplicate 11 keeps the first name, "abc" lands on
  // 0 and "21x" on 21.
  EXPECT_EQ(tree.exams, (std::map<int32_t, std::string>{{0, "无编号"}, {11, "一级建造师"}, {21, "注会"}}));
  // Packages are grouped by exam_id in reply order. p3 falls under 21 and has no subjects.
  ASSERT_EQ(tree.gpPackage[11].size(), 2u);
  const PackageInfo& p1 = tree.gpPackage[11][0];
  EXPECT_EQ(p1.name, "全科班");
  EXPECT_EQ(tree.gpPackage[11][1].id, "p2");
  ASSERT_EQ(p1.subjects.size(), 2u);
  EXPECT_EQ(p1.subjects[0].subject, "经济");
  ASSERT_EQ(p1.subjects[0].classes.size(), 2u);
  ASSERT_EQ(p1.subjects[0].classes[0].handouts.size(), 1u);
  EXPECT_EQ(p1.subjects[0].classes[0].handouts[0].file_size, "64");
  EXPECT_TRUE(p1.subjects[0].classes[1].handouts.empty());
  // A subject whose classes isn't an array gets no classes, but the subject itself is kept.
  EXPECT_TRUE(p1.subjects[1].classes.empty());
  ASSERT_EQ(tree.gpPackage[21].size(), 1u);
  EXPECT_TRUE(tree.gpPackage[21][0].subjects.empty());

  ASSERT_EQ(tree.singlePackage.size(), 2u);
  // A non-string id leaves id empty, but the entry is still added with its name.
  EXPECT_EQ(tree.singlePackage[1].id, "");
  EXPECT_EQ(tree.singlePackage[1].name, "编号错");
  ASSERT_EQ(tree.classes.size(), 1u);
  EXPECT_EQ(tree.classes[0].name, "公开课");
  // A null deadline is read as empty text.
  EXPECT_EQ(tree.classes[0].deadline, "");
  EXPECT_TRUE(tree.classes[0].handouts.empty());
  // Only these three notice lines are expected: nothing is logged for exams or gpPackage.
  EXPECT_EQ(log.Lines(), (Lines{"N GetMyCourse 200", "N data singlePackage", "N data classes"}));
}

// A wrongly typed element anywhere (numbers among exams, a string handout, a null class) rejects
// the whole reply. Nothing is added, and only the parse failure is logged.
TEST(MyCourseReplyTest, RejectedRepliesLeaveTreeEmpty) {
  const struct {
    const char* reply;
    Lines log;
  } cases[] = {
      {R"({"code":401,"msg":"登录已过期"})", {"E ParseGetMyCourse false msg:登录已过期 code:401"}},
      {"", {"E ParseGetMyCourse ParseInsitu false"}},
      {R"({"code":200,"data":{"exams":[1,2]}})", {"E ParseGetMyCourse ParseInsitu false"}},
      {R"({"code":200,"data":{"classes":[{"id":"c","jiangyi":["h"]}]}})", {"E ParseGetMyCourse ParseInsitu false"}},
      {R"({"code":200,"data":{"gpPackage":[{"classes":[{"classes":[null]}]}]}})", {"E ParseGetMyCourse ParseInsitu false"}},
  };
  for (const auto& c : cases) {
    LogCapture log;
    CourseTree tree;
    replies::GetMyCourse(c.reply, tree);
    EXPECT_TRUE(tree.exams.empty() && tree.gpPackage.empty() && tree.singlePackage.empty() && tree.classes.empty())
        << c.reply;
    EXPECT_EQ(log.Lines(), c.log) << c.reply;
  }
}

TEST(MyCourseReplyTest, SecondLoadAppendsPackagesAndBadReplyKeepsTree) {
  CourseTree tree;
  replies::GetMyCourse(kTree, tree);
  // Rejected whole because 7 isn't an object, so p4 isn't appended and classes keep what kTree
  // gave.
  replies::GetMyCourse(R"({"code":200,"data":{"gpPackage":[{"id":"p4","exam_id":"11"}],"classes":[{"id":"c1"},7]}})",
                       tree);
  EXPECT_EQ(tree.gpPackage[11].size(), 2u);
  EXPECT_EQ(tree.classes.at(0).name, "公开课");
  replies::GetMyCourse(R"({"code":200,"data":{"gpPackage":[{"id":"p4","exam_id":"11"}],"classes":[{"id":"c7"}]}})",
                       tree);
  // Accepted this time: p4 is appended after the two packages from kTree instead of replacing
  // them.
  ASSERT_EQ(tree.gpPackage[11].size(), 3u);
  EXPECT_EQ(tree.gpPackage[11][2].id, "p4");
  ASSERT_EQ(tree.classes.size(), 1u);
  EXPECT_EQ(tree.classes[0].id, "c7");
  EXPECT_EQ(tree.classes[0].name, "公开课");  // resized in place: fields the reply lacks stay
}

// Builds 52000 class entries of over 20 MB in total, each with one handout, to check that a large
// reply is read to its last element.
TEST(MyCourseReplyTest, ReadsTwentyMegabyteTree) {
  std::string reply = R"({"code":200,"msg":"success","data":{"classes":[)";
  const int kClasses = 52000;
  for (int i = 0; i < kClasses; ++i) {
    if (i) reply += ',';
    reply += R"({"id":")" + std::to_string(i) +
             R"(","name":"建设工程经济精讲班第)" + std::to_string(i) +
             R"(期","img":"https://127.0.0.1/files/img/cover.png","subject_id":"s1","exam_id":"11","deadline":"2027-12-31",)"
             R"("jiangyi":[{"id":"h1","class_id":"c","name":"讲义一.pdf","sort":"1","file_size":"180",)"
             R"("file_url":"https://127.0.0.1/files/handouts/h1.pdf","create_time":"2026-03-01 09:00:00",)"
             R"("last_time":"2026-09-01 10:30:00","is_delete":"0"}]})";
  }
  reply += "]}}";
  ASSERT_GT(reply.size(), 20u * 1000 * 1000);
  CourseTree tree;
  replies::GetMyCourse(reply, tree);
  ASSERT_EQ(tree.classes.size(), static_cast<size_t>(kClasses));
  EXPECT_EQ(tree.classes.back().id, std::to_string(kClasses - 1));
  EXPECT_EQ(tree.classes.back().handouts.at(0).file_size, "180");
}

// A million levels of nested arrays under a key the reader doesn't use must not keep it from
// reading code 500 and logging the failure.
TEST(MyCourseReplyTest, DeepNestingIsHandledWithoutRecursion) {
  const int depth = 1000000;
  const std::string reply = R"({"code":500,"x":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
  LogCapture log;
  CourseTree tree;
  replies::GetMyCourse(reply, tree);
  EXPECT_EQ(log.Lines(), Lines{"E ParseGetMyCourse false msg: code:500"});
}

// Leading spaces are skipped, an optional sign and the leading digits are taken, no digits give 0,
// and 99999999999 gives 2147483647.
TEST(ExamKeyTest, LeadingDigits) {
  EXPECT_EQ(ExamKey("11"), 11);
  EXPECT_EQ(ExamKey("21x"), 21);
  EXPECT_EQ(ExamKey("abc"), 0);
  EXPECT_EQ(ExamKey(""), 0);
  EXPECT_EQ(ExamKey(" -7"), -7);
  EXPECT_EQ(ExamKey("99999999999"), 2147483647);
}

// One myClass reply with the expected return value and log lines.
struct ClassCase {
  const char* name;
  std::string reply;
  bool result;
  Lines log;
};

class MyClassReplyTest : public testing::TestWithParam<ClassCase> {};

TEST_P(MyClassReplyTest, ResultAndLog) {
  const ClassCase& c = GetParam();
  LogCapture log;
  ClassDetail detail;
  EXPECT_EQ(replies::MyCourseList(c.reply, detail), c.result);
  // A successful reply without lessons must leave the detail empty.
  if (c.result && c.reply.find("\"lessons\"") == std::string::npos) {
    EXPECT_TRUE(detail.lessons.empty());
    EXPECT_TRUE(detail.classId.empty());
  }
  EXPECT_EQ(log.Lines(), c.log);
}

// Code 500 counts as success (a class without lessons) but is still logged. Code 401 and a missing
// code fail. A lesson or teacher that isn't an object fails the whole parse.
INSTANTIATE_TEST_SUITE_P(
    Cases, MyClassReplyTest,
    testing::Values(
        ClassCase{"emptyClass", R"({"code":500,"msg":"该班级暂无课程"})", true,
                  {"E ParseMyCourseList false msg:该班级暂无课程 code:500"}},
        ClassCase{"expired", R"({"code":401,"msg":"登录已过期"})", false, {"E ParseMyCourseList false msg:登录已过期 code:401"}},
        ClassCase{"noCode", R"({"data":{}})", false, {"E ParseMyCourseList false msg: code:0"}},
        ClassCase{"successWithoutData", R"({"code":200,"msg":"success"})", true, {}},
        ClassCase{"html", "<html>502 Bad Gateway</html>", false, {"E ParseMyCourseList ParseInsitu false"}},
        ClassCase{"lessonNotObject", R"({"code":200,"data":{"lessons":[{"id":"1"},"2"]}})", false,
                  {"E ParseMyCourseList ParseInsitu false"}},
        ClassCase{"teacherNotObject", R"({"code":200,"data":{"teachers":[[]]}})", false,
                  {"E ParseMyCourseList ParseInsitu false"}}),
    [](const testing::TestParamInfo<ClassCase>& info) { return info.param.name; });

// Fields are read by JSON type. hasOld as a real bool is true, while the strings "true" and "3"
// leave isTwoTeacher false and lessonIndex 0. A numeric video gives an empty string, and a missing
// duration doesn't stop the lesson from being read.
TEST(MyClassReplyTest, ReadsDetailWithTypedFields) {
  ClassDetail detail;
  ASSERT_TRUE(replies::MyCourseList(R"({"code":200,"msg":"success","data":{
      "hasOld":true,"isTwoTeacher":"true","lessonIndex":"3","classId":"10101","className":"精讲班",
      "lastLearnLessonId":"10101002","lastLearnedDuration":"75","lessonNum":"2",
      "teachers":[{"id":"t01","name":"王建国","desc":"十五年"}],
      "lessons":[{"id":"10101001","name":"第1讲","video":"v1","learned_duration":"0","duration":"60"},
                 {"id":"10101002","name":"第2讲","video":123,"learned_duration":"75"}]}})",
                                    detail));
  EXPECT_TRUE(detail.hasOld);
  EXPECT_FALSE(detail.isTwoTeacher);
  EXPECT_EQ(detail.lessonIndex, 0);
  EXPECT_EQ(detail.className, "精讲班");
  EXPECT_EQ(detail.lastLearnLessonId, "10101002");
  ASSERT_EQ(detail.teachers.size(), 1u);
  EXPECT_EQ(detail.teachers[0].desc, "十五年");
  ASSERT_EQ(detail.lessons.size(), 2u);
  EXPECT_EQ(detail.lessons[0].video, "v1");
  EXPECT_EQ(detail.lessons[1].video, "");
  EXPECT_EQ(detail.lessons[1].learned_duration, "75");
}

TEST(VodReplyTest, PlayAuthUsesNestedMessageAndDefaultCode) {
  LogCapture log;
  // A missing code counts as success, and the play auth comes from playauth.
  EXPECT_EQ(replies::GetPalyVideoCode(R"({"vid":"v","playauth":"PA"})"), "PA");
  // A success without playauth returns empty and logs nothing.
  EXPECT_EQ(replies::GetPalyVideoCode(R"({"code":200,"vid":"v"})"), "");
  // A failure's message is taken from msg.msg, so the plain-text msg of the 403 reply logs as
  // empty.
  EXPECT_EQ(replies::GetPalyVideoCode(R"({"code":404,"msg":{"msg":"视频不存在"},"playauth":"PA"})"), "");
  EXPECT_EQ(replies::GetPalyVideoCode(R"({"code":403,"msg":"顶层文本"})"), "");
  EXPECT_EQ(replies::GetPalyVideoCode("{"), "");
  EXPECT_EQ(log.Lines(), (Lines{"E ParseGetPalyVideoCode false msg:视频不存在 code:404",
                                "E ParseGetPalyVideoCode false msg: code:403",
                                "E ParseGetPalyVideoCode ParseInsitu false"}));
}

// Size is kept only for an integer that fits in int64: a fraction, a string or 2^63 give 0. A
// non-200 code gives no URL and leaves size at 0.
TEST(VodReplyTest, PlayUriSizeOnlyFromIntegers) {
  const struct {
    const char* reply;
    std::string url;
    int64_t size;
  } cases[] = {
      {R"({"FileURL":"https://h/v.mp4","Size":2050211})", "https://h/v.mp4", 2050211},
      {R"({"FileURL":"https://h/v.mp4","Size":1.5})", "https://h/v.mp4", 0},
      {R"({"FileURL":"https://h/v.mp4","Size":"100"})", "https://h/v.mp4", 0},
      {R"({"FileURL":"u","Size":9223372036854775807})", "u", INT64_MAX},
      {R"({"FileURL":"u","Size":9223372036854775808})", "u", 0},
      {R"({"code":200})", "", 0},
      {R"({"code":404,"msg":{"msg":"视频不存在"},"FileURL":"u","Size":5})", "", 0},
  };
  for (const auto& c : cases) {
    int64_t size = 0;
    EXPECT_EQ(replies::GetVideoInfo(c.reply, size), c.url) << c.reply;
    EXPECT_EQ(size, c.size) << c.reply;
  }
}

// An empty object counts as success, while a root array is a parse failure.
TEST(LearnReplyTest, DefaultCodeIsSuccess) {
  LogCapture log;
  EXPECT_TRUE(replies::UpLearnRecord("{}"));
  EXPECT_TRUE(replies::UpLearnRecord(R"({"code":200,"msg":"success"})"));
  EXPECT_FALSE(replies::UpLearnRecord(R"({"code":404,"msg":"课时不存在"})"));
  EXPECT_FALSE(replies::UpLearnRecord("[]"));
  EXPECT_EQ(log.Lines(), (Lines{"E ParseUpLearnRecord false msg:课时不存在 code:404", "E ParseUpLearnRecord ParseInsitu false"}));
}

}  // namespace
