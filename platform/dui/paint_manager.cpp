// Routes window messages to controls, keeps the hot/pushed/focused controls, runs the
// control timers and tool tips, sends notifications and paints the invalid area.
#include "dui/paint_manager.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

#include "dui/container.h"
#include "dui/render.h"
#include "dui/tooltip_window.h"
#include "win/diag.h"
#include "win/ui_thread.h"
#include "win/window.h"

namespace dui {
namespace {

// Timer ids of the manager; program timers use small ids.
constexpr win::UINT_PTR kHoverTimerId = 0x10000;

// Monotonic milliseconds truncated to unsigned long, used for event and notification timestamps.
unsigned long NowMs() {
  return static_cast<unsigned long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

// Uses the signed-coordinate macros, so positions left of or above the client area stay negative.
POINT PointOf(LPARAM lParam) { return POINT{win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)}; }

// Pre-order walk over a control tree (scroll bars excluded).
void ForEachControl(CControlUI* control, const std::function<void(CControlUI*)>& fn) {
  // Pre-order, so SetNextTabControl moves through the tab stops in tree order.
  if (!control) return;
  fn(control);
  if (auto* container = dynamic_cast<CContainerUI*>(control))
    for (int i = 0; i < container->GetCount(); ++i) ForEachControl(container->GetItemAt(i), fn);
}

// Function-local statics hold one path for the whole process, shared by every manager.
std::string& InstancePath() {
  static std::string path;
  return path;
}

std::string& ResourcePath() {
  static std::string path;
  return path;
}

}  // namespace

CPaintManagerUI::CPaintManagerUI() = default;

CPaintManagerUI::~CPaintManagerUI() {
  // Expiring first makes every token taken from m_life false, so frames of this manager still on
  // the stack stop touching it.
  m_life.Expire();
  RemoveAllTimers();
  if (m_hWndPaint) win::KillTimer(m_hWndPaint, kHoverTimerId);
  m_toolTip.reset();
  m_pFocus = m_pEventHover = m_pEventClick = m_pEventRClick = m_pHoverCandidate = nullptr;
  // Controls reach back into the manager while they die; let them do it now.
  m_pRoot.reset();
  m_delayedCleanup.clear();
}

void CPaintManagerUI::Init(win::HWND hwnd) {
  QALM_CHECK_UI_THREAD();
  m_hWndPaint = hwnd;
}

RECT CPaintManagerUI::GetClientRect() const {
  RECT rc{};
  // Falls back to the initial window size when there is no window yet or the client area is empty.
  if (m_hWndPaint && win::GetClientRect(m_hWndPaint, &rc) && !IsRectEmpty(rc)) return rc;
  return RECT{0, 0, m_szInitWindowSize.cx, m_szInitWindowSize.cy};
}

void CPaintManagerUI::SetInstancePath(std::string path) { InstancePath() = std::move(path); }
const std::string& CPaintManagerUI::GetInstancePath() { return InstancePath(); }
void CPaintManagerUI::SetResourcePath(std::string path) { ResourcePath() = std::move(path); }
const std::string& CPaintManagerUI::GetResourcePath() { return ResourcePath(); }
int CPaintManagerUI::MessageLoop() { return win::RunMessageLoop(); }

void CPaintManagerUI::SetRoundCorner(SIZE size) {
  m_szRoundCorner = size;
  ApplyWindowShape();
}

void CPaintManagerUI::ApplyWindowShape() {
  // Shaping needs a window and both corner sizes positive; otherwise the current shape is left as
  // is.
  if (!m_hWndPaint || m_szRoundCorner.cx <= 0 || m_szRoundCorner.cy <= 0) return;
  GtkWidget* window = win::GetNativeWindow(m_hWndPaint);
  RECT rc{};
  if (!window || !win::GetClientRect(m_hWndPaint, &rc) || IsRectEmpty(rc)) return;
  // The window's outline with elliptic corners, one span per row near the corners.
  int w = rc.right, h = rc.bottom;
  // The corner sizes are treated as diameters and clamped to the window: cx = 10 gives rx = 5, but
  // in a window 8 wide rx = 4.
  double rx = std::min(m_szRoundCorner.cx / 2.0, w / 2.0), ry = std::min(m_szRoundCorner.cy / 2.0, h / 2.0);
  cairo_region_t* region = cairo_region_create();
  // With ry = 5 there are 5 corner rows. For row 0, dy = 4.5 and dx = 5 * sqrt(1 - 0.81) ≈ 2.18,
  // so the inset is 3. For row 4, dy = 0.5 and dx ≈ 4.98, so the inset is 0.
  int cornerRows = static_cast<int>(std::ceil(ry));
  // The full-width middle band shrinks to zero height when the corners meet.
  cairo_rectangle_int_t middle{0, cornerRows, w, std::max(0, h - 2 * cornerRows)};
  cairo_region_union_rectangle(region, &middle);
  for (int y = 0; y < cornerRows; ++y) {
    double dy = ry - (y + 0.5);
    double dx = rx * std::sqrt(std::max(0.0, 1.0 - (dy * dy) / (ry * ry)));
    int inset = static_cast<int>(std::lround(rx - dx));
    cairo_rectangle_int_t top{inset, y, std::max(0, w - 2 * inset), 1};
    cairo_rectangle_int_t bottom{inset, h - 1 - y, std::max(0, w - 2 * inset), 1};
    cairo_region_union_rectangle(region, &top);
    cairo_region_union_rectangle(region, &bottom);
  }
  gtk_widget_shape_combine_region(window, region);
  cairo_region_destroy(region);
}

void CPaintManagerUI::AddFont(int id, FontInfo font, bool isDefault) {
  // The default is a copy taken before the move. Re-adding the id later changes the map entry but
  // not the default.
  if (isDefault) m_defaultFont = font;
  m_fonts[id] = std::move(font);
}

void CPaintManagerUI::InheritResources(const CPaintManagerUI& parent) {
  // emplace does not overwrite, so fonts already added here keep their ids and the parent only
  // fills the gaps. The default font and colours are overwritten unconditionally.
  for (const auto& [id, font] : parent.m_fonts) m_fonts.emplace(id, font);
  m_defaultFont = parent.m_defaultFont;
  m_dwDefaultTextColor = parent.m_dwDefaultTextColor;
  m_dwDefaultDisabledColor = parent.m_dwDefaultDisabledColor;
  for (const auto& [name, list] : parent.m_defaultAttributes) m_defaultAttributes.emplace(name, list);
}

const FontInfo& CPaintManagerUI::GetFont(int id) const {
  auto it = m_fonts.find(id);
  // An unknown id gets the default font rather than failing.
  return it != m_fonts.end() ? it->second : m_defaultFont;
}

void CPaintManagerUI::AddDefaultAttributeList(std::string elementName, std::string attributes) {
  // A second list for the same element name replaces the first.
  m_defaultAttributes[std::move(elementName)] = std::move(attributes);
}

const std::string* CPaintManagerUI::GetDefaultAttributeList(std::string_view elementName) const {
  auto it = m_defaultAttributes.find(std::string(elementName));
  return it != m_defaultAttributes.end() ? &it->second : nullptr;
}

bool CPaintManagerUI::AttachDialog(std::unique_ptr<CControlUI> root) {
  QALM_CHECK_UI_THREAD();
  if (!root) return false;
  // Focus is cleared first, so the kill-focus event reaches the old tree while it is still
  // attached.
  SetFocus(nullptr);
  if (m_pRoot) {
    // The old root is detached and its destruction deferred, because the caller may be running
    // inside one of its controls' handlers.
    m_pRoot->SetManager(nullptr, nullptr, false);
    AddDelayedCleanup(std::move(m_pRoot));
  }
  // Raw pointers into the old tree must not outlive it.
  m_pEventHover = m_pEventClick = m_pEventRClick = m_pHoverCandidate = nullptr;
  m_pRoot = std::move(root);
  m_pRoot->SetManager(this, nullptr, true);
  m_bUpdateNeeded = true;
  // Makes the next UpdateLayout send "windowinit" for the new root.
  m_bFirstLayout = true;
  Invalidate();
  return true;
}

CControlUI* CPaintManagerUI::FindControl(std::string_view name) const {
  // An empty name never matches, even when a control has an empty name.
  return m_pRoot && !name.empty() ? m_pRoot->FindControlByName(name) : nullptr;
}

CControlUI* CPaintManagerUI::FindControl(POINT pt) const { return m_pRoot ? m_pRoot->FindControlAt(pt) : nullptr; }

CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* parent, std::string_view name) const {
  return parent && !name.empty() ? parent->FindControlByName(name) : nullptr;
}

