/*
 * Builds and positions pop-up menu windows from a skin and reports the chosen item to an owner
 * window. Open closes any menu already showing, then creates the window; with a main manager,
 * OnCreate first inherits that manager's resources. It sizes the window from the skin's initial
 * size or the items' natural size, places it by alignment and keeps it inside the work area.
 * gActiveMenu holds the one open menu. A click on a menu element posts the click message once and
 * closes the window, and OnFinalMessage clears the pointer and deletes the object.
 */
#include "dui/menu_wnd.h"

#include <algorithm>

#include "dui/paint_manager.h"
#include "dui/render.h"
#include "win/diag.h"
#include "win/window.h"

namespace dui {
namespace {
// The one open menu: set when Open succeeds, and cleared when that menu's window ends or another
// menu replaces it.
CMenuWnd* gActiveMenu = nullptr;
// The row height given to menu elements, also used when sizing items that have no fixed height.
constexpr int kItemHeight = 32;
}  // namespace

// ---- CMenuUI -------------------------------------------------------------------------

CMenuUI::CMenuUI() {
  m_dwBackColor = 0xFFFFFFFF;
  m_dwBorderColor = 0xFFE5E5E5;
  m_nBorderSize = 1;
  m_rcInset = RECT{1, 4, 1, 4};
}

std::string_view CMenuUI::GetClass() const { return "Menu"; }

const AttributeTable& CMenuUI::StaticAttributes() {
  static const AttributeTable table = AttributeTable::Derive(CVerticalLayoutUI::StaticAttributes());
  return table;
}

const AttributeTable& CMenuUI::GetAttributeTable() const { return StaticAttributes(); }

SIZE CMenuUI::NaturalSize() {
  // A fixed width is kept as a floor. Otherwise the width grows to fit the widest item text plus
  // its text padding and the menu's inset.
  int width = GetFixedWidth(), height = m_rcInset.top + m_rcInset.bottom;
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* item = GetItemAt(i);
    if (!item->IsVisible()) continue;
    // Each visible item adds its fixed height, or kItemHeight when it has none.
    height += item->GetFixedHeight() > 0 ? item->GetFixedHeight() : kItemHeight;
    // Text is measured only when there is no fixed width and a manager is available to supply
    // fonts.
    if (GetFixedWidth() == 0 && m_pManager) {
      RECT pad = item->GetTextPadding();
      SIZE text = MeasureText(m_pManager->GetFont(item->GetFont()), item->GetText(), 0, DT_SINGLELINE);
      width = std::max(width, text.cx + pad.left + pad.right + m_rcInset.left + m_rcInset.right);
    }
  }
  // The width never goes below 80, and the height is the inset plus every visible row. Example:
  // inset 4+4 and three default rows give 104.
  return SIZE{std::max(width, 80), height};
}

// ---- CMenuElementUI ------------------------------------------------------------------

CMenuElementUI::CMenuElementUI() {
  m_uTextStyle = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
  // The 36-pixel left padding leaves room for the icon, which is drawn from x 12 to 28.
  m_rcTextPadding = RECT{36, 0, 24, 0};
  m_dwHotBkColor = 0xFFFFF3ED;
  m_dwHotTextColor = 0xFFFF854D;
  m_dwTextColor = 0xFF4D4D4D;
  m_cxyFixed.cy = kItemHeight;
}

std::string_view CMenuElementUI::GetClass() const { return "MenuElement"; }

const AttributeTable& CMenuElementUI::StaticAttributes() {
  static const AttributeTable table =
      AttributeTable::Derive(CButtonUI::StaticAttributes()).Add("icon", &ParsePictureOrEmpty, &CMenuElementUI::SetIcon);
  return table;
}

const AttributeTable& CMenuElementUI::GetAttributeTable() const { return StaticAttributes(); }

void CMenuElementUI::SetIcon(ImageSpec image) {
  m_icon = std::move(image);
  Invalidate();
}

void CMenuElementUI::PaintStatusImage(cairo_t* cr) {
  CButtonUI::PaintStatusImage(cr);
  if (m_icon.IsEmpty()) return;
  ImageSpec icon = m_icon;
  // An icon with its own destination is drawn as given. Otherwise it is a 16×16 square from x 12
  // to 28, centred vertically; a 32-pixel row puts it at y 8 to 24.
  if (!icon.hasDest) {
    int top = (GetHeight() - 16) / 2;
    icon.dest = RECT{12, top, 28, top + 16};
    icon.hasDest = true;
  }
  DrawImage(cr, icon);
}

// ---- CMenuWnd ------------------------------------------------------------------------

CMenuWnd::CMenuWnd(HWND owner, std::string xml, UINT clickMessage)
    : m_hOwner(owner), m_sXml(std::move(xml)), m_uClickMessage(clickMessage) {}

CMenuWnd* CMenuWnd::GetActiveMenu() { return gActiveMenu; }

void CMenuWnd::CloseActiveMenu() {
  // Posted rather than sent, so the menu closes after the current message, and the object is
  // deleted later in OnFinalMessage.
  if (gActiveMenu) gActiveMenu->PostMessage(win::WM_CLOSE);
}

CMenuWnd* CMenuWnd::CreateMenu(HWND owner, const std::string& xml, POINT pt, unsigned alignment, UINT clickMessage) {
  // The menu object is heap-allocated and deletes itself when its window ends, so callers must not
  // delete it.
  return Open(new CMenuWnd(owner, xml, clickMessage), owner, pt, alignment);
}

