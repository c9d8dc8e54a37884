// Message core over the default GLib main context. One custom GSource drains the
// queue; timers are GLib timeout sources. The table and the queue share one mutex,
// which is never held while a handler runs.
#include "win/message.h"

#include <glib.h>

#include <atomic>
#include <cassert>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "win/diag.h"
#include "win/ui_thread.h"

namespace win {
namespace {

// Shared through a shared_ptr by the blocked sender and the UI thread, so whichever side finishes
// last frees it. The sender waits on cv until done; Finish sets result and done under mu, so a
// spurious wake-up or a Finish that runs before the wait starts still gives the right result.
struct SendReply {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  LRESULT result = 0;

  void Finish(LRESULT r) {
    std::lock_guard lock(mu);
    result = r;
    done = true;
    cv.notify_all();
  }
};

// Holds either a message or a task: a non-empty task marks a PostTask entry, and Remove never
// drops those. A message with reply set comes from a cross-thread SendMessage whose caller is
// still blocked.
struct Queued {
  Message msg;
  std::shared_ptr<SendReply> reply;  // set for cross-thread SendMessage
  std::function<void()> task;        // set for PostTask
};

// A local window has handler set and remote empty; a remote window has the reverse. Timers are
// only kept for local windows, because StartTimer refuses an entry without a handler.
struct WindowEntry {
  MessageHandler* handler = nullptr;
  RemotePoster remote;
  std::map<UINT_PTR, guint> timers;  // timer id -> GLib source id
};

// Heap-allocated for each timer source and deleted by that source's destroy notify. It is freed
// however the source ends: returned G_SOURCE_REMOVE, StopTimer, a restart or Remove.
struct TimerData {
  HWND hwnd;
  UINT_PTR id;
};

class Core {
 public:
  static Core& Get() {
    static Core* core = new Core;  // lives to process exit; timers may fire during teardown
    return *core;
  }

  // The first caller becomes the UI thread for good; later calls from any thread change nothing.
  void Bind() {
    std::lock_guard lock(mu_);
    if (!bound_) {
      bound_ = true;
      ui_thread_ = std::this_thread::get_id();
    }
  }

  // False before any thread is bound, so code that calls this before binding takes the queued
  // path.
  bool IsUi() {
    std::lock_guard lock(mu_);
    return bound_ && ui_thread_ == std::this_thread::get_id();
  }

  // True before binding, so setup code may touch the UI from any thread until a thread is bound.
  bool IsUiOrUnbound() {
    std::lock_guard lock(mu_);
    return !bound_ || ui_thread_ == std::this_thread::get_id();
  }

  // Handles count up from the field's start value in steps of 4: the first is 0x10000, the second
  // 0x10004. A handle kept after its window is removed therefore finds nothing in the table.
  HWND Add(WindowEntry entry) {
    std::lock_guard lock(mu_);
    HWND h = reinterpret_cast<HWND>(next_handle_);
    next_handle_ += 4;
    table_.emplace(h, std::move(entry));
    return h;
  }

  // Collects the window's timer sources and its queued messages while holding the lock. It then
  // ends the sources and answers the waiting senders after the lock is released. Queued tasks stay
  // in the queue even when they capture this window.
  void Remove(HWND hwnd) {
    std::deque<Queued> dropped;
    std::vector<guint> timers;
    {
      std::lock_guard lock(mu_);
      auto it = table_.find(hwnd);
      if (it == table_.end()) return;
      for (auto& [id, source] : it->second.timers) timers.push_back(source);
      table_.erase(it);
      for (auto q = queue_.begin(); q != queue_.end();) {
        if (!q->task && q->msg.hwnd == hwnd) {
          dropped.push_back(std::move(*q));
          q = queue_.erase(q);
        } else {
          ++q;
        }
      }
      queued_.store(queue_.size());
    }
    for (guint source : timers) g_source_remove(source);
    for (Queued& q : dropped) {
      // A sender still blocked on a dropped message is woken with 0, the same result as for an
      // unknown handle.
      if (q.reply) q.reply->Finish(0);
    }
    // Payloads of the dropped messages are freed here, outside the lock.
  }

  bool Exists(HWND hwnd) {
    std::lock_guard lock(mu_);
    return table_.count(hwnd) != 0;
  }

  MessageHandler* Handler(HWND hwnd) {
    std::lock_guard lock(mu_);
    auto it = table_.find(hwnd);
    return it == table_.end() ? nullptr : it->second.handler;
  }

  RemotePoster Remote(HWND hwnd) {
    std::lock_guard lock(mu_);
    auto it = table_.find(hwnd);
    return it == table_.end() ? RemotePoster() : it->second.remote;
  }

  // The source is created on the first push. The wakeup makes a g_main_context_iteration that is
  // blocked waiting re-run Prepare and see the new entry.
  void Push(Queued q) {
    {
      std::lock_guard lock(mu_);
      EnsureSource();
      queue_.push_back(std::move(q));
      queued_.store(queue_.size());
    }
    g_main_context_wakeup(nullptr);
  }

  // Read by the GLib source while the context lock is held, so it must not take mu_.
  bool HasQueued() const { return queued_.load() != 0; }

