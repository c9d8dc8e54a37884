// CControlUI: the base of every element of a skin window. It owns the common looks
// (colours, border, background picture, text), the layout hints its parent reads
// (fixed size, min/max, padding, float position), its state (hot, pushed, focused)
// and the default reactions to input events.
#pragma once

#include <cairo.h>

#include <memory>
#include <string>
#include <string_view>

#include "dui/attributes.h"
#include "dui/notify.h"

namespace dui {

class CPaintManagerUI;
class CContainerUI;

// Input and life-cycle events the paint manager routes to a control's DoEvent.
enum EventType {
  UIEVENT_MOUSEMOVE = 1,
  UIEVENT_MOUSELEAVE,
  UIEVENT_MOUSEENTER,
  UIEVENT_MOUSEHOVER,    // the mouse rested on the control for the hover time
  UIEVENT_BUTTONDOWN,    // left button pressed over the control
  UIEVENT_BUTTONUP,      // left button released; sent to the control that got the press
  UIEVENT_DBLCLICK,      // left double click (follows a BUTTONDOWN/BUTTONUP pair)
  UIEVENT_RBUTTONDOWN,
  UIEVENT_CONTEXTMENU,   // right button released over the control
  UIEVENT_SCROLLWHEEL,   // wParam: SB_LINEUP or SB_LINEDOWN; lParam: the raw delta (±120 a notch)
  UIEVENT_KEYDOWN,       // chKey: the VK code
  UIEVENT_KEYUP,
  UIEVENT_CHAR,          // chKey: the Unicode code point
  UIEVENT_SETFOCUS,
  UIEVENT_KILLFOCUS,
  UIEVENT_TIMER,         // wParam: the id given to CPaintManagerUI::SetTimer
};

constexpr WPARAM SB_LINEUP = 0;
constexpr WPARAM SB_LINEDOWN = 1;

struct TEventUI {
  EventType Type = UIEVENT_MOUSEMOVE;
  CControlUI* pSender = nullptr;
  unsigned long dwTimestamp = 0;
  POINT ptMouse{};        // client coordinates
  uint32_t chKey = 0;
  WPARAM wKeyState = 0;   // MK_* flags of the window message
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// State bits of GetButtonState.
enum ControlState : unsigned {
  UISTATE_FOCUSED = 0x01,
  UISTATE_SELECTED = 0x02,
  UISTATE_DISABLED = 0x04,
  UISTATE_HOT = 0x08,
  UISTATE_PUSHED = 0x10,
  UISTATE_CAPTURED = 0x40,
};

// How a control class takes part in the toolkit (for controls engineers):
// - attributes: give the class `static const AttributeTable& StaticAttributes()` derived
//   from the base's table (see attributes.h) and override GetAttributeTable to return it;
//   SetAttribute looks names up there, so nothing else is needed.
// - painting: override the Paint* steps (or DoPaint for full control). DoPaint paints,
//   in order, PaintBkColor, PaintBkImage, PaintStatusImage, PaintText, PaintBorder,
//   clipped to the control (and to its round corners). Coordinates are window client
//   pixels; m_rcItem is the control's rectangle. Ask for repaint with Invalidate().
// - input: override DoEvent, handle what you need and pass the rest to the base
//   (which tracks hot/pushed state, sends "click" for clickable controls and "menu",
//   and passes the wheel to the parent).
// - notifying: m_pManager->SendNotify(this, kNotifyClick, wParam, lParam).
// - layout: EstimateSize tells the parent the wanted size (0 = stretch); a size change
//   calls NeedParentUpdate().
// - skins: register the element name once with DUI_REGISTER_CONTROL (skin_parser.h).
//
// Used on the UI thread only.
class CControlUI {
 public:
  CControlUI();
  virtual ~CControlUI();
  CControlUI(const CControlUI&) = delete;
  CControlUI& operator=(const CControlUI&) = delete;

  // The class's skin name without "UI" decoration, e.g. "Control", "Button" (diagnostics).
  virtual std::string_view GetClass() const;
  // The control seen as the class answering to an interface name ("Control",
  // "Container", "Button", ...), or null. Each class answers its own name and passes
  // other names to its base; dynamic_cast serves as well in new code.
  virtual void* GetInterface(std::string_view name);

  const std::string& GetName() const { return m_sName; }
  void SetName(std::string name);