CMenuWnd* CMenuWnd::CreateMenu(CPaintManagerUI* mainManager, const std::string& xml, POINT pt, unsigned alignment,
                               UINT clickMessage) {
  HWND owner = mainManager ? mainManager->GetPaintWindow() : nullptr;
  auto* menu = new CMenuWnd(owner, xml, clickMessage);
  menu->m_pMainManager = mainManager;
  return Open(menu, owner, pt, alignment);
}

LRESULT CMenuWnd::OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled) {
  // Resources are inherited before the base OnCreate runs.
  if (m_pMainManager) m_pm.InheritResources(*m_pMainManager);
  return WindowImplBase::OnCreate(uMsg, wParam, lParam, handled);
}

CMenuWnd* CMenuWnd::Open(CMenuWnd* menu, HWND owner, POINT pt, unsigned alignment) {
  // gActiveMenu is cleared before the old window is destroyed, so the old menu's OnFinalMessage
  // leaves the pointer alone.
  if (gActiveMenu) {
    CMenuWnd* previous = gActiveMenu;
    gActiveMenu = nullptr;
    win::DestroyWindow(previous->GetHWND());
  }
  // The skin name is copied because a failed Create deletes the menu, after which m_sXml cannot be
  // read for the error message.
  const std::string xml = menu->m_sXml;
  if (!menu->Create(owner, "", win::WS_POPUP, win::WS_EX_TOOLWINDOW | win::WS_EX_TOPMOST, pt.x, pt.y, 0, 0)) {
    win::Diag(win::DiagLevel::Error, "dui: menu " + xml + " cannot be opened");
    return nullptr;  // a window that failed during creation deleted itself
  }
  SIZE size = menu->m_pm.GetInitSize();
  // Without a positive window size from the skin, the size comes from a CMenuUI that is the root
  // or one of the root container's direct children. Failing that, it is 120 wide by one row.
  if (size.cx <= 0 || size.cy <= 0) {
    CMenuUI* items = nullptr;
    if (CControlUI* root = menu->m_pm.GetRoot()) {
      items = dynamic_cast<CMenuUI*>(root);
      if (!items)
        if (auto* container = dynamic_cast<CContainerUI*>(root))
          for (int i = 0; i < container->GetCount() && !items; ++i) items = dynamic_cast<CMenuUI*>(container->GetItemAt(i));
    }
    size = items ? items->NaturalSize() : SIZE{120, kItemHeight};
  }
  RECT rc{pt.x, pt.y, pt.x + size.cx, pt.y + size.cy};
  // Left and Top flip the rectangle so it ends at the point; Right and Bottom are the default and
  // need no change. Example: point (500,300), size 140×96, Left|Top gives x 360–500 and y 204–300.
  if (alignment & eMenuAlignment_Left) {
    rc.left = pt.x - size.cx;
    rc.right = pt.x;
  }
  if (alignment & eMenuAlignment_Top) {
    rc.top = pt.y - size.cy;
    rc.bottom = pt.y;
  }
  // Keep the whole menu on the screen.
  RECT work{};
  if (win::GetWorkArea(owner, &work)) {
    int dx = 0, dy = 0;
    // The right and bottom edges are pulled in first, then the left and top edges take priority,
    // so a menu larger than the work area lines up with the work area's left and top. Example:
    // work right 1920, menu 1850–1990: dx is -70.
    if (rc.right > work.right) dx = work.right - rc.right;
    if (rc.left + dx < work.left) dx = work.left - rc.left;
    if (rc.bottom > work.bottom) dy = work.bottom - rc.bottom;
    if (rc.top + dy < work.top) dy = work.top - rc.top;
    rc = RECT{rc.left + dx, rc.top + dy, rc.right + dx, rc.bottom + dy};
  }
  win::MoveWindow(menu->GetHWND(), rc.left, rc.top, size.cx, size.cy, true);
  menu->ShowWindow(true, true);
  // Set only after the window is shown, so a failed open leaves no active menu.
  gActiveMenu = menu;
  return menu;
}

void CMenuWnd::Notify(TNotifyUI& msg) {
  // m_bChosen lets only the first click count, so clicks that arrive before the posted close send
  // nothing more. Clicks from controls that are not menu elements are ignored.
  if (msg.sType == kNotifyClick && !m_bChosen && dynamic_cast<CMenuElementUI*>(msg.pSender)) {
    m_bChosen = true;
    // The item's name travels in the payload. With no owner, nothing is posted but the menu still
    // closes.
    if (m_hOwner) win::PostMessage(m_hOwner, m_uClickMessage, 0, 0, win::MakePayload(msg.pSender->GetName()));
    PostMessage(win::WM_CLOSE);
    return;
  }
  // No default handling: a menu has no title-bar buttons.
}

LRESULT CMenuWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // Messages that ClosePopupOn accepts are consumed and return 0.
  if (ClosePopupOn(uMsg, wParam)) return 0;
  return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

void CMenuWnd::OnFinalMessage(HWND hWnd) {
  WindowImplBase::OnFinalMessage(hWnd);
  // Cleared only if this menu is still the active one, so a replacement opened meanwhile stays
  // registered. The object then deletes itself and must not be used afterwards.
  if (gActiveMenu == this) gActiveMenu = nullptr;
  delete this;
}

}  // namespace dui