  // Delivers what was queued when the pass began, so a handler that posts to itself
  // cannot starve the other sources of the loop.
  void Drain() {
    // Example: with 3 entries queued and a handler that posts 2 more, this pass delivers 3, and
    // the 2 new ones wait for the next dispatch. A pending quit ends the pass early and leaves the
    // rest queued.
    size_t count;
    {
      std::lock_guard lock(mu_);
      count = queue_.size();
    }
    for (size_t i = 0; i < count && !quit_pending_.load(); ++i) {
      Queued q;
      {
        std::lock_guard lock(mu_);
        // Remove may have emptied the queue between the snapshot and now.
        if (queue_.empty()) return;
        q = std::move(queue_.front());
        queue_.pop_front();
        queued_.store(queue_.size());
      }
      // Runs without mu_, so the handler may post, send, set timers or unregister windows.
      Deliver(q);
    }
  }

  UINT_PTR StartTimer(HWND hwnd, UINT_PTR id, UINT ms) {
    guint old = 0;
    {
      std::lock_guard lock(mu_);
      auto it = table_.find(hwnd);
      // Unknown and remote handles get 0.
      if (it == table_.end() || it->second.handler == nullptr) return 0;
      auto t = it->second.timers.find(id);
      if (t != it->second.timers.end()) old = t->second;
      auto* data = new TimerData{hwnd, id};
      // An elapse of 0 becomes 1 ms, so the source still fires through the timeout path instead of
      // spinning.
      guint source = g_timeout_add_full(G_PRIORITY_DEFAULT, ms ? ms : 1, &Core::OnTimer, data,
                                        [](gpointer p) { delete static_cast<TimerData*>(p); });
      // The map points to the new source before the old one is removed, so an old source that
      // fires now sees that the ids differ and ends itself.
      it->second.timers[id] = source;
    }
    if (old) g_source_remove(old);
    return id;
  }

  // False when the window or the id is unknown. The GLib source is removed after the lock is
  // released.
  bool StopTimer(HWND hwnd, UINT_PTR id) {
    guint source = 0;
    {
      std::lock_guard lock(mu_);
      auto it = table_.find(hwnd);
      if (it == table_.end()) return false;
      auto t = it->second.timers.find(id);
      if (t == it->second.timers.end()) return false;
      source = t->second;
      it->second.timers.erase(t);
    }
    g_source_remove(source);
    return true;
  }

  // The code is stored under mu_, but the flag is atomic because the loops read it without the
  // lock.
  void Quit(int code) {
    {
      std::lock_guard lock(mu_);
      quit_code_ = code;
    }
    quit_pending_.store(true);
    g_main_context_wakeup(nullptr);
  }

  bool QuitPending() const { return quit_pending_.load(); }

  // Clears the flag, so a later RunMessageLoop can run again.
  int ConsumeQuit() {
    std::lock_guard lock(mu_);
    quit_pending_.store(false);
    return quit_code_;
  }

  static LRESULT Call(MessageHandler* handler, Message& msg) { return handler->HandleMessage(msg); }

  // Looks the handler up on every call; gives 0 when the window is gone or is remote.
  LRESULT DeliverDirect(Message& msg) {
    MessageHandler* handler = Handler(msg.hwnd);
    return handler ? Call(handler, msg) : 0;
  }

 private:
  Core() = default;

  void Deliver(Queued& q) {
    if (q.task) {
      q.task();
      return;
    }
    LRESULT result = DeliverDirect(q.msg);
    if (q.reply) q.reply->Finish(result);
  }

  // Ends itself when the window was removed or when the map no longer names this very source, as
  // after a restart. G_SOURCE_REMOVE then lets GLib free the TimerData.
  static gboolean OnTimer(gpointer p) {
    auto* data = static_cast<TimerData*>(p);
    Core& core = Get();
    MessageHandler* handler = nullptr;
    {
      std::lock_guard lock(core.mu_);
      auto it = core.table_.find(data->hwnd);
      if (it == core.table_.end()) return G_SOURCE_REMOVE;
      auto t = it->second.timers.find(data->id);
      if (t == it->second.timers.end() || t->second != g_source_get_id(g_main_current_source()))
        return G_SOURCE_REMOVE;
      handler = it->second.handler;
    }
    Message msg{data->hwnd, WM_TIMER, data->id, 0, nullptr};
    // Called without mu_ held, like every handler.
    Call(handler, msg);
    return G_SOURCE_CONTINUE;
  }

  // A timeout of -1 puts no deadline on the poll; the source is ready exactly when something is
  // queued.
  static gboolean Prepare(GSource*, gint* timeout) {
    *timeout = -1;
    return Get().HasQueued();
  }
  static gboolean Check(GSource*) { return Get().HasQueued(); }
  static gboolean Dispatch(GSource*, GSourceFunc, gpointer) {
    Get().Drain();
    return G_SOURCE_CONTINUE;
  }

