// The message core without a display: posting order, cross-thread sends, payload
// ownership, timers, tasks and the quit protocol.
#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <chrono>
#include <thread>
#include <vector>

#include "win/message.h"

namespace {

using namespace std::chrono_literals;

// Unlike the GUI recorder, `on` returns the result and runs before the message is recorded, and
// the stored copy is given no payload.
struct Recorder : win::MessageHandler {
  std::vector<win::Message> seen;
  std::function<win::LRESULT(win::Message&)> on;
  win::LRESULT HandleMessage(win::Message& msg) override {
    win::LRESULT r = on ? on(msg) : 0;
    seen.push_back(win::Message{msg.hwnd, msg.message, msg.wParam, msg.lParam, nullptr});
    return r;
  }
};

// Counts live instances so a test can tell when a payload was freed.
struct Tracked {
  // The counter is atomic because payloads can be created on worker threads.
  static inline std::atomic<int> alive{0};
  int value;
  explicit Tracked(int v) : value(v) { ++alive; }
  // The copy and move constructors also count, so alive returns to 0 only when every instance is
  // gone, including the temporary moved into a payload.
  Tracked(const Tracked& o) : value(o.value) { ++alive; }
  Tracked(Tracked&& o) noexcept : value(o.value) { ++alive; }
  ~Tracked() { --alive; }
};

class MessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test thread is bound as the UI thread, which the tests rely on for direct sends, task
    // execution and the message loop.
    win::BindUiThread();
    hwnd_ = win::RegisterWindow(&rec_);
  }
  void TearDown() override {
    win::UnregisterWindow(hwnd_);
    // Draining the queue stops leftover posts and tasks from reaching the next test.
    win::PumpPending();
  }
  // Runs the loop until the condition holds or two seconds pass.
  // A 10 ms tick keeps the loop checking conditions that other threads change.
  bool RunUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    // The tick source returns G_SOURCE_CONTINUE, so it keeps firing until g_source_remove.
    const guint tick = g_timeout_add(10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    const bool ok = win::RunNestedLoop([&] { return done() || std::chrono::steady_clock::now() > deadline; });
    g_source_remove(tick);
    // Checking done() again makes a run that ended at the deadline report false.
    return ok && done();
  }
  Recorder rec_;
  win::HWND hwnd_ = nullptr;
};

TEST_F(MessageTest, PostedMessagesArriveInOrderWithTheirPayloads) {
  ASSERT_TRUE(win::IsWindow(hwnd_));
  int payloadValue = 0;
  rec_.on = [&](win::Message& m) -> win::LRESULT {
    if (auto* t = win::PayloadAs<Tracked>(m.payload)) payloadValue = t->value;
    return 0;
  };
  // Five posts are queued with wParam i and lParam -i, so both the order and the values can be
  // checked.
  for (win::WPARAM i = 0; i < 5; ++i) EXPECT_TRUE(win::PostMessage(hwnd_, win::WM_USER + 1, i, -static_cast<win::LPARAM>(i)));
  EXPECT_TRUE(win::PostMessage(hwnd_, win::WM_USER + 2, 0, 0, win::MakePayload(Tracked(42))));
  EXPECT_TRUE(rec_.seen.empty()) << "posting must not deliver synchronously";
  // Six messages in all: the five numbered posts plus the one carrying the payload.
  ASSERT_TRUE(RunUntil([&] { return rec_.seen.size() == 6; }));
  for (win::WPARAM i = 0; i < 5; ++i) {
    EXPECT_EQ(rec_.seen[i].message, win::WM_USER + 1);
    EXPECT_EQ(rec_.seen[i].wParam, i);
    EXPECT_EQ(rec_.seen[i].lParam, -static_cast<win::LPARAM>(i));
  }
  EXPECT_EQ(payloadValue, 42);
  EXPECT_EQ(Tracked::alive, 0) << "a delivered payload is freed after its handler";
}