void CPaintManagerUI::ReportMissingControl(std::string_view name, const CControlUI* found) const {
  std::string text = "dui: skin fault: no control named '" + std::string(name) + "'";
  if (found) text += " of the expected class (it is a " + std::string(found->GetClass()) + ")";
  win::Diag(win::DiagLevel::Error, text);
}

void CPaintManagerUI::InitControl(CControlUI*) {}

// Called for a control that is going away: every raw pointer the manager holds to it is cleared,
// its tooltip is hidden if it was hot, and all its timers are killed.
void CPaintManagerUI::ReapObjects(CControlUI* control) {
  if (!control) return;
  if (m_pFocus == control) m_pFocus = nullptr;
  if (m_pEventHover == control) {
    m_pEventHover = nullptr;
    HideToolTip();
  }
  if (m_pEventClick == control) m_pEventClick = nullptr;
  if (m_pEventRClick == control) m_pEventRClick = nullptr;
  if (m_pHoverCandidate == control) m_pHoverCandidate = nullptr;
  KillTimer(control);
}

void CPaintManagerUI::AddDelayedCleanup(std::unique_ptr<CControlUI> control) {
  if (!control) return;
  m_delayedCleanup.push_back(std::move(control));
  // During a dispatch, the outermost MessageHandler or SendNotify frees or schedules the batch;
  // otherwise a posted task frees it later.
  if (m_nDispatchDepth == 0) ScheduleCleanup();
}

