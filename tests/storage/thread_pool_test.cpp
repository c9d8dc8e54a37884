// The worker pool: queue order across the four workers, a task waiting for the
// first idle worker, and StopAll returning while a task runs.
#include "storage/thread_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "storage_test_util.h"

namespace {

using namespace std::chrono_literals;

// Tasks that record when and where they start and block until released.
struct Gate {
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<std::pair<int, int>> started;  // (task, worker)
  std::vector<bool> open;
  int finished = 0;

  explicit Gate(int tasks) : open(static_cast<size_t>(tasks), false) {}

  ThreadPool::Task Make(int task) {
    return [this, task] {
      std::unique_lock lock(mutex);
      started.emplace_back(task, ThreadPool::CurrentWorker());
      cv.notify_all();
      cv.wait(lock, [&] { return open[static_cast<size_t>(task)]; });
      ++finished;
      cv.notify_all();
    };
  }
  void Release(int task) {
    std::lock_guard lock(mutex);
    open[static_cast<size_t>(task)] = true;
    cv.notify_all();
  }
  bool WaitStarted(size_t count, std::chrono::milliseconds limit = 5s) {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, limit, [&] { return started.size() >= count; });
  }
  bool WaitFinished(int count) {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, 5s, [&] { return finished >= count; });
  }
};

TEST(ThreadPoolTest, FiveTasksOnFourWorkersInQueueOrder) {
  Gate gate(5);
  {
    ThreadPool pool;
    for (int i = 0; i < 5; ++i) pool.AddTask(gate.Make(i));
    ASSERT_TRUE(gate.WaitStarted(4));
    // The fifth waits while all four are busy.
    EXPECT_FALSE(gate.WaitStarted(5, 600ms));
    {
      std::lock_guard lock(gate.mutex);
      auto started = gate.started;  // by task: which worker took which task
      std::sort(started.begin(), started.end());
      EXPECT_EQ(started, (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 3}, {3, 4}}));
    }
    // Worker 3 becomes idle first and takes the waiting task.
    gate.Release(2);
    ASSERT_TRUE(gate.WaitStarted(5));
    {
      std::lock_guard lock(gate.mutex);
      EXPECT_EQ(gate.started.back(), std::make_pair(4, 3));
    }
    for (int i : {0, 1, 3, 4}) gate.Release(i);
    ASSERT_TRUE(gate.WaitFinished(5));
  }
}

TEST(ThreadPoolTest, SeveralIdleWorkersAreTakenInNumberOrder) {
  Gate gate(6);
  ThreadPool pool;
  for (int i = 0; i < 4; ++i) pool.AddTask(gate.Make(i));
  ASSERT_TRUE(gate.WaitStarted(4));
  gate.Release(3);
  gate.Release(1);
  ASSERT_TRUE(gate.WaitFinished(2));
  std::this_thread::sleep_for(100ms);  // both workers mark themselves idle
  pool.AddTask(gate.Make(4));
  pool.AddTask(gate.Make(5));
  ASSERT_TRUE(gate.WaitStarted(6));
  {
    std::lock_guard lock(gate.mutex);
    EXPECT_EQ(gate.started[4], std::make_pair(4, 2));
    EXPECT_EQ(gate.started[5], std::make_pair(5, 4));
  }
  for (int i : {0, 2, 4, 5}) gate.Release(i);
  ASSERT_TRUE(gate.WaitFinished(6));
}

TEST(ThreadPoolTest, StopAllReturnsWhileATaskRuns) {
  TempDir dir;
  CapturedLog log(dir / "log.txt");
  auto gate = std::make_shared<Gate>(1);
  ThreadPool::CreateMyThreadPool();
  ThreadPool* first = ThreadPool::Get();
  ASSERT_NE(first, nullptr);
  ThreadPool::CreateMyThreadPool();
  EXPECT_EQ(ThreadPool::Get(), first);  // created once
  // The task keeps the gate alive itself: it may outlive the pool.
  ASSERT_TRUE(ThreadPool::QueueTask([gate] { gate->Make(0)(); }));
  ASSERT_TRUE(gate->WaitStarted(1));

  const auto before = std::chrono::steady_clock::now();
  ThreadPool::StopAll();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
  EXPECT_EQ(ThreadPool::Get(), nullptr);
  EXPECT_FALSE(ThreadPool::QueueTask([] {}));

  gate->Release(0);  // the running task still finishes
  EXPECT_TRUE(gate->WaitFinished(1));
  const std::string text = log.Text();
  const size_t resumed = text.find("ThreadFunc 1 ResumeThread");
  const size_t stopping = text.find("all threads exit");
  const size_t quit = text.find("CheckExecMsgThread quit");
  EXPECT_NE(resumed, std::string::npos);
  EXPECT_NE(stopping, std::string::npos);
  EXPECT_NE(quit, std::string::npos);
  EXPECT_LT(resumed, stopping);
  EXPECT_LT(stopping, quit);
}

}  // namespace
