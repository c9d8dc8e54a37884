// CPaintManagerUI: the bridge between one native window and its control tree. It owns
// the root control, the skin's window settings, fonts and default attributes, routes
// window messages to controls as events, tracks hot/pushed/focused controls, runs the
// control timers and tool tips, sends notifications and paints the invalid region.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dui/control.h"
#include "dui/notify.h"
#include "win/life_guard.h"

namespace dui {

// One entry of the skin's font table. Sizes are pixels.
struct FontInfo {
  std::string family;  // mapped through fontconfig; CJK glyphs fall back to a CJK face
  int size = 12;
  bool bold = false;
  bool underline = false;
  bool italic = false;
};

class ToolTipWindow;

// Used on the UI thread only.
class CPaintManagerUI {
 public:
  CPaintManagerUI();
  ~CPaintManagerUI();
  CPaintManagerUI(const CPaintManagerUI&) = delete;
  CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

  // Binds to the native window whose messages MessageHandler receives.
  void Init(win::HWND hwnd);
  win::HWND GetPaintWindow() const { return m_hWndPaint; }
  // The client area (0,0,width,height) of the window, or the init size without one.
  RECT GetClientRect() const;

  // Process-wide paths. Skin files and pictures resolve against the resource path
  // (the "skin" folder beside the executable); the instance path is the executable's
  // folder. Absolute names are used as they stand.
  static void SetInstancePath(std::string path);
  static const std::string& GetInstancePath();
  static void SetResourcePath(std::string path);
  static const std::string& GetResourcePath();
  // Runs the UI thread's message loop until win::PostQuitMessage; returns its code.
  static int MessageLoop();

  // Window settings from the skin's <Window> element.
  SIZE GetInitSize() const { return m_szInitWindowSize; }
  void SetInitSize(SIZE size) { m_szInitWindowSize = size; }
  RECT GetCaptionRect() const { return m_rcCaption; }  // bottom = caption height; right 0 = full width
  void SetCaptionRect(RECT rc) { m_rcCaption = rc; }
  SIZE GetRoundCorner() const { return m_szRoundCorner; }
  void SetRoundCorner(SIZE size);
  SIZE GetMinInfo() const { return m_szMinWindow; }
  void SetMinInfo(SIZE size) { m_szMinWindow = size; }
  SIZE GetMaxInfo() const { return m_szMaxWindow; }
  void SetMaxInfo(SIZE size) { m_szMaxWindow = size; }
  RECT GetSizeBox() const { return m_rcSizeBox; }      // resize borders; 0 = not resizable there
  void SetSizeBox(RECT rc) { m_rcSizeBox = rc; }

  // Fonts: id → face. The default font serves controls with font -1 or an unknown id.
  void AddFont(int id, FontInfo font, bool isDefault = false);
  const FontInfo& GetFont(int id) const;
  const FontInfo& GetDefaultFont() const { return m_defaultFont; }
  bool HasFont(int id) const { return m_fonts.count(id) != 0; }
  // Takes the fonts, default font and default attribute lists of another window, for
  // a pop-up built with its owner's resources; the pop-up's own skin may then
  // override them.
  void InheritResources(const CPaintManagerUI& parent);
  Color GetDefaultTextColor() const { return m_dwDefaultTextColor; }
  void SetDefaultTextColor(Color c) { m_dwDefaultTextColor = c; }
  Color GetDefaultDisabledColor() const { return m_dwDefaultDisabledColor; }
  void SetDefaultDisabledColor(Color c) { m_dwDefaultDisabledColor = c; }

  // <Default name="Element" value="attr list"/>: applied before an element's own attributes.
  void AddDefaultAttributeList(std::string elementName, std::string attributes);
  const std::string* GetDefaultAttributeList(std::string_view elementName) const;

  // The control tree. AttachDialog replaces the root (the old tree is destroyed).
  bool AttachDialog(std::unique_ptr<CControlUI> root);
  CControlUI* GetRoot() const { return m_pRoot.get(); }
  // First control with that name (pre-order), or null.
  CControlUI* FindControl(std::string_view name) const;
  // The topmost visible, mouse-enabled control at a client point, or null.
  CControlUI* FindControl(POINT pt) const;
  // Named descendant of parent (inside list or tree rows), or null.
  CControlUI* FindSubControlByName(CControlUI* parent, std::string_view name) const;
  // For InitWindow: the named control as class T, or null with a logged skin fault
  // (missing, or of another class), so a window never dereferences a missing control.
  template <class T>
  T* FindControlAs(std::string_view name) const {
    CControlUI* control = FindControl(name);
    T* typed = dynamic_cast<T*>(control);
    if (!typed) ReportMissingControl(name, control);
    return typed;
  }
  // Called by controls when they join or leave the tree (pointers held here, timers).
  void InitControl(CControlUI* control);
  void ReapObjects(CControlUI* control);
  // Keeps a removed control alive until the current message has been handled.
  void AddDelayedCleanup(std::unique_ptr<CControlUI> control);