void CPaintManagerUI::ScheduleCleanup() {
  // At most one cleanup task is pending at a time.
  if (m_bCleanupScheduled) return;
  m_bCleanupScheduled = true;
  win::PostTask(m_life, [this] {
    m_bCleanupScheduled = false;
    // If the task runs while a message is still being handled, the list is left for the end of
    // that message.
    if (m_nDispatchDepth == 0) FlushDelayedCleanup();
  });
}

void CPaintManagerUI::FlushDelayedCleanup() {
  // Destroying a control may remove others: repeat until nothing is left.
  while (!m_delayedCleanup.empty()) {
    // Moving the list out first lets destructors append new controls without disturbing the batch
    // being freed; the loop picks those up.
    auto batch = std::move(m_delayedCleanup);
    m_delayedCleanup.clear();
    batch.clear();
  }
}

void CPaintManagerUI::SetFocus(CControlUI* control) {
  QALM_CHECK_UI_THREAD();
  if (control == m_pFocus) return;
  const win::LifeToken alive = m_life.Token();  // a receiver may destroy the window and this manager
  // A hidden, disabled or foreign control is refused and the current focus is kept.
  if (control && (!control->IsVisible() || !control->IsEnabled() || control->GetManager() != this)) return;
  if (CControlUI* old = m_pFocus) {
    // Focus is cleared before the kill-focus event, so handlers see no focus and a re-entrant
    // SetFocus does not kill it again.
    m_pFocus = nullptr;
    TEventUI event;
    event.Type = UIEVENT_KILLFOCUS;
    // The kill-focus event carries the control gaining focus, possibly null, as its sender.
    event.pSender = control;
    event.dwTimestamp = NowMs();
    old->DoEvent(event);
    SendNotify(old, kNotifyKillFocus);
    if (!alive) return;
  }
  // Checked again because kill-focus handlers may have detached the new control.
  if (control && control->GetManager() == this) {
    m_pFocus = control;
    TEventUI event;
    event.Type = UIEVENT_SETFOCUS;
    event.pSender = control;
    event.dwTimestamp = NowMs();
    control->DoEvent(event);
    // If the set-focus handler moved focus elsewhere, no "setfocus" is sent for this control.
    if (alive && m_pFocus == control) SendNotify(control, kNotifySetFocus);
  }
}

