// The JS bridge end to end in a plain GTK window: app.call in a real web process,
// the "CallCppFunc" message, the call table, the host window's message and the
// "JsCallBack" answer back to the page's callback.
#include <gtest/gtest.h>

#include <thread>

#include "plain_host.h"
#include "shell/log.h"

using webtest::PlainHost;
using webtest::RunFor;
using webtest::WritePage;

namespace {

// These ids match the call table: pauseVideo is its last row and mouseMove the one before.
constexpr win::UINT kPauseVideo = 1536;
constexpr win::UINT kMouseMove = 1535;

std::string Page(const std::string& script) {
  return "<!doctype html><html><head><meta charset='utf-8'></head><body><script>" + script +
         "</script></body></html>";
}

// Each of the four bad argument lists for mouseEnter throws: a number as params, no callback, no
// arguments, and a non-function callback. A numeric call name does not throw but is not sent, so
// only pauseVideo, mouseMove and mouseLeave reach the host.
TEST(Bridge, CallFormsReachTheHostAndBadArgumentsThrow) {
  PlainHost p(WritePage("forms.html", Page(R"(
    var out = [];
    app.call('pauseVideo', function(code, data) {});
    app.call('mouseMove', '{"x":3,"y":4}', function(code, data) {});
    [[5, function(){}], ['{}'], [], ['{}', 7]].forEach(function(args) {
      try { app.call.apply(null, ['mouseEnter'].concat(args)); out.push('none'); }
      catch (e) { out.push(e.message); }
    });
    out.push(typeof app.call(1536, function(){}));
    out.push(typeof app.call('mouseLeave', function(){}));
    document.title = out.join('|');
  )")));
  ASSERT_TRUE(p.WaitTitle("Invalid arguments.|Invalid arguments.|Invalid arguments.|Invalid arguments.|undefined|undefined"))
      << p.Title();
  // 1526 is the id of mouseLeave, the page's last valid call.
  ASSERT_TRUE(webtest::RunUntil([&] { return p.host.Count(1526) == 1; }));
  ASSERT_NE(p.host.Last(kPauseVideo), nullptr);
  // A call given only a callback reaches the host with "{}" as its params.
  EXPECT_EQ(p.host.Last(kPauseVideo)->params, "{}");
  ASSERT_NE(p.host.Last(kMouseMove), nullptr);
  EXPECT_EQ(p.host.Last(kMouseMove)->params, R"({"x":3,"y":4})");
  EXPECT_EQ(p.host.Count(1525), 0u) << "a call with bad arguments must not be sent";
  EXPECT_EQ(p.host.received.size(), 3u) << "a call name that is no string is not sent either";
  EXPECT_NE(webtest::ReadBrowserLog().find("CallCppFunc pauseVideo enter"), std::string::npos);
}

// The code reaches the page callback as a decimal string and the data as text. The callback's
// return value is logged by the render process, which the marker lets the test find.
TEST(Bridge, ReplyReachesCallbackAsDecimalStringAndText) {
  PlainHost p(WritePage("reply.html", Page(R"(
    app.call('playVideoStart', function(code, data) {
      document.title = typeof code + ':' + code + ':' + typeof data + ':[' + data + ']';
      return 'reply-marker-7731';
    });
  )")));
  ASSERT_TRUE(webtest::RunUntil([&] { return p.host.replies.size() == 1; }));
  p.host.replies[0](0, "");
  ASSERT_TRUE(p.WaitTitle("string:0:string:[]")) << p.Title();
  // The same reply function answers a second time, so the callback stays registered after its
  // first answer.
  p.host.replies[0](-12, "数据");
  ASSERT_TRUE(p.WaitTitle("string:-12:string:[数据]")) << p.Title();
  const std::string log = webtest::ReadRenderLog();
  EXPECT_NE(log.find("CefJsHandler::Execute:call"), std::string::npos);
  EXPECT_NE(log.find("CefAppRender::OnProcessMessageReceived enter:JsCallBack"), std::string::npos);
  EXPECT_NE(log.find("]:***************\r\n"), std::string::npos);
  EXPECT_NE(log.find("]:reply-marker-7731\r\n"), std::string::npos);
}

TEST(Bridge, ReplyMayComeFromAnotherThreadAndAfterTheBrowserIsGone) {
  PlainHost p(WritePage("thread-reply.html", Page(R"(
    app.call('playError', function(code, data) { document.title = 'from:' + data; });
  )")));
  ASSERT_TRUE(webtest::RunUntil([&] { return p.host.replies.size() == 1; }));
  cef::JsReplyFunction reply = p.host.replies[0];
  // The reply is copied into a worker thread and called there, not on the main loop.
  std::thread([reply] { reply(0, "worker"); }).join();
  ASSERT_TRUE(p.WaitTitle("from:worker")) << p.Title();
  p.CloseAllBrowser();
  ASSERT_TRUE(webtest::RunUntil([&] { return p.handler->GetBrowserList().empty(); }));
  // Calling the reply after every browser has closed must be harmless.
  reply(0, "late");  // the page is gone: nothing to do, nothing breaks
  RunFor(100);
}

// Both answers go to the first callback registered under the name, so the title ends as "2/0", not
// "1/1".
TEST(Bridge, SameNameTwiceAnswersGoToTheFirstCallback) {
  PlainHost p(WritePage("twice.html", Page(R"(
    var first = 0, second = 0;
    function show() { document.title = first + '/' + second; }
    app.call('mouseEnter', function() { first++; show(); });
    app.call('mouseEnter', '{"n":2}', function() { second++; show(); });
  )")));
  ASSERT_TRUE(webtest::RunUntil([&] { return p.host.replies.size() == 2; }));
  EXPECT_EQ(p.host.received[0].params, "{}");
  EXPECT_EQ(p.host.received[1].params, R"({"n":2})");
  p.host.replies[1](0, "a");
  p.host.replies[0](0, "b");
  ASSERT_TRUE(p.WaitTitle("2/0")) << p.Title();
}

TEST(Bridge, NamesOutsideTheTableDoNothing) {
  PlainHost p(WritePage("names.html", Page(R"(
    app.call('PauseVideo', function(){});
    app.call('pausevideo', function(){});
    app.call('noSuchCall', function(){});
    app.call('pauseVideo ', function(){});
    app.call('mouseLeave', function(){});
  )")));
  ASSERT_TRUE(webtest::RunUntil([&] { return p.host.Count(1526) == 1; }));
  // The extra wait gives any stray message time to arrive before the count is checked.
  RunFor(200);
  EXPECT_EQ(p.host.received.size(), 1u);
  EXPECT_EQ(webtest::ReadBrowserLog().find("CallCppFunc PauseVideo enter"), std::string::npos);
}

TEST(Bridge, HugeParamsArriveWhole) {
  PlainHost p(WritePage("huge.html", Page(R"(
    app.call('mouseMove', JSON.stringify({s: 'x'.repeat(4 * 1024 * 1024)}), function(){});
  )")));
  ASSERT_TRUE(webtest::RunUntil([&] { return p.host.Count(kMouseMove) == 1; }));
  // JSON.stringify wraps the 4 MiB string in {"s":""}, which adds 8 characters, so the params must
  // arrive at exactly 4 MiB plus 8.
  EXPECT_EQ(p.host.Last(kMouseMove)->params.size(), 4u * 1024 * 1024 + 8);
}

TEST(Bridge, CallbackSurvivesReloadOfThePage) {
  // The session-stored counter survives the reload, so the second load runs with n = 2.
  const std::string url = WritePage("reload.html", Page(R"(
    var n = Number(sessionStorage.getItem('n') || '0') + 1;
    sessionStorage.setItem('n', String(n));
    app.call('onLButtonDown', function(code) { document.title = 'load' + n + ':' + code; });
  )"));
  PlainHost p(url);
  ASSERT_TRUE(webtest::RunUntil([&] { return p.host.replies.size() == 1; }));
  p.GetBrowser()->Reload();
  ASSERT_TRUE(webtest::RunUntil([&] { return p.host.replies.size() == 2; }));
  // Answering the reply captured after the reload reaches the new page's callback, giving
  // "load2:3".
  p.host.replies[1](3, "");
  ASSERT_TRUE(p.WaitTitle("load2:3")) << p.Title();
}

}  // namespace
