// Process kinds from the command line, and the crash report of a crashing child.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "shell/process.h"
#include "support/temp_dir.h"

namespace {

// The expected kinds show that only the exact lowercase value "--type=renderer" gives Renderer,
// that no "--type" switch gives Browser, and that any other value after "--type=" gives Other,
// even an empty one. After a bare "--" the switch is not read, so that case stays Browser.
TEST(GetProcessType, Table) {
  const std::pair<std::vector<std::string>, ProcessType> cases[] = {
      {{"qalm"}, ProcessType::Browser},
      {{"qalm", "--other=1"}, ProcessType::Browser},
      {{"qalm", "--type=renderer"}, ProcessType::Renderer},
      {{"qalm", "--type=Renderer"}, ProcessType::Other},
      {{"qalm", "--type=renderer2"}, ProcessType::Other},
      {{"qalm", "--type=gpu-process"}, ProcessType::Other},
      {{"qalm", "--type="}, ProcessType::Other},
      {{"qalm", "--", "--type=renderer"}, ProcessType::Browser},
  };
  // Streaming args.back() labels a failing case with its last argument, which is the one that
  // differs between cases.
  for (const auto& [args, kind] : cases) EXPECT_EQ(GetProcessType(args), kind) << args.back();
}

TEST(CrashDumpFilter, CrashingChildWritesCrashDmpInItsCurrentFolder) {
  TempDir dir;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child changes into the temporary folder before installing the filter, because the dump is
  // expected in its current folder. A failed chdir ends it with status 2, which the parent reports
  // as a normal exit rather than a signal.
  if (child == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(2);
    InstallCrashDumpFilter();
    raise(SIGSEGV);
    _exit(3);  // not reached: the handler re-raises with the default action
  }
  int status = 0;
  // Blocks until the child has ended, so the dump is complete before it is read.
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  std::ifstream in(dir / "crash.dmp");
  // Reads the whole file. If no dump was written the stream fails and the string stays empty, so
  // the next checks fail and print it.
  const std::string dump(std::istreambuf_iterator<char>(in), {});
  // rfind with position 0 can only match at the start, so this checks that the dump begins with
  // the signal line followed by a hexadecimal address.
  EXPECT_EQ(dump.rfind("signal 11\naddress 0x", 0), 0u) << dump;
  EXPECT_NE(dump.find("stack:"), std::string::npos);
}

}  // namespace