bool CPaintManagerUI::SetNextTabControl(bool forward) {
  QALM_CHECK_UI_THREAD();
  std::vector<CControlUI*> stops;
  ForEachControl(m_pRoot.get(), [&stops](CControlUI* c) {
    // A tab stop is any visible, enabled, clickable control.
    if (c->IsVisible() && c->IsEnabled() && c->IsClickable()) stops.push_back(c);
  });
  if (stops.empty()) return false;
  auto it = std::find(stops.begin(), stops.end(), m_pFocus);
  size_t next;
  // When focus is not a tab stop, Tab goes to the first stop and Shift+Tab to the last. With 3
  // stops and focus at 0, going backward gives (0 + 3 - 1) % 3 = 2.
  if (it == stops.end())
    next = forward ? 0 : stops.size() - 1;
  else if (forward)
    next = (static_cast<size_t>(it - stops.begin()) + 1) % stops.size();
  else
    next = (static_cast<size_t>(it - stops.begin()) + stops.size() - 1) % stops.size();
  SetFocus(stops[next]);
  return true;
}

bool CPaintManagerUI::SetTimer(CControlUI* control, UINT id, UINT elapseMs) {
  QALM_CHECK_UI_THREAD();
  if (!control || !m_hWndPaint) return false;
  // Re-arming an existing (control, id) pair reuses its window timer and only changes the
  // interval.
  for (auto& t : m_timers)
    if (t.control == control && t.localId == id) return win::SetTimer(m_hWndPaint, t.winId, elapseMs) != 0;
  // Each new pair gets its own window-level id, so equal local ids on different controls do not
  // collide.
  TimerInfo info{control, id, m_nextTimerId++};
  // When the platform refuses the timer, nothing is recorded.
  if (!win::SetTimer(m_hWndPaint, info.winId, elapseMs)) return false;
  m_timers.push_back(info);
  return true;
}

bool CPaintManagerUI::KillTimer(CControlUI* control, UINT id) {
  QALM_CHECK_UI_THREAD();
  for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
    if (it->control == control && it->localId == id) {
      if (m_hWndPaint) win::KillTimer(m_hWndPaint, it->winId);
      // Returns right after erase, so the invalidated iterator is never advanced.
      m_timers.erase(it);
      return true;
    }
  }
  return false;
}

void CPaintManagerUI::KillTimer(CControlUI* control) {
  QALM_CHECK_UI_THREAD();
  for (auto it = m_timers.begin(); it != m_timers.end();) {
    if (it->control == control) {
      if (m_hWndPaint) win::KillTimer(m_hWndPaint, it->winId);
      // erase returns the next element, so consecutive timers of the same control are all removed.
      it = m_timers.erase(it);
    } else {
      ++it;
    }
  }
}

void CPaintManagerUI::RemoveAllTimers() {
  QALM_CHECK_UI_THREAD();
  for (auto& t : m_timers)
    if (m_hWndPaint) win::KillTimer(m_hWndPaint, t.winId);
  // The list is cleared even when there is no window to kill the timers on.
  m_timers.clear();
}

bool CPaintManagerUI::HandleTimer(win::UINT_PTR id) {
  if (id == kHoverTimerId) {
    // The hover timer fires only once per StartHover.
    win::KillTimer(m_hWndPaint, kHoverTimerId);
    CControlUI* control = m_pHoverCandidate;
    m_pHoverCandidate = nullptr;
    // No hover fires if the candidate is gone, the pointer moved to another control, or a button
    // is held down.
    if (!control || control != m_pEventHover || m_pEventClick) return true;
    TEventUI event;
    event.Type = UIEVENT_MOUSEHOVER;
    event.pSender = control;
    event.ptMouse = m_ptLastMousePos;
    event.dwTimestamp = NowMs();
    const win::LifeToken alive = m_life.Token();
    control->DoEvent(event);
    // The tooltip shows only if the control is still hot after handling the hover event and has
    // text.
    if (alive && m_pEventHover == control && !control->GetToolTip().empty()) ShowToolTip(control);
    return true;
  }
  for (const auto& t : m_timers) {
    if (t.winId != id) continue;
    CControlUI* control = t.control;
    TEventUI event;
    event.Type = UIEVENT_TIMER;
    event.pSender = control;
    event.wParam = t.localId;
    event.dwTimestamp = NowMs();
    // The handler may change m_timers and invalidate this loop, so at most one timer is
    // dispatched.
    control->DoEvent(event);  // may kill or add timers: the loop ends here
    return true;
  }
  // False means the timer is not the manager's, so the window may handle it.
  return false;
}

