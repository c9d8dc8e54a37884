// The base control: attributes, layout hints, state, painting steps and default input.
#include "dui/control.h"

#include <algorithm>

#include "dui/container.h"
#include "dui/image_cache.h"
#include "dui/paint_manager.h"
#include "dui/render.h"
#include "dui/skin_parser.h"
#include "win/diag.h"
#include "win/ui_thread.h"

namespace dui {

// Implements the base control that every skin element builds on. Each setter stores its value and
// then takes one of two paths. Looks-only changes call Invalidate, which repaints the control's
// visible area. Size and placement hints call NeedParentUpdate, which flags the layout chain up to
// the root. Skin attributes reach the same setters through the static AttributeTable, and
// ApplyAttributeList reports every failure as a diagnostic. DoPaint runs the paint steps in a
// fixed order. DoEvent keeps the hot, pushed, captured and focused bits in m_uButtonState, and
// passes wheel, key, char and unclaimed context-menu events up to the parent.
DUI_REGISTER_CONTROL(Control, CControlUI);

CControlUI::CControlUI() = default;

CControlUI::~CControlUI() {
  // Only a control still attached to a manager calls ReapObjects; a control that was never
  // attached skips it.
  if (m_pManager) m_pManager->ReapObjects(this);
}

std::string_view CControlUI::GetClass() const { return "Control"; }

void* CControlUI::GetInterface(std::string_view name) { return name == "Control" ? this : nullptr; }

void CControlUI::SetName(std::string name) {
  m_sName = std::move(name);
  // While attached, InitControl runs again after the name changes; a detached control only stores
  // the name.
  if (m_pManager) m_pManager->InitControl(this);
}

void CControlUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
  QALM_CHECK_UI_THREAD();
  // Moving to a different manager, or to null, clears the interaction bits. Re-attaching to the
  // same manager keeps them.
  if (m_pManager && m_pManager != manager) {
    m_pManager->ReapObjects(this);
    // Leaving the window ends hover, press and focus without their events.
    m_bFocused = false;
    m_uButtonState &= ~(UISTATE_HOT | UISTATE_PUSHED | UISTATE_CAPTURED | UISTATE_FOCUSED);
  }
  m_pManager = manager;
  m_pParent = parent;
  // InitControl runs on every attach with init set, but m_bInited makes DoInit run at most once in
  // the control's life, even if it later moves to another manager.
  if (init && manager) {
    manager->InitControl(this);
    if (!m_bInited) {
      m_bInited = true;
      DoInit();
    }
  }
}

bool CControlUI::IsAncestorOf(const CControlUI* other) const {
  // The walk starts at other itself, so a control counts as its own ancestor: x.IsAncestorOf(&x)
  // is true.
  for (const CControlUI* c = other; c; c = c->m_pParent)
    if (c == this) return true;
  return false;
}

void CControlUI::SetText(std::string text) {
  // Setting equal text returns early, so nothing is repainted.
  if (m_sText == text) return;
  m_sText = std::move(text);
  Invalidate();
}

void CControlUI::SetTextColor(Color color) {
  m_dwTextColor = color;
  Invalidate();
}

void CControlUI::SetDisabledTextColor(Color color) {
  m_dwDisabledTextColor = color;
  Invalidate();
}

void CControlUI::SetFont(int id) {
  m_iFont = id;
  Invalidate();
}

void CControlUI::SetTextStyle(unsigned style) {
  m_uTextStyle = style;
  Invalidate();
}

// Only the horizontal-alignment bits of align are kept, and the rest of the style is left as it
// was.
void CControlUI::SetHorzAlign(unsigned align) { SetTextStyle((m_uTextStyle & ~kHorzAlignMask) | (align & kHorzAlignMask)); }

void CControlUI::SetVertAlign(unsigned align) { SetTextStyle((m_uTextStyle & ~kVertAlignMask) | (align & kVertAlignMask)); }

void CControlUI::SetEndEllipsis(bool on) {
  SetTextStyle(on ? (m_uTextStyle | DT_END_ELLIPSIS) : (m_uTextStyle & ~DT_END_ELLIPSIS));
}

