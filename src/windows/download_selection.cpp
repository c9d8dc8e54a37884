// Selection mode: row options by row state, select-all coupling and the bulk buttons.
#include "windows/download_selection.h"

#include <charconv>

// Drives the selection mode of the video or handout list. The two Names tables bind one
// DownloadSelection to its tab's controls, which the constructor finds once, while each method
// reads the rows the currentList callback yields at call time. A row's down-button text decides
// whether its option can be ticked. Select-all and row changes keep the all option and the
// download button in step. SelectedIndexes gives the picked rows to the caller once
// DownloadClicked reports the mode already on, and DisableWhileRunning and FinishBulk bracket a
// bulk start.
const DownloadSelection::Names DownloadSelection::kVideo = {
    "optVideoList",    "btnDownloadVideo", "optDownloadAllVideo", "btnDownVideoCancel", "hLayDownVideo",
    "vlMainVideoList", "vlMainJyList",     "optSelectVideo",      "btnVideoDown",       "headerSelect"};
const DownloadSelection::Names DownloadSelection::kDoc = {
    "optJiangYiList", "btnDownloadDoc",  "optDownloadAllDoc", "btnDownDocCancel", "hLayDownDoc",
    "vlMainJyList",   "vlMainVideoList", "optSelectDoc",      "btnDocDown",       "headerSelectYJ"};

// Control lookups happen only here, so the controls must exist when this is built; a missing one
// is found as null, and the direct uses below test for that.
DownloadSelection::DownloadSelection(dui::CPaintManagerUI& pm, const Names& names,
                                     std::function<dui::CListUI*()> currentList, bool selectAllEnablesDownload)
    : m_pm(pm),
      m_names(names),
      m_currentList(std::move(currentList)),
      m_selectAllEnablesDownload(selectAllEnablesDownload) {
  m_tab = pm.FindControlAs<dui::COptionUI>(names.tab);
  m_btnDownload = pm.FindControlAs<dui::CButtonUI>(names.btnDownload);
  m_optAll = pm.FindControlAs<dui::COptionUI>(names.optAll);
  m_btnCancel = pm.FindControlAs<dui::CControlUI>(names.btnCancel);
  m_hLayDown = pm.FindControlAs<dui::CControlUI>(names.hLayDown);
  m_vlShow = pm.FindControlAs<dui::CControlUI>(names.vlShow);
  m_vlHide = pm.FindControlAs<dui::CControlUI>(names.vlHide);
}

// Keeps only items that are list container elements, in list order; a null list gives no rows.
std::vector<dui::CListContainerElementUI*> DownloadSelection::RowsOf(dui::CListUI* list) {
  std::vector<dui::CListContainerElementUI*> rows;
  if (!list) return rows;
  for (int i = 0; i < list->GetCount(); ++i)
    if (auto* row = dynamic_cast<dui::CListContainerElementUI*>(list->GetItemAt(i))) rows.push_back(row);
  return rows;
}

// Select mode shrinks the button to 64 wide, drops its icon and padding and disables it until a
// row is ticked; normal mode restores the 120-wide icon button.
void DownloadSelection::SetDownloadButtonLook(bool selectMode) {
  if (!m_btnDownload) return;
  if (selectMode) {
    m_btnDownload->SetFixedWidth(64);
    m_btnDownload->SetEnabled(false);
    m_btnDownload->ApplyAttributeList("textpadding=\"0,0,0,0\" normalimage=\"\" hotimage=\"\"");
  } else {
    m_btnDownload->SetFixedWidth(120);
    m_btnDownload->SetEnabled(true);
    m_btnDownload->ApplyAttributeList(
        "textpadding=\"34,0,0,0\" normalimage=\"file='icon_download.png' dest='0,18,24,42'\" "
        "hotimage=\"file='icon_download_hot.png' dest='0,18,24,42'\"");
  }
}

// Does nothing unless this tab is shown. Each row's first item follows the mode, and a row whose
// down button reads "下载" gets a cleared, pickable option.
void DownloadSelection::SetSelectMode(bool on) {
  if (!IsTabSelected()) return;
  SetDownloadButtonLook(on);
  if (!on && m_optAll) m_optAll->Selected(false, false);
  Show(m_optAll, on);
  dui::CListUI* list = m_currentList();
  for (auto* row : RowsOf(list)) {
    Show(row->GetItemAt(0), on);
    auto* option = dynamic_cast<dui::COptionUI*>(row->FindSubControl(m_names.optSelect));
    dui::CControlUI* down = row->FindSubControl(m_names.btnDown);
    if (!option) continue;
    const std::string text = down ? down->GetText() : std::string();
    if (text == "下载") {
      option->ApplyAttributeList("normalimage=\"download_nock.png\" selectedimage=\"download_ck.png\"");
      option->Selected(false, false);
      option->SetEnabled(true);
    } else {
      // Downloaded items show as ticked, anything under way as blocked; neither can be picked.
      option->ApplyAttributeList(
          "normalimage=\"n_check_no_select.png\" selectedimage=\"s_checkbox_bukecaozuo.png\"");
      option->Selected(text == "已下载", false);
      option->SetEnabled(false);
    }
  }
  if (list)
    if (auto* header = m_pm.FindSubControlByName(list, m_names.header)) header->SetVisible(on);
}