void CPaintManagerUI::ShowToolTip(CControlUI* control) {
  if (!m_hWndPaint) return;
  // The tooltip window is created on first use and reused afterwards.
  if (!m_toolTip) m_toolTip = std::make_unique<ToolTipWindow>(*this);
  POINT pt = m_ptLastMousePos;
  win::ClientToScreen(m_hWndPaint, &pt);
  // Placed 20 pixels below the pointer, in screen coordinates.
  m_toolTip->Show(m_hWndPaint, control->GetToolTip(), POINT{pt.x, pt.y + 20});
}

void CPaintManagerUI::HideToolTip() {
  if (m_toolTip) m_toolTip->Hide();
}

std::string CPaintManagerUI::GetShownToolTip() const {
  return m_toolTip && m_toolTip->IsShown() ? m_toolTip->GetText() : std::string();
}

void CPaintManagerUI::StartHover(POINT) {
  // Records which control the pending timer belongs to; HandleTimer compares it with the hot
  // control when the timer fires.
  m_pHoverCandidate = m_pEventHover;
  // Setting the same id again restarts the countdown.
  if (m_hWndPaint && m_pEventHover) win::SetTimer(m_hWndPaint, kHoverTimerId, m_uHoverTime);
}

void CPaintManagerUI::Invalidate() {
  if (m_hWndPaint) win::InvalidateRect(m_hWndPaint, nullptr);
}

void CPaintManagerUI::Invalidate(const RECT& rc) {
  if (m_hWndPaint && !IsRectEmpty(rc)) win::InvalidateRect(m_hWndPaint, &rc);
}

void CPaintManagerUI::NeedUpdate() {
  // Only the first request between layouts invalidates the window; later ones just keep the flag
  // set.
  if (!m_bUpdateNeeded) Invalidate();
  m_bUpdateNeeded = true;
}

void CPaintManagerUI::UpdateLayout() {
  if (!m_pRoot) return;
  RECT rc = GetClientRect();
  const RECT& cur = m_pRoot->GetPos();
  // A changed client rectangle forces a layout even when no update was requested.
  bool moved = cur.left != rc.left || cur.top != rc.top || cur.right != rc.right || cur.bottom != rc.bottom;
  if (!m_bUpdateNeeded && !m_pRoot->IsUpdateNeeded() && !moved) return;
  m_bUpdateNeeded = false;
  m_pRoot->SetPos(rc, false);
  if (m_bFirstLayout) {
    m_bFirstLayout = false;
    const win::LifeToken alive = m_life.Token();
    // Sent once per attached root, after its first layout, with the root as sender.
    SendNotify(m_pRoot.get(), kNotifyWindowInit);
    if (!alive) return;
    // The window may have changed its controls on "windowinit".
    if (m_pRoot && (m_bUpdateNeeded || m_pRoot->IsUpdateNeeded())) {
      m_bUpdateNeeded = false;
      // Lays out once more so changes made on "windowinit" are in place before painting.
      m_pRoot->SetPos(GetClientRect(), false);
    }
  }
}

void CPaintManagerUI::Paint(cairo_t* cr, const RECT& rcPaint) {
  QALM_CHECK_UI_THREAD();
  UpdateLayout();
  // Layout runs before painting, so controls paint at their current positions.
  if (m_pRoot) m_pRoot->DoPaint(cr, rcPaint);
}

bool CPaintManagerUI::AddNotifier(INotifyUI* notifier) {
  QALM_CHECK_UI_THREAD();
  // A null or already registered notifier is rejected.
  if (!notifier || std::find(m_notifiers.begin(), m_notifiers.end(), notifier) != m_notifiers.end()) return false;
  m_notifiers.push_back(notifier);
  return true;
}

bool CPaintManagerUI::RemoveNotifier(INotifyUI* notifier) {
  QALM_CHECK_UI_THREAD();
  auto it = std::find(m_notifiers.begin(), m_notifiers.end(), notifier);
  if (it == m_notifiers.end()) return false;
  m_notifiers.erase(it);
  return true;
}

