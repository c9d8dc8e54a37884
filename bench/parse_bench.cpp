// Reply parsing beside RapidJSON's raw in-situ parse of the same bytes: a course tree
// of about 20,000 classes and a class of 2,000 lessons, served from memory. Prints the
// time ratio of each parse operation to the raw parse (the target is 2x or less).
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/course_replies.h"
#include "api/course_tree.h"

namespace {

std::string Handout(int c, int h) {
  return R"({"id":")" + std::to_string(c * 10 + h) + R"(","class_id":")" + std::to_string(c) +
         R"(","name":"第)" + std::to_string(h + 1) +
         R"(讲讲义.pdf","sort":"1","file_size":"180","file_url":"https://127.0.0.1:8443/files/handouts/)" +
         std::to_string(c * 10 + h) +
         R"(.pdf","create_time":"2026-03-01 09:00:00","last_time":"2026-09-01 10:30:00","is_delete":"0"})";
}

std::string Class(int c) {
  return R"({"id":")" + std::to_string(c) + R"(","name":"建设工程经济精讲班)" + std::to_string(c) +
         R"(","img":"https://127.0.0.1:8443/files/img/cover.png","subject_id":"s101","exam_id":"11",)"
         R"("deadline":"2027-12-31","jiangyi":[)" +
         Handout(c, 0) + "," + Handout(c, 1) + "]}";
}

// 100 packages x 5 subjects x 20 classes, plus 10,000 loose classes.
std::string CourseReply() {
  std::string s = R"({"code":200,"msg":"success","data":{"exams":[)";
  for (int e = 0; e < 10; ++e) s += (e ? "," : "") + std::string(R"({"id":")") + std::to_string(10 + e) + R"(","name":"考试"})";
  s += R"(],"curExam":"10","gpPackage":[)";
  int c = 0;
  for (int p = 0; p < 100; ++p) {
    s += (p ? "," : "") + std::string(R"({"id":"p)") + std::to_string(p) + R"(","exam_id":")" +
         std::to_string(10 + p % 10) + R"(","name":"全科班","img":"i","deadline":"2027-10-31","classes":[)";
    for (int sub = 0; sub < 5; ++sub) {
      s += (sub ? "," : "") + std::string(R"({"subject":"科目","classes":[)");
      for (int k = 0; k < 20; ++k) s += (k ? "," : "") + Class(c++);
      s += "]}";
    }
    s += "]}";
  }
  s += R"(],"singlePackage":[{"id":"s1","name":"真题","img":"i"}],"classes":[)";
  for (int k = 0; k < 10000; ++k) s += (k ? "," : "") + Class(c++);
  return s + "]}}";
}

std::string ClassReply() {
  std::string s = R"({"code":200,"msg":"success","data":{"hasOld":false,"isTwoTeacher":true,"lessonIndex":5,)"
                  R"("classId":"10101","className":"精讲班","deadline":"2027-12-31","lastLearnLessonId":"6",)"
                  R"("lastLearnedDuration":"75","lessonNum":"2000","teachers":[)";
  for (int t = 0; t < 3; ++t) {
    s += (t ? "," : "") + std::string(R"({"id":"t)") + std::to_string(t) +
         R"(","name":"王建国","title":"高级讲师","main_subject":"经济","avatar":"https://h/a.png","desc":"从事教学十五年"})";
  }
  s += R"(],"lessons":[)";
  for (int l = 0; l < 2000; ++l) {
    s += (l ? "," : "") + std::string(R"({"id":")") + std::to_string(l) + R"(","sort":")" + std::to_string(l + 1) +
         R"(","name":"第)" + std::to_string(l + 1) +
         R"(讲 建设工程经济基础精讲","duration":"600","material_download":"1","video":"5b1f0c2a9e3d4f6a8c7b1e2d3f4a5b6c",)"
         R"("high_video":"5b1f0c2a9e3d4f6a8c7b1e2d3f4a5b6c","csw_id":"csw1","learned_duration":"0","finished_time":""})";
  }
  return s + "]}}";
}

const std::string& Course() {
  static const std::string reply = CourseReply();
  return reply;
}

const std::string& Lessons() {
  static const std::string reply = ClassReply();
  return reply;
}

// Both sides copy the reply first: an in-situ parse needs a buffer it may change.
// Freeing the results is left out of the timing on both sides.
void RawParse(benchmark::State& state, const std::string& reply) {
  for (auto _ : state) {
    auto buffer = std::make_unique<std::string>(reply);
    auto doc = std::make_unique<rapidjson::Document>();
    doc->ParseInsitu(buffer->data());
    benchmark::DoNotOptimize(doc->IsObject());
    state.PauseTiming();
    doc.reset();
    buffer.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
}

void BM_RawParse_MyCourse(benchmark::State& state) { RawParse(state, Course()); }
void BM_RawParse_MyClass(benchmark::State& state) { RawParse(state, Lessons()); }

void BM_ParseGetMyCourse(benchmark::State& state) {
  for (auto _ : state) {
    auto tree = std::make_unique<CourseTree>();
    replies::GetMyCourse(Course(), *tree);
    benchmark::DoNotOptimize(tree->classes.size());
    state.PauseTiming();
    tree.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Course().size()));
}

void BM_ParseMyCourseList(benchmark::State& state) {
  for (auto _ : state) {
    auto detail = std::make_unique<ClassDetail>();
    replies::MyCourseList(Lessons(), *detail);
    benchmark::DoNotOptimize(detail->lessons.size());
    state.PauseTiming();
    detail.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Lessons().size()));
}

BENCHMARK(BM_RawParse_MyCourse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseGetMyCourse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawParse_MyClass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseMyCourseList)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's best CPU time per iteration for the ratios printed at the end: the
// parse is single-threaded, and CPU time is steadier than wall time on a shared machine.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration) continue;
      // The fastest repetition is the one least disturbed by other work on the machine.
      const std::string name = r.run_name.function_name;
      const auto it = seconds.find(name);
      if (it == seconds.end() || r.GetAdjustedCPUTime() < it->second) seconds[name] = r.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
  // Five repetitions unless the command line asks otherwise; the ratios use the fastest.
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=5";
  bool given = false;
  for (char* a : args) given = given || std::string(a).rfind("--benchmark_repetitions", 0) == 0;
  if (!given) args.push_back(repetitions.data());
  argc = static_cast<int>(args.size());
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf("course tree reply %zu bytes, class reply %zu bytes\n", Course().size(), Lessons().size());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ratio = [&](const char* ours, const char* raw) {
    const auto a = reporter.seconds.find(ours), b = reporter.seconds.find(raw);
    if (a == reporter.seconds.end() || b == reporter.seconds.end() || b->second <= 0) return;
    const double r = a->second / b->second;
    std::printf("%s / %s = %.2fx the raw parse CPU time (target <= 2x: %s)\n", ours, raw, r, r <= 2.0 ? "met" : "missed");
  };
  ratio("BM_ParseGetMyCourse", "BM_RawParse_MyCourse");
  ratio("BM_ParseMyCourseList", "BM_RawParse_MyClass");
  benchmark::Shutdown();
  return 0;
}
