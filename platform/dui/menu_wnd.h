// CMenuWnd: a pop-up menu built from a menu skin such as "menu.xml":
//
//   <Window>
//     <Font id="0" name="WenQuanYi Micro Hei" size="13" default="true"/>
//     <Menu width="140">
//       <MenuElement name="about" text="关于"/>
//       <MenuElement name="exit" text="退出"/>
//     </Menu>
//   </Window>
//
// Choosing an item posts the click message to the owner window with the item's name as
// the message's payload (std::string) and closes the menu; Escape or a click elsewhere
// (the menu losing the focus) closes it silently. The menu sizes itself to its items
// unless the skin gives a window size. At most one menu is open: opening another
// closes the first. The object deletes itself when the menu window is gone.
#pragma once

#include <string>

#include "dui/button.h"
#include "dui/vertical_layout.h"
#include "dui/window_impl_base.h"

namespace dui {

// Where the menu lies relative to the point it opens at.
enum MenuAlignment : unsigned {
  eMenuAlignment_Left = 1u << 1,    // extends to the left of the point
  eMenuAlignment_Top = 1u << 2,     // extends above the point
  eMenuAlignment_Right = 1u << 3,   // extends to the right (the default)
  eMenuAlignment_Bottom = 1u << 4,  // extends below (the default)
};

// The message a chosen item posts, unless the caller names another.
constexpr UINT WM_MENUCLICK = win::WM_USER + 3;  // 1027

// The item container of a menu skin. Used on the UI thread only.
class CMenuUI : public CVerticalLayoutUI {
 public:
  CMenuUI();
  std::string_view GetClass() const override;
  static const AttributeTable& StaticAttributes();
  const AttributeTable& GetAttributeTable() const override;
  // Width and height the items need (the widest text, every row).
  SIZE NaturalSize();
};

// One entry of a menu: a row with a hot colour, an optional icon ("icon") left of the text.
// Used on the UI thread only.
class CMenuElementUI : public CButtonUI {
 public:
  CMenuElementUI();
  std::string_view GetClass() const override;
  static const AttributeTable& StaticAttributes();
  const AttributeTable& GetAttributeTable() const override;
  void SetIcon(ImageSpec image);
  void PaintStatusImage(cairo_t* cr) override;

 private:
  ImageSpec m_icon;
};

// Used on the UI thread only.
class CMenuWnd : public WindowImplBase {
 public:
  // Opens a menu from a skin file (or skin text) at a screen point for owner.
  // Returns the menu, or null when it could not be built.
  static CMenuWnd* CreateMenu(HWND owner, const std::string& xml, POINT pt,
                              unsigned alignment = eMenuAlignment_Right | eMenuAlignment_Bottom,
                              UINT clickMessage = WM_MENUCLICK);
  // The same, for a menu of a window: the owner is the manager's window, and the menu
  // starts from that window's fonts and default attributes (its own skin's fonts win).
  static CMenuWnd* CreateMenu(CPaintManagerUI* mainManager, const std::string& xml, POINT pt,
                              unsigned alignment = eMenuAlignment_Right | eMenuAlignment_Bottom,
                              UINT clickMessage = WM_MENUCLICK);
  // The open menu, or null.
  static CMenuWnd* GetActiveMenu();
  // Closes the open menu, if any (after the current message).
  static void CloseActiveMenu();

  HWND GetOwner() const { return m_hOwner; }
  void Notify(TNotifyUI& msg) override;

 protected:
  CMenuWnd(HWND owner, std::string xml, UINT clickMessage);
  std::string GetWindowClassName() const override { return "menuWndClass"; }
  win::WindowType GetWindowType() const override { return win::WindowType::PopupMenu; }
  std::string GetSkinFile() override { return m_sXml; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled) override;
  void OnFinalMessage(HWND hWnd) override;

 private:
  static CMenuWnd* Open(CMenuWnd* menu, HWND owner, POINT pt, unsigned alignment);

  HWND m_hOwner;
  const CPaintManagerUI* m_pMainManager = nullptr;
  std::string m_sXml;
  UINT m_uClickMessage;
  bool m_bChosen = false;
};

}  // namespace dui
