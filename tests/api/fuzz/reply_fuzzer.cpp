// Feeds arbitrary bytes to every reply reader of the API client. The first byte picks
// the reader, so one corpus covers them all.
#include <cstddef>
#include <cstdint>
#include <string>

#include "api/account_replies.h"
#include "api/course_replies.h"
#include "api/course_tree.h"
#include "api/user_token.h"
#include "shell/log.h"

// The first byte only picks a reader and the other size-1 bytes become the reply, so a one-byte
// input runs the chosen reader on an empty reply.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An empty input has no selector byte, so it is skipped before data[0] is read.
  if (size == 0) return 0;
  const std::string reply(reinterpret_cast<const char*>(data) + 1, size - 1);
  // Fresh output objects on every run keep one input's parsed state out of the next.
  std::string text;
  int64_t number = 0;
  UserInfo user;
  ClassDetail detail;
  CourseTree tree;
  // Modulo 12 folds all 256 selector values onto the twelve cases: 0, 12 and 24 all pick
  // LoginUsrName, and 11, 23 and so on reach UpLearnRecord.
  switch (data[0] % 12) {
    case 0: replies::LoginUsrName(reply); break;
    case 1: replies::SendSmsCode(reply); break;
    case 2: replies::LoginSmsCode(reply, text); break;
    case 3: replies::SendSmsVoiceCode(reply, text); break;
    case 4: replies::GetPersonInfo(reply, user); break;
    case 5: replies::UpPersonInfo(reply); break;
    case 6: replies::ModifyPersonHead(reply); break;
    case 7: replies::GetMyCourse(reply, tree); break;
    case 8: replies::MyCourseList(reply, detail); break;
    case 9: replies::GetPalyVideoCode(reply); break;
    case 10: replies::GetVideoInfo(reply, number); break;
    default: replies::UpLearnRecord(reply); break;
  }
  // Clearing the global token after each reader keeps whatever a reader left there from affecting
  // the next input.
  UserToken.clear();
  return 0;
}
