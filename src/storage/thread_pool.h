// The worker pool: four workers fed one task at a time by a dispatcher thread, so
// that at most four file downloads run at once.
#pragma once

#include <functional>
#include <memory>
#include <thread>

// Thread contract: AddTask from any thread (the UI thread in practice);
// CreateMyThreadPool and StopAll on the UI thread at start-up and shutdown.
// The dispatcher wakes every 50 ms and hands the front task to the first idle
// worker in number order (at most one task per pass); a woken worker starts its
// task after its 200 ms exit check.
class ThreadPool {
 public:
  using Task = std::function<void()>;
  static constexpr int kWorkers = 4;

  // Builds the process-wide pool; does nothing when it exists.
  static void CreateMyThreadPool();
  // The process-wide pool, or null before CreateMyThreadPool and after StopAll.
  static ThreadPool* Get();
  // AddTask on the process-wide pool; false (the task dropped) when there is none.
  static bool QueueTask(Task task);
  // Ends the process-wide pool: asks every worker to end (a running task finishes
  // on its own; nobody waits for it), ends the dispatcher and releases the pool.
  static void StopAll();

  ThreadPool();
  ~ThreadPool();  // stops the pool as StopAll does
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Appends a task at the back of the queue; the task owns what it needs.
  void AddTask(Task task);
  // Stops this pool; later calls do nothing.
  void Stop();

  // The number (1 to 4) of the pool worker running the calling thread, else 0.
  static int CurrentWorker();

  // The queue and worker slots, shared by the pool, its dispatcher and its workers.
  struct State;

 private:
  std::shared_ptr<State> state_;  // shared with the workers, which may outlive the pool
  std::thread dispatcher_;
};