void CControlUI::SetMultiLine(bool on) {
  // Turning multi-line on clears DT_SINGLELINE and sets DT_WORDBREAK; turning it off does the
  // reverse. IsMultiLine reads only DT_SINGLELINE.
  SetTextStyle(on ? ((m_uTextStyle & ~DT_SINGLELINE) | DT_WORDBREAK) : ((m_uTextStyle | DT_SINGLELINE) & ~DT_WORDBREAK));
}

void CControlUI::SetTextPadding(RECT rc) {
  m_rcTextPadding = rc;
  Invalidate();
}

void CControlUI::SetBkColor(Color color) {
  if (m_dwBackColor == color) return;
  m_dwBackColor = color;
  Invalidate();
}

void CControlUI::SetBkImage(ImageSpec image) {
  m_bkImage = std::move(image);
  Invalidate();
}

void CControlUI::SetBorderColor(Color color) {
  m_dwBorderColor = color;
  Invalidate();
}

void CControlUI::SetBorderSize(int size) {
  // A negative size becomes 0, which makes PaintBorder draw nothing.
  m_nBorderSize = std::max(0, size);
  Invalidate();
}

void CControlUI::SetBorderRound(SIZE round) {
  m_cxyBorderRound = round;
  Invalidate();
}

void CControlUI::SetPos(RECT rc, bool needInvalidate) {
  // An inverted rectangle collapses onto its left or top edge. For example, {10,0,5,20} becomes
  // {10,0,10,20}.
  if (rc.right < rc.left) rc.right = rc.left;
  if (rc.bottom < rc.top) rc.bottom = rc.top;
  bool same = rc.left == m_rcItem.left && rc.top == m_rcItem.top && rc.right == m_rcItem.right &&
              rc.bottom == m_rcItem.bottom;
  // An unchanged rectangle still goes through while m_bUpdateNeeded is set, so the stale flag gets
  // cleared. Only when nothing changed and no update is pending does the call end here.
  if (same && !m_bUpdateNeeded) return;
  // This invalidation, taken before the assignment, repaints the old area; the one after it
  // repaints the new area. A moved control needs both.
  if (needInvalidate && !same) Invalidate();
  m_rcItem = rc;
  m_bUpdateNeeded = false;
  if (needInvalidate) Invalidate();
}

void CControlUI::Move(SIZE offset, bool needInvalidate) {
  // Through SetPos, so a control that only overrides SetPos (to place a native child)
  // follows scrolling too.
  RECT rc{m_rcItem.left + offset.cx, m_rcItem.top + offset.cy, m_rcItem.right + offset.cx,
          m_rcItem.bottom + offset.cy};
  // For example, an offset of {0,-30} on {0,100,50,120} gives {0,70,50,90}.
  SetPos(rc, needInvalidate);
}

void CControlUI::SetPadding(RECT rc) {
  m_rcPadding = rc;
  NeedParentUpdate();
}

void CControlUI::SetFixedXY(SIZE xy) {
  m_cXY = xy;
  NeedParentUpdate();
}

void CControlUI::SetFixedWidth(int cx) {
  // A negative or unchanged width is ignored, so no relayout is requested. The min and max setters
  // below skip only negative values.
  if (cx < 0 || cx == m_cxyFixed.cx) return;
  m_cxyFixed.cx = cx;
  NeedParentUpdate();
}

void CControlUI::SetFixedHeight(int cy) {
  if (cy < 0 || cy == m_cxyFixed.cy) return;
  m_cxyFixed.cy = cy;
  NeedParentUpdate();
}

void CControlUI::SetMinWidth(int cx) {
  if (cx < 0) return;
  m_cxyMin.cx = cx;
  NeedParentUpdate();
}

void CControlUI::SetMaxWidth(int cx) {
  if (cx < 0) return;
  m_cxyMax.cx = cx;
  NeedParentUpdate();
}

void CControlUI::SetMinHeight(int cy) {
  if (cy < 0) return;
  m_cxyMin.cy = cy;
  NeedParentUpdate();
}