  // Tree and manager.
  CPaintManagerUI* GetManager() const { return m_pManager; }
  CControlUI* GetParent() const { return m_pParent; }
  // Called by containers when the control joins or leaves a tree; `init` calls DoInit once.
  virtual void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true);
  virtual void DoInit() {}
  bool IsAncestorOf(const CControlUI* other) const;

  // Text and its looks.
  const std::string& GetText() const { return m_sText; }
  virtual void SetText(std::string text);
  Color GetTextColor() const { return m_dwTextColor; }
  void SetTextColor(Color color);
  Color GetDisabledTextColor() const { return m_dwDisabledTextColor; }
  void SetDisabledTextColor(Color color);
  int GetFont() const { return m_iFont; }  // id in the manager's font table, -1 = default
  void SetFont(int id);
  unsigned GetTextStyle() const { return m_uTextStyle; }
  void SetTextStyle(unsigned style);
  void SetHorzAlign(unsigned align);
  void SetVertAlign(unsigned align);
  void SetEndEllipsis(bool on);
  void SetMultiLine(bool on);
  bool IsMultiLine() const { return (m_uTextStyle & DT_SINGLELINE) == 0; }
  RECT GetTextPadding() const { return m_rcTextPadding; }
  void SetTextPadding(RECT rc);

  // Background and border.
  Color GetBkColor() const { return m_dwBackColor; }
  void SetBkColor(Color color);
  const ImageSpec& GetBkImage() const { return m_bkImage; }
  void SetBkImage(ImageSpec image);
  Color GetBorderColor() const { return m_dwBorderColor; }
  void SetBorderColor(Color color);
  int GetBorderSize() const { return m_nBorderSize; }
  void SetBorderSize(int size);
  SIZE GetBorderRound() const { return m_cxyBorderRound; }
  void SetBorderRound(SIZE round);

  // Position and layout hints.
  const RECT& GetPos() const { return m_rcItem; }
  // Places the control (client coordinates); a container lays its children out here.
  virtual void SetPos(RECT rc, bool needInvalidate = true);
  // Moves the control and its subtree by an offset without a new layout (scrolling, and
  // a parent that only moved). For a plain control this is SetPos with the shifted
  // rectangle, so a control hosting a native child (edit, browser, video) keeps the child
  // over its rectangle by overriding SetPos alone.
  virtual void Move(SIZE offset, bool needInvalidate = true);
  int GetWidth() const { return m_rcItem.right - m_rcItem.left; }
  int GetHeight() const { return m_rcItem.bottom - m_rcItem.top; }
  int GetX() const { return m_rcItem.left; }
  int GetY() const { return m_rcItem.top; }
  RECT GetPadding() const { return m_rcPadding; }  // outer margin, read by the parent
  void SetPadding(RECT rc);
  SIZE GetFixedXY() const { return m_cXY; }        // float position relative to the parent
  void SetFixedXY(SIZE xy);
  int GetFixedWidth() const { return m_cxyFixed.cx; }   // 0 = stretch
  void SetFixedWidth(int cx);
  int GetFixedHeight() const { return m_cxyFixed.cy; }
  void SetFixedHeight(int cy);
  int GetMinWidth() const { return m_cxyMin.cx; }
  void SetMinWidth(int cx);
  int GetMaxWidth() const { return m_cxyMax.cx; }
  void SetMaxWidth(int cx);
  int GetMinHeight() const { return m_cxyMin.cy; }
  void SetMinHeight(int cy);
  int GetMaxHeight() const { return m_cxyMax.cy; }
  void SetMaxHeight(int cy);
  // The "pos" attribute: for a float control the position and size inside the parent.
  void SetFloatPos(RECT rc);
  bool IsFloat() const { return m_bFloat; }
  void SetFloat(bool on);
  // The size the control wants inside `available`; 0 in a dimension means "stretch".
  virtual SIZE EstimateSize(SIZE available);