  // Called with mu_ held.
  void EnsureSource() {
    if (source_) return;
    // Static because GLib keeps using this table for as long as the source lives.
    static GSourceFuncs funcs = {&Core::Prepare, &Core::Check, &Core::Dispatch, nullptr, nullptr, nullptr};
    source_ = g_source_new(&funcs, sizeof(GSource));
    g_source_set_name(source_, "win-messages");
    // Modal loops run inside handlers and must keep receiving messages.
    g_source_set_can_recurse(source_, TRUE);
    g_source_attach(source_, nullptr);
  }

  std::mutex mu_;
  std::unordered_map<HWND, WindowEntry> table_;
  std::uintptr_t next_handle_ = 0x10000;  // handles are never reused
  std::deque<Queued> queue_;
  std::atomic<size_t> queued_{0};  // queue_.size(), readable without mu_
  GSource* source_ = nullptr;
  bool bound_ = false;
  std::thread::id ui_thread_;
  // Atomic so that Drain and the loops can read it between iterations without taking mu_.
  std::atomic<bool> quit_pending_{false};
  int quit_code_ = 0;
};

}  // namespace

void BindUiThread() { Core::Get().Bind(); }
bool IsUiThread() { return Core::Get().IsUi(); }

bool MayTouchUi() { return Core::Get().IsUiOrUnbound(); }

// Writes the message to the diagnostic log and to stderr, flushing stderr before abort ends the
// process.
void UiThreadViolation(const char* where) {
  const std::string text = std::string(where) + " called off the UI thread";
  Diag(DiagLevel::Error, text);
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  std::abort();
}

// Registering binds the calling thread as the UI thread if no thread is bound yet.
HWND RegisterWindow(MessageHandler* handler) {
  assert(handler);
  Core::Get().Bind();
  return Core::Get().Add(WindowEntry{handler, {}, {}});
}

// Does not bind a thread; the poster may be called from whatever thread posts.
HWND RegisterRemoteWindow(RemotePoster poster) { return Core::Get().Add(WindowEntry{nullptr, std::move(poster), {}}); }

void UnregisterWindow(HWND hwnd) { Core::Get().Remove(hwnd); }
bool IsWindow(HWND hwnd) { return hwnd && Core::Get().Exists(hwnd); }
MessageHandler* HandlerOf(HWND hwnd) { return Core::Get().Handler(hwnd); }

// For a remote window the result is what the poster returns. The payload is not handed to the
// poster and is freed when this call returns.
bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, PayloadPtr payload) {
  Core& core = Core::Get();
  if (!core.Exists(hwnd)) return false;
  if (RemotePoster remote = core.Remote(hwnd)) return remote(message, wParam, lParam);
  core.Push(Queued{Message{hwnd, message, wParam, lParam, std::move(payload)}, nullptr, {}});
  return true;
}

// A remote window gets the message as a post and the caller gets 0. On the UI thread the handler
// runs at once. On any other thread the message is queued and the caller blocks; if the window is
// removed before delivery, the result is 0.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, PayloadPtr payload) {
  Core& core = Core::Get();
  if (!core.Exists(hwnd)) return 0;
  if (RemotePoster remote = core.Remote(hwnd)) {
    remote(message, wParam, lParam);
    return 0;
  }
  Message msg{hwnd, message, wParam, lParam, std::move(payload)};
  if (core.IsUi()) return core.DeliverDirect(msg);
  auto reply = std::make_shared<SendReply>();
  core.Push(Queued{std::move(msg), reply, {}});
  std::unique_lock lock(reply->mu);
  reply->cv.wait(lock, [&] { return reply->done; });
  return reply->result;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs) { return Core::Get().StartTimer(hwnd, id, elapseMs); }
bool KillTimer(HWND hwnd, UINT_PTR id) { return Core::Get().StopTimer(hwnd, id); }

void PostTask(std::function<void()> task) {
  if (!task) return;
  Core::Get().Push(Queued{Message{}, nullptr, std::move(task)});
}

void PostTask(const LifeGuard& guard, std::function<void()> task) { PostTask(guard.Token(), std::move(task)); }

// The token is checked on the UI thread when the task runs, not when it is posted.
void PostTask(LifeToken life, std::function<void()> task) {
  if (!task) return;
  PostTask([life = std::move(life), task = std::move(task)] {
    if (life) task();
  });
}

void PostQuitMessage(int exitCode) { Core::Get().Quit(exitCode); }
bool QuitPending() { return Core::Get().QuitPending(); }

// Blocks in each iteration until some source is ready. The quit flag is checked between
// iterations, so the wakeup in Quit is what ends a blocked wait.
int RunMessageLoop() {
  Core& core = Core::Get();
  core.Bind();
  while (!core.QuitPending()) g_main_context_iteration(nullptr, TRUE);
  return core.ConsumeQuit();
}

// A quit ends the loop with false but leaves the flag set, so each enclosing nested loop and the
// outer loop end too.
bool RunNestedLoop(const std::function<bool()>& done) {
  Core& core = Core::Get();
  while (!done()) {
    if (core.QuitPending()) return false;
    g_main_context_iteration(nullptr, TRUE);
  }
  return true;
}

// Dispatches ready sources without waiting and stops at the first iteration that finds nothing to
// do.
void PumpPending() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

}  // namespace win