void CControlUI::SetMaxHeight(int cy) {
  if (cy < 0) return;
  m_cxyMax.cy = cy;
  NeedParentUpdate();
}

void CControlUI::SetFloatPos(RECT rc) {
  // For example, pos {10,20,110,50} gives m_cXY {10,20} and a fixed size of {100,30}. If right is
  // less than left, the width is 0, which means stretch. This does not set m_bFloat.
  m_cXY = SIZE{rc.left, rc.top};
  m_cxyFixed = SIZE{std::max(0, rc.right - rc.left), std::max(0, rc.bottom - rc.top)};
  m_bHasFloatPos = true;
  NeedParentUpdate();
}

void CControlUI::SetFloat(bool on) {
  if (m_bFloat == on) return;
  m_bFloat = on;
  NeedParentUpdate();
}

// available is ignored here; a dimension with no fixed size reports 0, which the parent reads as
// stretch.
SIZE CControlUI::EstimateSize(SIZE) { return m_cxyFixed; }

void CControlUI::SetVisible(bool visible) {
  if (m_bVisible == visible) return;
  // Visibility is compared through IsVisible, which also includes the visibility imposed by an
  // ancestor. Hiding a control that already sits in a hidden container therefore causes no repaint
  // and no relayout.
  bool wasVisible = IsVisible();
  m_bVisible = visible;
  if (!visible && m_bFocused && m_pManager) m_pManager->SetFocus(nullptr);
  if (wasVisible != IsVisible()) {
    // This must run before the control becomes invisible, because Invalidate does nothing for a
    // control that is not visible.
    if (wasVisible) Invalidate();  // the area it covered
    NeedParentUpdate();
  }
}

void CControlUI::SetInternVisible(bool visible) {
  m_bInternVisible = visible;
  if (!visible && m_bFocused && m_pManager) m_pManager->SetFocus(nullptr);
}

void CControlUI::SetEnabled(bool enabled) {
  if (m_bEnabled == enabled) return;
  m_bEnabled = enabled;
  // Enabling removes only the disabled bit. Disabling replaces the whole state with
  // UISTATE_DISABLED, which drops the hot, pushed, captured and focused bits, although m_bFocused
  // keeps its value.
  if (enabled)
    m_uButtonState &= ~UISTATE_DISABLED;
  else
    m_uButtonState = UISTATE_DISABLED;
  Invalidate();
}

void CControlUI::SetMouseEnabled(bool enabled) { m_bMouseEnabled = enabled; }

void CControlUI::SetFocus() {
  if (m_pManager) m_pManager->SetFocus(this);
}

bool CControlUI::Activate() {
  // A hidden or disabled control returns false and sends nothing. Without a manager it still
  // returns true.
  if (!IsVisible() || !IsEnabled()) return false;
  if (m_pManager) m_pManager->SendNotify(this, kNotifyClick);
  return true;
}

