// Selection mode of one tab of the course page (lessons or handouts): the option
// column of the rows, select-all, the bulk download and cancel buttons. The lesson and
// handout tabs are the same logic on differently named controls.
// Used on the UI thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dui/button.h"
#include "dui/list.h"
#include "dui/list_element.h"
#include "dui/option.h"
#include "dui/paint_manager.h"

class DownloadSelection {
 public:
  // The control names of one tab.
  struct Names {
    const char* tab;          // the tab option
    const char* btnDownload;  // bulk download button
    const char* optAll;       // select-all option
    const char* btnCancel;    // leaves selection mode
    const char* hLayDown;     // the bar holding the bulk controls
    const char* vlShow;       // this tab's list container
    const char* vlHide;       // the other tab's list container
    const char* optSelect;    // a row's option
    const char* btnDown;      // a row's download button
    const char* header;       // the list header's selection column
  };
  static const Names kVideo;
  static const Names kDoc;

  // currentList: the current class's list of this tab, or null.
  DownloadSelection(dui::CPaintManagerUI& pm, const Names& names, std::function<dui::CListUI*()> currentList,
                    bool selectAllEnablesDownload);

  const Names& GetNames() const { return m_names; }
  bool IsTabSelected() const { return m_tab && m_tab->IsSelected(); }
  // Selection mode is on while the select-all option is shown.
  bool IsOn() const { return m_optAll && m_optAll->IsVisible(); }

  // SetVideoSelectMode / SetDocSelectMode: acts only while the tab is selected.
  void SetSelectMode(bool on);
  // CancelVideoSelect / CancelDocSelect: acts only while the tab is selected.
  void Cancel();
  // Ends selection mode whatever tab is shown (the tab changed): rows, options and
  // buttons as after Cancel, the list containers and bars left to the tab switch.
  void Leave();
  // The select-all option changed to selected.
  void SelectAll(bool selected);
  // A row's option changed.
  void RowOptionChanged(dui::COptionUI* option);
  // A row was clicked in selection mode: its option toggles when enabled.
  void ToggleRow(dui::CControlUI* row);
  // The bulk download button: enters selection mode (false), or reports that the
  // selection is to be downloaded (true).
  bool DownloadClicked();
  // While a bulk job runs the bulk controls stay disabled; Finish ends the mode.
  void DisableWhileRunning();
  void FinishBulk();
  // User data (row index) of every selected row's option.
  std::vector<int> SelectedIndexes() const;

  // The rows of a list (placeholders and other children are skipped).
  static std::vector<dui::CListContainerElementUI*> RowsOf(dui::CListUI* list);

 private:
  void SetDownloadButtonLook(bool selectMode);
  void ResetRows();
  void Show(dui::CControlUI* c, bool visible) {
    if (c) c->SetVisible(visible);
  }

  dui::CPaintManagerUI& m_pm;
  const Names& m_names;
  std::function<dui::CListUI*()> m_currentList;
  bool m_selectAllEnablesDownload;
  dui::COptionUI* m_tab = nullptr;
  dui::CButtonUI* m_btnDownload = nullptr;
  dui::COptionUI* m_optAll = nullptr;
  dui::CControlUI* m_btnCancel = nullptr;
  dui::CControlUI* m_hLayDown = nullptr;
  dui::CControlUI* m_vlShow = nullptr;
  dui::CControlUI* m_vlHide = nullptr;
};
