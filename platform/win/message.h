// The message core: window handles, the window table, posted and sent messages with
// owned payloads, timers and the UI thread's message loop on the GLib main context.
// Works without a display; toolkit windows register themselves here.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "win/life_guard.h"
#include "win/types.h"

namespace win {

// An object carried by a message. The message owns it: the receiver may take it,
// and a message that is never delivered (its window is gone) frees it.
class Payload {
 public:
  virtual ~Payload() = default;
};

template <class T>
class ValuePayload final : public Payload {
 public:
  explicit ValuePayload(T v) : value(std::move(v)) {}
  T value;
};

using PayloadPtr = std::unique_ptr<Payload>;

template <class T>
PayloadPtr MakePayload(T value) {
  return std::make_unique<ValuePayload<T>>(std::move(value));
}

// The carried value when the payload holds a T, else null.
template <class T>
T* PayloadAs(const PayloadPtr& payload) {
  auto* typed = dynamic_cast<ValuePayload<T>*>(payload.get());
  return typed ? &typed->value : nullptr;
}

struct Message {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  PayloadPtr payload;
};

// Receives the messages of one handle, always on the UI thread.
class MessageHandler {
 public:
  virtual ~MessageHandler() = default;
  virtual LRESULT HandleMessage(Message& msg) = 0;
};

// Posts a message to a window living in another process. Any thread.
using RemotePoster = std::function<bool(UINT message, WPARAM wParam, LPARAM lParam)>;

// Makes the calling thread the UI thread, the one that owns the default GLib main
// context. Called implicitly by the first RegisterWindow or RunMessageLoop.
void BindUiThread();
bool IsUiThread();

// UI thread. The handler is not owned; it must call UnregisterWindow before it dies.
HWND RegisterWindow(MessageHandler* handler);
// A handle for a window of another process: it accepts PostMessage only.
HWND RegisterRemoteWindow(RemotePoster poster);
// Removes the handle: its timers stop and messages still queued for it are dropped.
void UnregisterWindow(HWND hwnd);
bool IsWindow(HWND hwnd);
// The handler behind a local handle, or null. UI thread.
MessageHandler* HandlerOf(HWND hwnd);

// Any thread. False when the handle is not a window.
bool PostMessage(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0,
                 PayloadPtr payload = nullptr);
// On the UI thread the handler is called directly; from any other thread the message
// is queued and the caller blocks until it is handled. 0 when the handle is not a window.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0,
                    PayloadPtr payload = nullptr);

// Delivers WM_TIMER (wParam = id) to hwnd every elapseMs on the UI thread. Setting an
// existing id restarts it. Returns id, or 0 when hwnd is not a local window.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs);
bool KillTimer(HWND hwnd, UINT_PTR id);

// Runs a closure on the UI thread. Any thread.
void PostTask(std::function<void()> task);
// The same, for work on an object: the closure is dropped unless the guard's owner
// still lives when it is due. The guard is read on the calling thread, so post from
// the owner's thread (the UI thread); a worker posts with a token taken there.
void PostTask(const LifeGuard& guard, std::function<void()> task);
void PostTask(LifeToken life, std::function<void()> task);

// Ends RunMessageLoop (and every nested loop) with exitCode. Any thread.
void PostQuitMessage(int exitCode);
// Runs the UI thread's loop until PostQuitMessage; returns its exit code.
int RunMessageLoop();
// A nested loop for modal windows: runs until done() holds (true) or a quit is
// posted (false; the quit stays pending for the outer loop).
bool RunNestedLoop(const std::function<bool()>& done);
// Handles whatever is ready without waiting. UI thread.
void PumpPending();
// True once PostQuitMessage was called and no RunMessageLoop has consumed it yet.
bool QuitPending();

}  // namespace win