const AttributeTable& CControlUI::StaticAttributes() {
  // Through the skin, a negative or unparsable width is reported as a bad value, whereas
  // SetFixedWidth would ignore it silently.
  auto setWidth = [](CControlUI& c, std::string_view v, std::string*) {
    int n = 0;
    if (!ParseInt(v, n) || n < 0) return false;
    c.SetFixedWidth(n);
    return true;
  };
  auto setHeight = [](CControlUI& c, std::string_view v, std::string*) {
    int n = 0;
    if (!ParseInt(v, n) || n < 0) return false;
    c.SetFixedHeight(n);
    return true;
  };
  // Wraps any int member setter in the same rule: parse the value, reject negatives, then call the
  // setter.
  auto nonNegative = [](void (CControlUI::*set)(int)) {
    return [set](CControlUI& c, std::string_view v, std::string*) {
      int n = 0;
      if (!ParseInt(v, n) || n < 0) return false;
      (c.*set)(n);
      return true;
    };
  };
  // The table is a function-local static, so it is built once, on the first call, and shared by
  // every CControlUI.
  static const AttributeTable table =
      AttributeTable()
          .Add("name", &CControlUI::SetName)
          .Add("pos", &ParseRect, &CControlUI::SetFloatPos)
          .Add("float", &ParseBool, &CControlUI::SetFloat)
          .AddRaw("width", setWidth)
          .AddRaw("height", setHeight)
          .AddRaw("minwidth", nonNegative(&CControlUI::SetMinWidth))
          .AddRaw("maxwidth", nonNegative(&CControlUI::SetMaxWidth))
          .AddRaw("minheight", nonNegative(&CControlUI::SetMinHeight))
          .AddRaw("maxheight", nonNegative(&CControlUI::SetMaxHeight))
          .Add("padding", &ParseRect, &CControlUI::SetPadding)
          .Add("bkcolor", &ParseColor, &CControlUI::SetBkColor)
          .Add("bordercolor", &ParseColor, &CControlUI::SetBorderColor)
          .AddRaw("bordersize", nonNegative(&CControlUI::SetBorderSize))
          .Add("borderround", &ParseSize, &CControlUI::SetBorderRound)
          .Add("bkimage", &ParsePicture, &CControlUI::SetBkImage)
          .Add("visible", &ParseBool, &CControlUI::SetVisible)
          .Add("enabled", &ParseBool, &CControlUI::SetEnabled)
          .Add("mouse", &ParseBool, &CControlUI::SetMouseEnabled)
          .Add("menu", &ParseBool, &CControlUI::SetContextMenuUsed)
          .Add("tooltip", &CControlUI::SetToolTip)
          .Add("userdata", &CControlUI::SetUserData)
          .Add("text", &CControlUI::SetText)
          .Add("textcolor", &ParseColor, &CControlUI::SetTextColor)
          .Add("disabledtextcolor", &ParseColor, &CControlUI::SetDisabledTextColor)
          .Add("font", &ParseInt, &CControlUI::SetFont)
          .Add("align", &ParseHorzAlign, &CControlUI::SetHorzAlign)
          .Add("valign", &ParseVertAlign, &CControlUI::SetVertAlign)
          .Add("endellipsis", &ParseBool, &CControlUI::SetEndEllipsis)
          .Add("textpadding", &ParseRect, &CControlUI::SetTextPadding)
          .Add("multiline", &ParseBool, &CControlUI::SetMultiLine);
  return table;
}

const AttributeTable& CControlUI::GetAttributeTable() const { return StaticAttributes(); }

AttrStatus CControlUI::SetAttribute(std::string_view name, std::string_view value, std::string* error) {
  const AttributeTable::Apply* apply = GetAttributeTable().Find(name);
  // A name that is not in the table gives Unknown. A parser's reason is copied out only when the
  // caller passed an error string.
  if (!apply) return AttrStatus::Unknown;
  std::string reason;
  if ((*apply)(*this, value, &reason)) return AttrStatus::Ok;
  if (error) *error = reason;
  return AttrStatus::BadValue;
}

bool CControlUI::ApplyAttributeList(std::string_view list) {
  AttributeList pairs;
  std::string error;
  bool ok = ParseAttributeList(list, pairs, &error);
  auto where = [this] {
    // This builds the prefix of each diagnostic, for example: dui: <Control name='ok'>: .
    return "dui: <" + std::string(GetClass()) + (m_sName.empty() ? "" : " name='" + m_sName + "'") + ">: ";
  };
  // The loop below runs over whatever pairs holds even after a parse failure, and the result stays
  // false.
  if (!ok) win::Diag(win::DiagLevel::Error, where() + "malformed attribute list: " + error);
  for (const auto& [name, value] : pairs) {
    std::string reason;
    switch (SetAttribute(name, value, &reason)) {
      case AttrStatus::Ok:
        break;
      case AttrStatus::Unknown:
        win::Diag(win::DiagLevel::Error, where() + "unknown attribute '" + name + "'");
        ok = false;
        break;
      case AttrStatus::BadValue:
        win::Diag(win::DiagLevel::Error, where() + "bad value '" + value + "' for attribute '" + name + "'" +
                                             (reason.empty() ? "" : ": " + reason));
        ok = false;
        break;
    }
  }
  return ok;
}