TEST_F(MessageTest, PayloadOfAMessageToAGoneWindowIsFreed) {
  Recorder other;
  win::HWND gone = win::RegisterWindow(&other);
  // The undelivered payload stays alive while it waits in the queue.
  EXPECT_TRUE(win::PostMessage(gone, win::WM_USER, 0, 0, win::MakePayload(Tracked(1))));
  EXPECT_EQ(Tracked::alive, 1);
  win::UnregisterWindow(gone);
  // Unregistering the window frees the payloads still queued for it.
  EXPECT_EQ(Tracked::alive, 0);
  EXPECT_FALSE(win::IsWindow(gone));
  // A post to a handle that is gone fails, and its payload is still freed.
  EXPECT_FALSE(win::PostMessage(gone, win::WM_USER, 0, 0, win::MakePayload(Tracked(2))));
  EXPECT_EQ(Tracked::alive, 0);
  EXPECT_EQ(win::SendMessage(gone, win::WM_USER), 0);
  win::PumpPending();
  EXPECT_TRUE(other.seen.empty());
}

TEST_F(MessageTest, SendMessageIsDirectOnTheUiThreadAndBlocksElsewhere) {
  rec_.on = [](win::Message& m) -> win::LRESULT { return static_cast<win::LRESULT>(m.wParam * 2); };
  // On the UI thread the handler runs inside the call: 21 times 2 is 42.
  EXPECT_EQ(win::SendMessage(hwnd_, win::WM_USER, 21), 42);
  EXPECT_EQ(rec_.seen.size(), 1u);

  std::atomic<win::LRESULT> fromWorker{-1};
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    fromWorker = win::SendMessage(hwnd_, win::WM_USER, 50);
    returned = true;
  });
  // The test thread is not running the loop during this sleep, so the worker's send must still be
  // blocked.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(returned) << "a cross-thread send waits for the UI thread";
  ASSERT_TRUE(RunUntil([&] { return returned.load(); }));
  worker.join();
  // The worker receives the handler's result, 50 times 2.
  EXPECT_EQ(fromWorker, 100);
}

TEST_F(MessageTest, CrossThreadSendToAWindowDestroyedBeforeDeliveryReturnsZero) {
  Recorder other;
  win::HWND target = win::RegisterWindow(&other);
  std::atomic<win::LRESULT> result{-1};
  std::thread worker([&] { result = win::SendMessage(target, win::WM_USER, 1); });
  std::this_thread::sleep_for(20ms);
  win::UnregisterWindow(target);  // the queued send is dropped and its sender released
  worker.join();
  // The released sender gets 0, and the handler was never called.
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(other.seen.empty());
}

TEST_F(MessageTest, TimersDeliverTheirIdsUntilKilled) {
  std::vector<win::WPARAM> ids;
  rec_.on = [&](win::Message& m) -> win::LRESULT {
    if (m.message == win::WM_TIMER) ids.push_back(m.wParam);
    return 0;
  };
  // SetTimer returns the id it was given.
  EXPECT_EQ(win::SetTimer(hwnd_, 1028, 10), 1028u);
  EXPECT_EQ(win::SetTimer(hwnd_, 1029, 25), 1029u);
  ASSERT_TRUE(RunUntil([&] { return std::count(ids.begin(), ids.end(), 1029) >= 2; }));
  // By the time the 25 ms timer has fired twice, the 10 ms timer should have fired at least three
  // times.
  EXPECT_GE(std::count(ids.begin(), ids.end(), 1028), 3);
  EXPECT_TRUE(win::KillTimer(hwnd_, 1028));
  // A second KillTimer fails because the timer is already gone.
  EXPECT_FALSE(win::KillTimer(hwnd_, 1028));
  ids.clear();
  ASSERT_TRUE(RunUntil([&] { return std::count(ids.begin(), ids.end(), 1029) >= 2; }));
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 1028), 0);
  win::UnregisterWindow(hwnd_);  // destroying the window stops its timers
  ids.clear();
  // 60 ms covers several periods of the 25 ms timer, so any timer that survived destruction would
  // show up.
  std::this_thread::sleep_for(60ms);
  win::PumpPending();
  EXPECT_TRUE(ids.empty());
  // SetTimer on a destroyed handle returns 0.
  EXPECT_EQ(win::SetTimer(hwnd_, 1, 10), 0u);
}

