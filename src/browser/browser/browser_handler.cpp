// Browser handler of the browser control.
#include "browser/browser_handler.h"

#include <algorithm>

#include "web/task.h"
#include "win/ui_thread.h"

namespace cef {

// Returns a copy of the current browser pointer taken under the lock, so the caller's reference
// stays valid after the lock is released. It is null before the first browser exists and after the
// last one closes.
web::BrowserPtr BrowserHandler::GetBrowser() const {
  std::lock_guard lock(lock_);
  return current_;
}

// Returns a copy of the whole list, in creation order, so callers can walk it while browsers
// close.
std::vector<web::BrowserPtr> BrowserHandler::GetBrowserList() const {
  std::lock_guard lock(lock_);
  return browsers_;
}

// Queued tasks run only in OnAfterCreated, in the order they were added; Detach drops them unrun.
void BrowserHandler::AddPendingTask(std::function<void()> task) {
  std::lock_guard lock(lock_);
  pending_.push_back(std::move(task));
}

void BrowserHandler::Detach() {
  std::lock_guard lock(lock_);
  delegate_ = nullptr;
  detached_ = true;
  pending_.clear();
}

// The newest browser becomes current and the one before it is hidden, so only the newest view
// shows. The delegate is told before the pending tasks run. The tasks are swapped out under the
// lock and run outside it, so a task may call back into GetBrowser or AddPendingTask without
// blocking on the lock.
void BrowserHandler::OnAfterCreated(web::BrowserPtr browser) {
  QALM_CHECK_UI_THREAD();
  // A browser whose creation finishes after Detach is closed at once and never joins the list.
  if (detached_) {
    browser->CloseBrowser(true);
    return;
  }
  web::BrowserPtr previous;
  {
    std::lock_guard lock(lock_);
    browsers_.push_back(browser);
    previous = current_;
    current_ = browser;
  }
  if (previous) previous->WasHidden(true);
  if (delegate_) {
    delegate_->OnAfterCreated(browser);
    delegate_->UpdateBrowserPos();
  }
  std::vector<std::function<void()>> tasks;
  {
    std::lock_guard lock(lock_);
    tasks.swap(pending_);
  }
  for (auto& task : tasks) task();
}

void BrowserHandler::OnBeforeClose(web::BrowserPtr browser) {
  QALM_CHECK_UI_THREAD();
  web::BrowserPtr revived;
  {
    std::lock_guard lock(lock_);
    // Browsers are matched with IsSame, not by pointer; a browser absent from the list is ignored.
    auto it = std::find_if(browsers_.begin(), browsers_.end(), [&](auto& b) { return b->IsSame(browser); });
    if (it == browsers_.end()) return;
    browsers_.erase(it);
    // Closing the current browser promotes the most recently created survivor, which is shown
    // again and reloaded. With A, B, C and C closing, B becomes current; if A closes instead, C
    // stays current and nothing reloads.
    if (current_ && current_->IsSame(browser)) {
      current_ = browsers_.empty() ? nullptr : browsers_.back();
      revived = current_;
    }
  }
  if (revived) {
    revived->WasHidden(false);
    revived->Reload();
  }
}

// No pop-up window is ever opened: the target loads in the current browser unless the delegate
// returns false. An empty target, or no current browser, drops the pop-up.
void BrowserHandler::OnBeforePopup(web::BrowserPtr, const std::string& targetUrl) {
  web::BrowserPtr current = GetBrowser();
  if (!current || targetUrl.empty()) return;
  if (delegate_ && !delegate_->OnBeforePopup(current, targetUrl)) return;
  current->LoadURL(targetUrl);
}

void BrowserHandler::OnBeforeContextMenu(web::BrowserPtr, int typeFlags, web::ContextMenu& menu) {
  QALM_CHECK_UI_THREAD();
  // Page and frame menus are emptied; other menu kinds keep their entries.
  if ((typeFlags & (web::CM_TYPEFLAG_PAGE | web::CM_TYPEFLAG_FRAME)) != 0 && menu.GetCount() > 0) menu.Clear();
}

bool BrowserHandler::OnJSDialog(web::BrowserPtr, web::JsDialogType, const std::string&, bool& suppress) {
  // Every script dialog is dropped without being shown.
  suppress = true;
  return false;
}

void BrowserHandler::OnLoadStart(web::BrowserPtr browser) {
  QALM_CHECK_UI_THREAD();
  if (delegate_) delegate_->OnLoadStart(browser);
}

void BrowserHandler::OnLoadEnd(web::BrowserPtr browser, int httpStatusCode) {
  QALM_CHECK_UI_THREAD();
  if (delegate_) delegate_->OnLoadEnd(browser, httpStatusCode);
}

void BrowserHandler::OnLoadError(web::BrowserPtr browser, int errorCode, const std::string& errorText,
                                 const std::string& failedUrl) {
  QALM_CHECK_UI_THREAD();
  if (delegate_) delegate_->OnLoadError(browser, errorCode, errorText, failedUrl);
}

void BrowserHandler::OnRenderProcessTerminated(web::BrowserPtr browser, web::TerminationStatus status) {
  if (delegate_) delegate_->OnRenderProcessTerminated(browser, status);
}

bool BrowserHandler::OnProcessMessageReceived(web::BrowserPtr browser, const web::ProcessMessage& message) {
  // Other message names return false so they are handled elsewhere. String 0 is the call name and
  // string 1 its params. Lookup uses the sending browser's identifier, so a call registered for
  // one browser is not reached from another. Unknown calls, and calls arriving with no delegate,
  // are consumed without any reply.
  if (message.GetName() != "CallCppFunc") return false;
  if (!delegate_) return true;
  const std::string name = message.GetString(0);
  const std::string params = message.GetString(1);
  JsCallFunction fn = delegate_->GetJsFunction(name, static_cast<int64_t>(browser->GetIdentifier()));
  if (!fn) return true;
  // The reply keeps the browser and the name and may run after this method returns. It sends
  // "JsCallBack" carrying (name, code, data) to the same browser that made the call.
  JsReplyFunction reply = [name, browser](int code, const std::string& data) {
    web::ProcessMessage answer("JsCallBack");
    answer.SetString(0, name);
    answer.SetInt(1, code);
    answer.SetString(2, data);
    browser->SendProcessMessage(answer);
  };
  fn(name, params, std::move(reply));
  return true;
}

}  // namespace cef