CControlUI* CControlUI::FindControlAt(POINT pt) {
  // The base hit test looks at this control only. An invisible or mouse-disabled control yields
  // null.
  if (!IsVisible() || !m_bMouseEnabled || !PtInRect(m_rcItem, pt)) return nullptr;
  return this;
}

CControlUI* CControlUI::FindControlByName(std::string_view name) { return m_sName == name ? this : nullptr; }

void CControlUI::DoPaint(cairo_t* cr, const RECT& rcPaint) {
  RECT clip;
  // When rcPaint misses the control, nothing is painted.
  if (!IntersectRect(clip, rcPaint, m_rcItem)) return;
  cairo_save(cr);
  if (m_cxyBorderRound.cx > 0 && m_cxyBorderRound.cy > 0) {
    // With round corners, the clip is the whole rounded outline, using half of each borderround
    // value as the radius. Otherwise the clip is the visible part of the rectangle only.
    AddRoundRectPath(cr, m_rcItem.left, m_rcItem.top, GetWidth(), GetHeight(), m_cxyBorderRound.cx / 2.0,
                     m_cxyBorderRound.cy / 2.0);
  } else {
    cairo_rectangle(cr, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
  }
  cairo_clip(cr);
  PaintBkColor(cr);
  PaintBkImage(cr);
  PaintStatusImage(cr);
  PaintText(cr);
  PaintBorder(cr);
  cairo_restore(cr);
}

void CControlUI::PaintBkColor(cairo_t* cr) {
  if (m_cxyBorderRound.cx > 0 && m_cxyBorderRound.cy > 0)
    FillRoundRect(cr, m_rcItem, m_cxyBorderRound.cx, m_cxyBorderRound.cy, m_dwBackColor);
  else
    FillRect(cr, m_rcItem, m_dwBackColor);
}

void CControlUI::PaintBkImage(cairo_t* cr) { DrawImage(cr, m_bkImage); }

bool CControlUI::DrawImage(cairo_t* cr, const ImageSpec& image) { return dui::DrawImage(cr, m_rcItem, image); }

void CControlUI::PaintText(cairo_t* cr) {
  if (m_sText.empty()) return;
  Color color;
  // A colour of 0 means the manager's default colour; a detached control uses the fixed fallbacks.
  if (IsEnabled())
    color = m_dwTextColor ? m_dwTextColor : (m_pManager ? m_pManager->GetDefaultTextColor() : 0xFF000000);
  else
    color = m_dwDisabledTextColor ? m_dwDisabledTextColor
                                  : (m_pManager ? m_pManager->GetDefaultDisabledColor() : 0xFFA7A6AA);
  RECT rc{m_rcItem.left + m_rcTextPadding.left, m_rcItem.top + m_rcTextPadding.top,
          m_rcItem.right - m_rcTextPadding.right, m_rcItem.bottom - m_rcTextPadding.bottom};
  // A detached control draws with a default-constructed FontInfo, which is built once and shared.
  static const FontInfo fallback;
  const FontInfo& font = m_pManager ? m_pManager->GetFont(m_iFont) : fallback;
  DrawText(cr, rc, m_sText, color, font, m_uTextStyle);
}

void CControlUI::PaintBorder(cairo_t* cr) {
  if (m_nBorderSize <= 0) return;
  if (m_cxyBorderRound.cx > 0 && m_cxyBorderRound.cy > 0)
    DrawRoundRect(cr, m_rcItem, m_nBorderSize, m_cxyBorderRound.cx, m_cxyBorderRound.cy, m_dwBorderColor);
  else
    DrawRect(cr, m_rcItem, m_nBorderSize, m_dwBorderColor);
}

void CControlUI::Invalidate() {
  if (!m_pManager || !IsVisible()) return;
  // Only the part that ancestors leave visible needs repainting.
  RECT rc = m_rcItem;
  // The rectangle shrinks to its overlap with each ancestor, and an empty overlap means nothing is
  // requested. For example, a child {0,0,100,100} inside a parent {50,50,80,200} invalidates
  // {50,50,80,100}.
  for (CControlUI* p = m_pParent; p; p = p->m_pParent) {
    if (!IntersectRect(rc, rc, p->m_rcItem)) return;
  }
  m_pManager->Invalidate(rc);
}

void CControlUI::MarkDirtyChain() {
  // Every ancestor up to the root is flagged, so a layout pass starting at the root reaches this
  // control.
  for (CControlUI* c = this; c; c = c->m_pParent) c->m_bUpdateNeeded = true;
  if (m_pManager) m_pManager->NeedUpdate();
}

void CControlUI::NeedUpdate() {
  // A hidden control only flags itself; its ancestors are not marked and no paint is requested.
  if (!IsVisible()) {
    m_bUpdateNeeded = true;
    return;
  }
  MarkDirtyChain();
}

void CControlUI::NeedParentUpdate() {
  if (m_pParent) {
    m_pParent->MarkDirtyChain();
  } else {
    // A control with no parent flags itself instead.
    m_bUpdateNeeded = true;
    if (m_pManager) m_pManager->NeedUpdate();
  }
}

void CControlUI::DoEvent(TEventUI& event) {
  QALM_CHECK_UI_THREAD();
  switch (event.Type) {
    case UIEVENT_MOUSEENTER:
      m_uButtonState |= UISTATE_HOT;
      Invalidate();
      return;
    case UIEVENT_MOUSELEAVE:
      m_uButtonState &= ~UISTATE_HOT;
      Invalidate();
      return;
    case UIEVENT_BUTTONDOWN:
    // A double click is handled as a press, so it captures the control the same way.
    case UIEVENT_DBLCLICK:
      if (IsEnabled()) {
        m_uButtonState |= UISTATE_PUSHED | UISTATE_CAPTURED;
        Invalidate();
      }
      return;
    case UIEVENT_MOUSEMOVE:
      // While the control is captured, the pushed bit follows whether the pointer is inside.
      // Dragging out un-pushes it, and coming back re-pushes it; a repaint happens only when the
      // bit actually flips.
      if (m_uButtonState & UISTATE_CAPTURED) {
        unsigned before = m_uButtonState;
        if (PtInRect(m_rcItem, event.ptMouse))
          m_uButtonState |= UISTATE_PUSHED;
        else
          m_uButtonState &= ~UISTATE_PUSHED;
        if (before != m_uButtonState) Invalidate();
      }
      return;
    case UIEVENT_BUTTONUP:
      if (m_uButtonState & UISTATE_CAPTURED) {
        // Both bits are cleared before Activate, so a click handler sees the control released.
        bool inside = PtInRect(m_rcItem, event.ptMouse);
        m_uButtonState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
        Invalidate();
        // Last use of this: a receiver of "click" may remove the control.
        if (inside && IsClickable()) Activate();
      }
      return;
    case UIEVENT_CONTEXTMENU:
      // A context menu is claimed only when menus are used, the control is enabled and a manager
      // exists. Otherwise it bubbles to the parent below.
      if (m_bMenuUsed && IsEnabled() && m_pManager) {
        m_pManager->SendNotify(this, kNotifyMenu, event.wParam, event.lParam);
        return;
      }
      break;
    case UIEVENT_SETFOCUS:
      m_bFocused = true;
      m_uButtonState |= UISTATE_FOCUSED;
      Invalidate();
      return;
    case UIEVENT_KILLFOCUS:
      m_bFocused = false;
      m_uButtonState &= ~UISTATE_FOCUSED;
      Invalidate();
      return;
    case UIEVENT_KEYDOWN:
      // Space and Return activate only a clickable control; any other key bubbles.
      if (IsClickable() && (event.chKey == win::VK_SPACE || event.chKey == win::VK_RETURN)) {
        Activate();
        return;
      }
      break;
    default:
      break;
  }
  // Wheel, keys and unclaimed context menus bubble up to the parent.
  if (m_pParent &&
      (event.Type == UIEVENT_SCROLLWHEEL || event.Type == UIEVENT_KEYDOWN || event.Type == UIEVENT_KEYUP ||
       event.Type == UIEVENT_CHAR || event.Type == UIEVENT_CONTEXTMENU))
    m_pParent->DoEvent(event);
}

}  // namespace dui