void CPaintManagerUI::SendNotify(TNotifyUI& msg) {
  QALM_CHECK_UI_THREAD();
  // A zero timestamp means unset, so callers may preset their own.
  if (!msg.dwTimestamp) msg.dwTimestamp = NowMs();
  // The mouse position is always overwritten with the last one the manager saw.
  msg.ptMouse = m_ptLastMousePos;
  // Removal of the sender during a notification is deferred to the end of the message.
  ++m_nDispatchDepth;
  const win::LifeToken alive = m_life.Token();  // a receiver may destroy the window and this manager
  // Notifiers added during the dispatch are not called for this message; removed ones are skipped
  // by the check below.
  auto notifiers = m_notifiers;  // a receiver may add or remove notifiers
  for (INotifyUI* n : notifiers) {
    if (std::find(m_notifiers.begin(), m_notifiers.end(), n) != m_notifiers.end()) n->Notify(msg);
    // Returns without decrementing, because the manager that holds the counter is gone.
    if (!alive) return;
  }
  // Only the outermost dispatch schedules cleanup of controls removed by receivers.
  if (--m_nDispatchDepth == 0 && !m_delayedCleanup.empty()) ScheduleCleanup();
}

void CPaintManagerUI::SendNotify(CControlUI* control, std::string_view type, WPARAM wParam, LPARAM lParam) {
  QALM_CHECK_UI_THREAD();
  TNotifyUI msg;
  msg.sType = std::string(type);
  msg.pSender = control;
  msg.wParam = wParam;
  msg.lParam = lParam;
  SendNotify(msg);
}

bool CPaintManagerUI::AddMessageFilter(IMessageFilterUI* filter) {
  QALM_CHECK_UI_THREAD();
  if (!filter || std::find(m_filters.begin(), m_filters.end(), filter) != m_filters.end()) return false;
  m_filters.push_back(filter);
  return true;
}

bool CPaintManagerUI::RemoveMessageFilter(IMessageFilterUI* filter) {
  QALM_CHECK_UI_THREAD();
  auto it = std::find(m_filters.begin(), m_filters.end(), filter);
  if (it == m_filters.end()) return false;
  m_filters.erase(it);
  return true;
}

void CPaintManagerUI::SendEvent(CControlUI* control, TEventUI& event) {
  QALM_CHECK_UI_THREAD();
  event.pSender = control;
  if (!event.dwTimestamp) event.dwTimestamp = NowMs();
  // control is dereferenced without a check, so callers pass a non-null control.
  control->DoEvent(event);
}

void CPaintManagerUI::HandleMouseMove(POINT pt, WPARAM keys) {
  const win::LifeToken alive = m_life.Token();  // event handlers may destroy the window and this manager
  m_ptLastMousePos = pt;
  CControlUI* hit = FindControl(pt);
  if (hit != m_pEventHover) {
    HideToolTip();
    if (CControlUI* old = m_pEventHover) {
      // Cleared before the leave event, so a re-entrant move does not send leave twice.
      m_pEventHover = nullptr;
      TEventUI leave;
      leave.Type = UIEVENT_MOUSELEAVE;
      leave.ptMouse = pt;
      leave.wKeyState = keys;
      SendEvent(old, leave);
      if (!alive) return;
    }
    // Leave handling may have removed controls: look again.
    hit = FindControl(pt);
    m_pEventHover = hit;
    if (hit) {
      TEventUI enter;
      enter.Type = UIEVENT_MOUSEENTER;
      enter.ptMouse = pt;
      enter.wKeyState = keys;
      SendEvent(hit, enter);
      if (!alive) return;
    }
    // Restarts the hover countdown for the new hot control; with none, the candidate becomes null
    // and no timer is set.
    StartHover(pt);
  } else if (!(m_toolTip && m_toolTip->IsShown())) {
    // While the pointer moves over the same control, the countdown keeps restarting, so hover
    // fires only after the pointer rests for m_uHoverTime.
    StartHover(pt);  // the hover time counts from the last movement
  }
  TEventUI move;
  move.Type = UIEVENT_MOUSEMOVE;
  move.ptMouse = pt;
  move.wKeyState = keys;
  // The pressed control receives the moves even outside its bounds, which allows dragging.
  if (m_pEventClick)
    SendEvent(m_pEventClick, move);
  else if (m_pEventHover)
    SendEvent(m_pEventHover, move);
}

