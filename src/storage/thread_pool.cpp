// Worker pool. Parking and waking use a condition variable with a per-worker wake
// flag set under the pool mutex, so a wake-up given between "idle" and "parked"
// is never lost.
#include "storage/thread_pool.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "shell/log.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kDispatchPass = 50ms;
constexpr auto kWorkerWait = 200ms;

thread_local int tCurrentWorker = 0;

std::mutex gPoolMutex;
std::unique_ptr<ThreadPool> gPool;

}  // namespace

struct ThreadPool::State {
  struct Slot {
    int number = 0;
    bool idle = true;
    bool wake = false;  // set by the dispatcher, consumed when the worker unparks
    bool exit = false;  // the worker's exit event
    Task task;
  };

  std::mutex mutex;
  std::condition_variable workerCv;
  std::condition_variable dispatcherCv;
  std::deque<Task> queue;
  std::map<int, Slot> workers;
  bool quit = false;
  bool stopped = false;
};

namespace {

void ThreadFunc(std::shared_ptr<ThreadPool::State> state, int n) {
  tCurrentWorker = n;
  std::unique_lock lock(state->mutex);
  auto& slot = state->workers[n];
  // Created "suspended": the first run starts when the dispatcher wakes the worker.
  state->workerCv.wait(lock, [&] { return slot.wake || slot.exit; });
  slot.wake = false;
  for (;;) {
    if (state->workerCv.wait_for(lock, kWorkerWait, [&] { return slot.exit; })) {
      lock.unlock();
      LogNormal("ThreadFunc " + std::to_string(n) + " exit");
      return;
    }
    if (!slot.idle) {
      ThreadPool::Task task = std::move(slot.task);
      slot.task = nullptr;
      lock.unlock();
      task();
      task = nullptr;  // release what the task owns outside the lock
      lock.lock();
    }
    slot.idle = true;
    state->workerCv.wait(lock, [&] { return slot.wake || slot.exit; });
    slot.wake = false;
  }
}

void CheckExecMsgThread(std::shared_ptr<ThreadPool::State> state) {
  std::unique_lock lock(state->mutex);
  for (;;) {
    if (state->dispatcherCv.wait_for(lock, kDispatchPass, [&] { return state->quit; })) {
      lock.unlock();
      LogNormal("CheckExecMsgThread quit");
      return;
    }
    if (state->queue.empty()) continue;
    for (auto& [n, slot] : state->workers) {
      if (!slot.idle) continue;
      slot.task = std::move(state->queue.front());
      state->queue.pop_front();
      slot.idle = false;
      slot.wake = true;
      state->workerCv.notify_all();
      const int number = n;
      lock.unlock();
      LogNormal("ThreadFunc " + std::to_string(number) + " ResumeThread");
      lock.lock();
      break;
    }
  }
}

}  // namespace

ThreadPool::ThreadPool() : state_(std::make_shared<State>()) {
  for (int n = 1; n <= kWorkers; ++n) {
    state_->workers[n].number = n;
    // Workers are detached: a running task may outlive the pool and finishes on its own.
    std::thread(ThreadFunc, state_, n).detach();
  }
  dispatcher_ = std::thread(CheckExecMsgThread, state_);
}

ThreadPool::~ThreadPool() { Stop(); }

void ThreadPool::AddTask(Task task) {
  std::lock_guard lock(state_->mutex);
  state_->queue.push_back(std::move(task));
}

void ThreadPool::Stop() {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopped) return;
    state_->stopped = true;
    for (auto& [n, slot] : state_->workers) slot.exit = true;
  }
  // A parked worker is woken to end; a busy one ends after its task.
  state_->workerCv.notify_all();
  LogNormal("all threads exit");
  {
    std::lock_guard lock(state_->mutex);
    state_->quit = true;
  }
  state_->dispatcherCv.notify_all();
  if (dispatcher_.joinable()) dispatcher_.join();
  std::lock_guard lock(state_->mutex);
  state_->queue.clear();  // tasks never handed out are dropped
}

void ThreadPool::CreateMyThreadPool() {
  std::lock_guard lock(gPoolMutex);
  if (!gPool) gPool = std::make_unique<ThreadPool>();
}

ThreadPool* ThreadPool::Get() {
  std::lock_guard lock(gPoolMutex);
  return gPool.get();
}

bool ThreadPool::QueueTask(Task task) {
  std::lock_guard lock(gPoolMutex);
  if (!gPool) {
    LogError("ThreadPool AddTask without a pool");
    return false;
  }
  gPool->AddTask(std::move(task));
  return true;
}

void ThreadPool::StopAll() {
  std::unique_ptr<ThreadPool> pool;
  {
    std::lock_guard lock(gPoolMutex);
    pool = std::move(gPool);
  }
  if (pool) pool->Stop();
}

int ThreadPool::CurrentWorker() { return tCurrentWorker; }