// Returns the tab's bottom bar and lists to their normal view before clearing the selection;
// ignored while the tab is not shown.
void DownloadSelection::Cancel() {
  if (!IsTabSelected()) return;
  Show(m_hLayDown, true);
  Show(m_vlShow, true);
  Show(m_vlHide, false);
  ResetRows();
}

// Unlike Cancel, this works whichever tab is shown and leaves the layout alone.
void DownloadSelection::Leave() { ResetRows(); }

void DownloadSelection::ResetRows() {
  if (m_optAll) {
    m_optAll->SetVisible(false);
    m_optAll->Selected(false, false);
  }
  if (m_btnDownload) {
    m_btnDownload->SetVisible(true);
    m_btnDownload->SetEnabled(true);
  }
  Show(m_btnCancel, false);
  dui::CListUI* list = m_currentList();
  for (auto* row : RowsOf(list)) {
    Show(row->GetItemAt(0), false);
    if (auto* option = dynamic_cast<dui::COptionUI*>(row->FindSubControl(m_names.optSelect)))
      option->Selected(false, false);
  }
  if (list)
    if (auto* header = m_pm.FindSubControlByName(list, m_names.header)) header->SetVisible(false);
  SetDownloadButtonLook(false);
}

void DownloadSelection::SelectAll(bool selected) {
  for (auto* row : RowsOf(m_currentList())) {
    auto* option = dynamic_cast<dui::COptionUI*>(row->FindSubControl(m_names.optSelect));
    dui::CControlUI* down = row->FindSubControl(m_names.btnDown);
    if (!option) continue;
    // A row is left unchanged only when it reads "已下载" and its option is disabled; every other row
    // gets the new state with a notification.
    if (!down || down->GetText() != "已下载" || option->IsEnabled()) option->Selected(selected, true);
  }
  // Only the instance built with selectAllEnablesDownload lets the all option switch the download
  // button.
  if (m_selectAllEnablesDownload && m_btnDownload) m_btnDownload->SetEnabled(selected);
}

void DownloadSelection::RowOptionChanged(dui::COptionUI* changed) {
  auto rows = RowsOf(m_currentList());
  bool any = false, all = true;
  // all stays true only when every row's option is ticked, so a downloaded row's ticked, disabled
  // option counts as ticked.
  for (auto* row : rows) {
    auto* option = dynamic_cast<dui::COptionUI*>(row->FindSubControl(m_names.optSelect));
    bool on = option && option->IsSelected();
    any = any || on;
    all = all && on;
  }
  // Ticking the last open row checks the all option; clearing any row clears it and keeps the
  // button enabled only while some row is still ticked.
  if (changed->IsSelected()) {
    if (m_optAll && (rows.empty() || all)) m_optAll->Selected(true, true);
    if (m_btnDownload) m_btnDownload->SetEnabled(true);
  } else {
    if (m_btnDownload) m_btnDownload->SetEnabled(any);
    if (m_optAll) m_optAll->Selected(false, false);
  }
}

void DownloadSelection::ToggleRow(dui::CControlUI* row) {
  auto* container = dynamic_cast<dui::CContainerUI*>(row);
  if (!container) return;
  auto* option = dynamic_cast<dui::COptionUI*>(container->FindSubControl(m_names.optSelect));
  // Disabled options of downloaded or running rows ignore the row click.
  if (option && option->IsEnabled()) option->Selected(!option->IsSelected(), true);
}

// The first click only enters select mode and shows cancel, returning false; a click while the
// mode is on returns true so the caller starts the bulk download.
bool DownloadSelection::DownloadClicked() {
  if (!IsOn()) {
    SetSelectMode(true);
    Show(m_btnCancel, true);
    return false;
  }
  return true;
}

void DownloadSelection::DisableWhileRunning() {
  if (m_optAll) m_optAll->SetEnabled(false);
  if (m_btnCancel) m_btnCancel->SetEnabled(false);
  if (m_btnDownload) m_btnDownload->SetEnabled(false);
}

void DownloadSelection::FinishBulk() {
  if (m_optAll) m_optAll->SetEnabled(true);
  if (m_btnCancel) {
    m_btnCancel->SetEnabled(true);
    m_btnCancel->SetVisible(false);
  }
  // SetSelectMode does nothing when the tab is hidden, which is why the button is enabled again
  // after it.
  SetSelectMode(false);
  if (m_btnDownload) m_btnDownload->SetEnabled(true);
}

std::vector<int> DownloadSelection::SelectedIndexes() const {
  std::vector<int> indexes;
  for (auto* row : RowsOf(m_currentList())) {
    auto* option = dynamic_cast<dui::COptionUI*>(row->FindSubControl(m_names.optSelect));
    // Disabled options are rows already downloaded or under way: never offered again.
    if (!option || !option->IsSelected() || !option->IsEnabled() || option->GetUserData().empty()) continue;
    const std::string& data = option->GetUserData();
    int index = -1;
    auto [ptr, ec] = std::from_chars(data.data(), data.data() + data.size(), index);
    // The user data must be a whole non-negative integer: "3" gives 3, while "3a" or "-1" is
    // skipped.
    if (ec == std::errc() && ptr == data.data() + data.size() && index >= 0) indexes.push_back(index);
  }
  return indexes;
}