  // State.
  bool IsVisible() const { return m_bVisible && m_bInternVisible; }
  virtual void SetVisible(bool visible = true);
  // Visibility imposed by an ancestor (a hidden container hides its subtree).
  virtual void SetInternVisible(bool visible = true);
  bool IsEnabled() const { return m_bEnabled; }
  virtual void SetEnabled(bool enabled = true);
  bool IsMouseEnabled() const { return m_bMouseEnabled; }
  void SetMouseEnabled(bool enabled = true);
  bool IsFocused() const { return m_bFocused; }
  virtual void SetFocus();
  // Clickable controls take left presses (a caption drag passes over them) and send
  // "click" when the press is released over them.
  virtual bool IsClickable() const { return m_bClickable; }
  void SetClickable(bool on) { m_bClickable = on; }
  // Controls with a context menu send "menu" on a right click.
  bool IsContextMenuUsed() const { return m_bMenuUsed; }
  void SetContextMenuUsed(bool on) { m_bMenuUsed = on; }
  unsigned GetButtonState() const { return m_uButtonState; }
  // Sends "click" when enabled; what a press + release (or a key) does.
  virtual bool Activate();

  // Free data and tool tip.
  const std::string& GetToolTip() const { return m_sToolTip; }
  void SetToolTip(std::string text) { m_sToolTip = std::move(text); }
  const std::string& GetUserData() const { return m_sUserData; }
  void SetUserData(std::string data) { m_sUserData = std::move(data); }
  uintptr_t GetTag() const { return m_pTag; }
  void SetTag(uintptr_t tag) { m_pTag = tag; }

  // Attributes. SetAttribute reports Unknown for a name no table knows and BadValue
  // (with the reason in error) for a value that does not parse; it never throws.
  virtual const AttributeTable& GetAttributeTable() const;
  static const AttributeTable& StaticAttributes();
  virtual AttrStatus SetAttribute(std::string_view name, std::string_view value, std::string* error = nullptr);
  // Applies `name="value" name2="value2"`; each fault gives a diagnostic. False if any failed.
  bool ApplyAttributeList(std::string_view list);

  // Hit testing: the topmost visible, mouse-enabled control at pt, or null.
  virtual CControlUI* FindControlAt(POINT pt);
  // Named descendant search (pre-order; the control itself included).
  virtual CControlUI* FindControlByName(std::string_view name);

  // Painting. rcPaint is the invalid part of the window; controls outside it are skipped.
  virtual void DoPaint(cairo_t* cr, const RECT& rcPaint);
  virtual void PaintBkColor(cairo_t* cr);
  virtual void PaintBkImage(cairo_t* cr);
  virtual void PaintStatusImage(cairo_t* cr) { (void)cr; }
  virtual void PaintText(cairo_t* cr);
  virtual void PaintBorder(cairo_t* cr);
  // Draws an image spec into this control's rectangle (dest is relative to it).
  bool DrawImage(cairo_t* cr, const ImageSpec& image);

  // Invalidation.
  void Invalidate();
  bool IsUpdateNeeded() const { return m_bUpdateNeeded; }
  // This control needs a new layout (its own children moved).
  void NeedUpdate();
  // The parent needs a new layout (this control's wanted size changed).
  void NeedParentUpdate();

  // Input.
  virtual void DoEvent(TEventUI& event);

 protected:
  // Marks the layout of this control and its ancestors stale and asks for a paint.
  void MarkDirtyChain();

  CPaintManagerUI* m_pManager = nullptr;
  CControlUI* m_pParent = nullptr;
  std::string m_sName;
  std::string m_sText;
  std::string m_sToolTip;
  std::string m_sUserData;
  uintptr_t m_pTag = 0;

  RECT m_rcItem{};
  RECT m_rcPadding{};
  SIZE m_cXY{};
  SIZE m_cxyFixed{};
  SIZE m_cxyMin{};
  SIZE m_cxyMax{9999, 9999};
  bool m_bFloat = false;
  bool m_bHasFloatPos = false;
  bool m_bUpdateNeeded = true;

  bool m_bVisible = true;
  bool m_bInternVisible = true;
  bool m_bEnabled = true;
  bool m_bMouseEnabled = true;
  bool m_bFocused = false;
  bool m_bClickable = false;
  bool m_bMenuUsed = false;
  unsigned m_uButtonState = 0;

  Color m_dwBackColor = 0;
  Color m_dwBorderColor = 0;
  int m_nBorderSize = 0;
  SIZE m_cxyBorderRound{};
  ImageSpec m_bkImage;

  Color m_dwTextColor = 0;          // 0 = the manager's default text colour
  Color m_dwDisabledTextColor = 0;  // 0 = the manager's default disabled colour
  int m_iFont = -1;
  unsigned m_uTextStyle = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
  RECT m_rcTextPadding{};

 private:
  friend class CPaintManagerUI;
  bool m_bInited = false;
};

}  // namespace dui