TEST_F(MessageTest, TasksRunOnTheUiThreadAndQuitEndsTheLoopWithItsCode) {
  std::thread::id ranOn;
  std::thread poster([&] {
    win::PostTask([&] { ranOn = std::this_thread::get_id(); });
    win::PostMessage(hwnd_, win::WM_USER + 7);
  });
  // The worker is joined first, so the task and the message are both queued before the handler is
  // set and the loop starts.
  poster.join();
  rec_.on = [&](win::Message& m) -> win::LRESULT {
    if (m.message == win::WM_USER + 7) win::PostQuitMessage(3);
    return 0;
  };
  EXPECT_EQ(win::RunMessageLoop(), 3);
  // The task posted from the worker ran on the test thread, which is the UI thread.
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  // The loop that returned the code also consumed the quit.
  EXPECT_FALSE(win::QuitPending());

  // A quit posted inside a nested loop ends it and stays pending for the outer loop.
  win::PostTask([] { win::PostQuitMessage(5); });
  // The predicate never holds, so only the quit ends the nested loop, and it returns false.
  EXPECT_FALSE(win::RunNestedLoop([] { return false; }));
  EXPECT_TRUE(win::QuitPending());
  EXPECT_EQ(win::RunMessageLoop(), 5);
}

TEST_F(MessageTest, GuardedTasksRunOnlyWhileTheirOwnerLives) {
  std::vector<std::string> ran;
  auto owner = std::make_unique<win::LifeGuard>();
  win::PostTask(*owner, [&] { ran.push_back("alive"); });
  // From a worker, with a token taken on the owner's thread.
  std::thread([&, life = owner->Token()] { win::PostTask(life, [&] { ran.push_back("worker"); }); }).join();
  win::PumpPending();
  EXPECT_EQ(ran, (std::vector<std::string>{"alive", "worker"}));

  // This task is queued while the owner is alive, then the owner is destroyed before it runs.
  win::PostTask(*owner, [&] { ran.push_back("after death"); });
  const win::LifeToken token = owner->Token();
  owner.reset();
  EXPECT_FALSE(token.Alive());
  win::PumpPending();
  // Only the two earlier tasks ran; the task whose owner died was skipped.
  EXPECT_EQ(ran.size(), 2u);

  // Expire ends the life before the owner's members go.
  win::LifeGuard early;
  const win::LifeToken earlyToken = early.Token();
  early.Expire();
  // An expired token converts to false.
  EXPECT_FALSE(earlyToken);
}

TEST_F(MessageTest, RemoteHandlesOnlyForwardPosts) {
  std::vector<win::UINT> forwarded;
  win::HWND remote = win::RegisterRemoteWindow([&](win::UINT m, win::WPARAM, win::LPARAM) {
    forwarded.push_back(m);
    return true;
  });
  EXPECT_TRUE(win::PostMessage(remote, 1057));
  // SendMessage to a remote handle still forwards the message, but it returns 0.
  EXPECT_EQ(win::SendMessage(remote, 1058), 0);
  EXPECT_EQ(forwarded, (std::vector<win::UINT>{1057, 1058}));
  EXPECT_EQ(win::HandlerOf(remote), nullptr);
  // A remote handle has no handler, and it cannot get a timer.
  EXPECT_EQ(win::SetTimer(remote, 1, 10), 0u);
  win::UnregisterWindow(remote);
}

}  // namespace
