// What the rows of a list (or tree, or a combo's drop-down) share: the column extents
// taken from the header and the looks of items in each state. A list owns one; rows
// read it through their owner.
#pragma once

#include <vector>

#include "dui/control.h"

namespace dui {

struct TListInfoUI {
  std::vector<RECT> columns;  // client x extents of the header items (left/right), in order
  int font = -1;
  unsigned textStyle = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
  RECT textPadding{};
  Color textColor = 0;
  Color bkColor = 0;
  ImageSpec bkImage;
  Color altBkColor = 0;  // every second row, when set
  Color selectedTextColor = 0;
  Color selectedBkColor = 0;
  ImageSpec selectedImage;
  Color hotTextColor = 0;
  Color hotBkColor = 0;
  ImageSpec hotImage;
  Color disabledTextColor = 0;
  Color disabledBkColor = 0;
  ImageSpec disabledImage;
  // A line colour whose alpha byte is 0 is an old-style RGB value and paints opaque.
  Color lineColor = 0;
  bool showRowLine = false;
  bool showColumnLine = false;
};

class IListOwnerUI;

// Implemented by every row class. Used on the UI thread only.
class IListItemUI {
 public:
  virtual ~IListItemUI() = default;
  virtual int GetIndex() const = 0;
  virtual void SetIndex(int index) = 0;
  virtual IListOwnerUI* GetOwner() const = 0;
  virtual void SetOwner(IListOwnerUI* owner) = 0;
  virtual bool IsSelected() const = 0;
  // Selects through the owner (which sends "itemselect" when triggerEvent).
  virtual bool Select(bool select = true, bool triggerEvent = true) = 0;
  // The owner's call: changes the painted state only.
  virtual void SetSelectedState(bool selected) = 0;
  virtual bool IsHotRow() const = 0;
  virtual void SetHotRow(bool hot) = 0;
  // The header's columns moved: lay the row's cells out again.
  virtual void ColumnsChanged() = 0;
  virtual CControlUI* AsControl() = 0;
};

// The list side seen by its rows. Used on the UI thread only.
class IListOwnerUI {
 public:
  virtual ~IListOwnerUI() = default;
  virtual const TListInfoUI& GetListInfo() const = 0;
  virtual int GetCurSel() const = 0;
  virtual bool SelectItem(int index, bool takeFocus = false, bool triggerEvent = true) = 0;
  // A row was pressed / double-clicked / got a key it does not use.
  virtual void OnRowEvent(IListItemUI* row, TEventUI& event) = 0;
  // The control that notifications about the list come from.
  virtual CControlUI* GetNotifySender() = 0;
};

// Paints a row's background, picture and row line by the list's state looks.
void PaintListRowBackground(cairo_t* cr, const RECT& rc, const TListInfoUI& info, int index, bool selected,
                            bool hot, bool enabled, Color ownBkColor);
// The colour row text takes in a state (0 = leave the control's own colour).
Color ListRowTextColor(const TListInfoUI& info, bool selected, bool hot, bool enabled);
// Opaque form of an old-style RGB line colour.
Color ListLineColor(Color c);

}  // namespace dui