void CPaintManagerUI::HandleMouseLeave() {
  HideToolTip();
  if (m_hWndPaint) win::KillTimer(m_hWndPaint, kHoverTimerId);
  m_pHoverCandidate = nullptr;
  // While dragging, the hot control is kept until the button is released.
  if (m_pEventClick) return;  // a drag outside the window keeps its control
  if (CControlUI* old = m_pEventHover) {
    m_pEventHover = nullptr;
    TEventUI leave;
    leave.Type = UIEVENT_MOUSELEAVE;
    leave.ptMouse = m_ptLastMousePos;
    SendEvent(old, leave);
  }
}

bool CPaintManagerUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
  QALM_CHECK_UI_THREAD();
  struct Depth {
    CPaintManagerUI* pm;
    win::LifeToken alive;
    // Counts nested message handling; the outermost frame frees deferred controls, unless the
    // manager died meanwhile.
    explicit Depth(CPaintManagerUI* p) : pm(p), alive(p->m_life.Token()) { ++pm->m_nDispatchDepth; }
    ~Depth() {
      if (!alive) return;  // a handler destroyed the window and this manager with it
      if (--pm->m_nDispatchDepth == 0) pm->FlushDelayedCleanup();
    }
  } depth(this);

  // Iterates over a copy so filters may unregister themselves; the first filter that sets handled
  // decides the result.
  for (IMessageFilterUI* filter : std::vector<IMessageFilterUI*>(m_filters)) {
    bool handled = false;
    LRESULT r = filter->MessageHandler(uMsg, wParam, lParam, handled);
    if (handled) {
      lRes = r;
      return true;
    }
  }
  lRes = 0;
  switch (uMsg) {
    case win::WM_PAINT: {
      // For this message, lParam carries the cairo context to paint into.
      auto* cr = reinterpret_cast<cairo_t*>(lParam);
      if (!cr) return true;
      double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
      // The clip extents are rounded outward, so partly covered pixels are repainted.
      RECT rcPaint{static_cast<int>(std::floor(x1)), static_cast<int>(std::floor(y1)),
                   static_cast<int>(std::ceil(x2)), static_cast<int>(std::ceil(y2))};
      Paint(cr, rcPaint);
      return true;
    }
    case win::WM_SIZE:
      if (m_pRoot) m_pRoot->NeedUpdate();
      m_bUpdateNeeded = true;
      ApplyWindowShape();
      Invalidate();
      // Returns false after marking the layout dirty and reshaping, so the window sees the size
      // change too.
      return false;  // the window may want it as well
    case win::WM_TIMER:
      return HandleTimer(wParam);
    case win::WM_MOUSEMOVE:
      HandleMouseMove(PointOf(lParam), wParam);
      return true;
    case win::WM_MOUSELEAVE:
      HandleMouseLeave();
      return true;
    case win::WM_LBUTTONDOWN:
    case win::WM_LBUTTONDBLCLK: {
      POINT pt = PointOf(lParam);
      m_ptLastMousePos = pt;
      HideToolTip();
      CControlUI* control = FindControl(pt);
      // An empty spot or a disabled control leaves the press to the window.
      if (!control || !control->IsEnabled()) return false;
      m_pEventClick = control;
      const win::LifeToken alive = m_life.Token();
      // Focus moves before the press event; focus handlers can remove the control, and ReapObjects
      // then clears m_pEventClick.
      control->SetFocus();
      if (!alive || !m_pEventClick) return true;  // focus handling closed the window or removed it
      // Capture lets the button-up arrive even when the pointer is released outside the window.
      if (m_hWndPaint) win::SetCapture(m_hWndPaint);
      TEventUI event;
      event.Type = uMsg == win::WM_LBUTTONDOWN ? UIEVENT_BUTTONDOWN : UIEVENT_DBLCLICK;
      event.ptMouse = pt;
      event.wKeyState = wParam;
      SendEvent(m_pEventClick, event);
      return true;
    }
    case win::WM_LBUTTONUP: {
      POINT pt = PointOf(lParam);
      m_ptLastMousePos = pt;
      if (m_hWndPaint && win::GetCapture() == m_hWndPaint) win::ReleaseCapture();
      CControlUI* control = m_pEventClick;
      if (!control) return false;
      // Cleared before the event, so the handler sees no pressed control.
      m_pEventClick = nullptr;
      TEventUI event;
      event.Type = UIEVENT_BUTTONUP;
      event.ptMouse = pt;
      event.wKeyState = wParam;
      SendEvent(control, event);
      return true;
    }
    case win::WM_RBUTTONDOWN: {
      POINT pt = PointOf(lParam);
      m_ptLastMousePos = pt;
      HideToolTip();
      CControlUI* control = FindControl(pt);
      if (!control || !control->IsEnabled()) return false;
      m_pEventRClick = control;
      const win::LifeToken alive = m_life.Token();
      control->SetFocus();
      if (!alive || !m_pEventRClick) return true;
      TEventUI event;
      event.Type = UIEVENT_RBUTTONDOWN;
      event.ptMouse = pt;
      event.wKeyState = wParam;
      SendEvent(m_pEventRClick, event);
      return true;
    }
    case win::WM_RBUTTONUP: {
      POINT pt = PointOf(lParam);
      m_ptLastMousePos = pt;
      // The context-menu event goes to the control under the pointer at release, which may differ
      // from the one pressed; lParam keeps the raw coordinates.
      m_pEventRClick = nullptr;
      CControlUI* control = FindControl(pt);
      if (!control || !control->IsEnabled()) return false;
      TEventUI event;
      event.Type = UIEVENT_CONTEXTMENU;
      event.ptMouse = pt;
      event.wKeyState = wParam;
      event.lParam = lParam;
      SendEvent(control, event);
      return true;
    }
    case win::WM_MOUSEWHEEL: {
      POINT pt = PointOf(lParam);
      HideToolTip();
      CControlUI* control = FindControl(pt);
      if (!control) return false;
      int delta = win::GET_WHEEL_DELTA_WPARAM(wParam);
      // A zero delta is consumed without sending any event.
      if (delta == 0) return true;
      // A delta of two WHEEL_DELTA gives two steps, and any smaller nonzero delta gives one.
      int notches = std::max(1, std::abs(delta) / win::WHEEL_DELTA);
      const win::LifeToken alive = m_life.Token();
      for (int i = 0; i < notches; ++i) {
        // Each step may scroll controls away: hit-test afresh.
        control = FindControl(pt);
        if (!control) break;
        TEventUI event;
        event.Type = UIEVENT_SCROLLWHEEL;
        event.ptMouse = pt;
        // wParam carries only the direction; the full delta is in lParam.
        event.wParam = delta > 0 ? SB_LINEUP : SB_LINEDOWN;
        event.lParam = delta;
        event.wKeyState = win::LOWORD(wParam);
        SendEvent(control, event);
        if (!alive) return true;
      }
      // The content moved under the pointer: update the hot control.
      HandleMouseMove(pt, win::LOWORD(wParam));
      return true;
    }
    case win::WM_KEYDOWN:
    case win::WM_KEYUP:
    case win::WM_CHAR: {
      if (uMsg == win::WM_KEYDOWN && wParam == win::VK_TAB) {
        // The manager handles Tab itself; the high bit of the key state means Shift is down, which
        // reverses the direction.
        bool shift = m_hWndPaint && (win::GetKeyState(static_cast<int>(win::VK_SHIFT)) & 0x8000) != 0;
        // With no tab stops this returns false, so the window may handle Tab.
        return SetNextTabControl(!shift);
      }
      // Without a focused control, keys are left to the window.
      if (!m_pFocus) return false;
      TEventUI event;
      event.Type = uMsg == win::WM_KEYDOWN ? UIEVENT_KEYDOWN : uMsg == win::WM_KEYUP ? UIEVENT_KEYUP : UIEVENT_CHAR;
      event.chKey = static_cast<uint32_t>(wParam);
      event.wParam = wParam;
      event.lParam = lParam;
      event.ptMouse = m_ptLastMousePos;
      SendEvent(m_pFocus, event);
      return true;
    }
    case win::WM_DESTROY:
      HideToolTip();
      RemoveAllTimers();
      // The hover timer is not in m_timers, so it is killed separately.
      if (m_hWndPaint) win::KillTimer(m_hWndPaint, kHoverTimerId);
      return false;
    default:
      return false;
  }
}

}  // namespace dui