  // Focus, hot and captured controls.
  CControlUI* GetFocus() const { return m_pFocus; }
  void SetFocus(CControlUI* control);
  CControlUI* GetHot() const { return m_pEventHover; }
  CControlUI* GetPushed() const { return m_pEventClick; }
  // Moves focus to the next (or previous) enabled clickable control (Tab key).
  bool SetNextTabControl(bool forward = true);

  // Control timers: UIEVENT_TIMER with wParam = id reaches control->DoEvent every
  // elapse ms. Window-level timers use win::SetTimer on GetPaintWindow() with small ids.
  bool SetTimer(CControlUI* control, UINT id, UINT elapseMs);
  bool KillTimer(CControlUI* control, UINT id);
  void KillTimer(CControlUI* control);
  void RemoveAllTimers();

  // Tool tips show after the mouse rests on a control with a tooltip this long.
  void SetHoverTime(UINT ms) { m_uHoverTime = ms; }
  UINT GetHoverTime() const { return m_uHoverTime; }
  // The text of the tool tip on screen, empty when none shows (tests, diagnostics).
  std::string GetShownToolTip() const;

  // Painting and layout.
  void Invalidate();
  void Invalidate(const RECT& rc);
  void NeedUpdate();            // lay the tree out again before the next paint
  bool IsUpdateNeeded() const { return m_bUpdateNeeded; }
  // Lays the tree out now if needed (tests and measurement call this directly).
  void UpdateLayout();
  // Paints the tree into cr, limited to rcPaint (client coordinates).
  void Paint(cairo_t* cr, const RECT& rcPaint);

  // Notifications.
  bool AddNotifier(INotifyUI* notifier);
  bool RemoveNotifier(INotifyUI* notifier);
  void SendNotify(TNotifyUI& msg);
  void SendNotify(CControlUI* control, std::string_view type, WPARAM wParam = 0, LPARAM lParam = 0);

  // Message filters see window messages before the controls do.
  bool AddMessageFilter(IMessageFilterUI* filter);
  bool RemoveMessageFilter(IMessageFilterUI* filter);

  // Routes one window message to the tree; true when it was consumed (result in lRes).
  bool MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);

 private:
  struct TimerInfo {
    CControlUI* control;
    UINT localId;
    win::UINT_PTR winId;
  };

  void SendEvent(CControlUI* control, TEventUI& event);
  void ReportMissingControl(std::string_view name, const CControlUI* found) const;
  void HandleMouseMove(POINT pt, WPARAM keys);
  void HandleMouseLeave();
  void StartHover(POINT pt);
  void ShowToolTip(CControlUI* control);
  void HideToolTip();
  void FlushDelayedCleanup();
  void ScheduleCleanup();
  bool HandleTimer(win::UINT_PTR id);
  void ApplyWindowShape();

  win::HWND m_hWndPaint = nullptr;
  std::unique_ptr<CControlUI> m_pRoot;
  std::vector<std::unique_ptr<CControlUI>> m_delayedCleanup;

  SIZE m_szInitWindowSize{};
  RECT m_rcCaption{};
  SIZE m_szRoundCorner{};
  SIZE m_szMinWindow{};
  SIZE m_szMaxWindow{};
  RECT m_rcSizeBox{};

  std::map<int, FontInfo> m_fonts;
  FontInfo m_defaultFont;
  Color m_dwDefaultTextColor = 0xFF000000;
  Color m_dwDefaultDisabledColor = 0xFFA7A6AA;
  std::unordered_map<std::string, std::string> m_defaultAttributes;

  CControlUI* m_pFocus = nullptr;
  CControlUI* m_pEventHover = nullptr;
  CControlUI* m_pEventClick = nullptr;
  CControlUI* m_pEventRClick = nullptr;
  CControlUI* m_pHoverCandidate = nullptr;  // under the mouse, waiting for the hover time
  POINT m_ptLastMousePos{};
  bool m_bMouseTracking = false;

  std::vector<TimerInfo> m_timers;
  win::UINT_PTR m_nextTimerId = 0x10001;
  UINT m_uHoverTime = 400;
  std::unique_ptr<ToolTipWindow> m_toolTip;

  std::vector<INotifyUI*> m_notifiers;
  std::vector<IMessageFilterUI*> m_filters;

  bool m_bUpdateNeeded = true;
  bool m_bFirstLayout = true;
  int m_nDispatchDepth = 0;  // nested message handling; cleanup waits for depth 0
  bool m_bCleanupScheduled = false;
  // Lets tasks posted by this manager notice that it is gone.
  win::LifeGuard m_life;
};

}  // namespace dui
