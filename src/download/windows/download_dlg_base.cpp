// The download window shared by lesson videos and handouts.
#include "windows/download_dlg_base.h"

#include <algorithm>

#include "download/download_history.h"
#include "dui/dialog_builder.h"
#include "shell/log.h"
#include "windows/download_progress_text.h"
#include "windows/download_window_hooks.h"

namespace {

// Layout files built by CDialogBuilder for each class row and each item row. Each must yield a
// CTreeNodeUI, or that row is not added and an error is logged.
constexpr const char* kClassNodeTemplate = "treeitem.xml";
constexpr const char* kItemTemplate = "video_download_treeitem.xml";

constexpr const char* kTitleAttrs =
    "textcolor=\"#FF4D4D4D\" float=\"true\" pos=\"22,0,0,0\" width=\"320\" height=\"44\" font=\"2\" "
    "textcolor=\"#FF4D4D4D\" valign=\"center\" align=\"left\" endellipsis=\"true\"";
constexpr const char* kSeparatorAttrs = "float=\"true\" pos=\"0,43,0,0\" width=\"350\" height=\"1\" bkcolor=\"#FFE6E6E6\"";
// Used as the value of each node's innerstyle attribute, so its quotes are written as &quot;
// entities inside that value.
constexpr const char* kInnerStyle = "checkboxattr=&quot;treenode_checkbox_style&quot;";

// Row button looks. RefreshPauseAllButton and OnStatusButton read the picture file names back to
// tell a row's state, so these names must stay in step with theirs.
constexpr const char* kStartAttrs = "visible=\"true\" normalimage=\"icon_video_start.png\"";
constexpr const char* kPauseAttrs = "visible=\"true\" normalimage=\"icon_video_pause.png\"";
constexpr const char* kWrongAttrs = "visible=\"true\" normalimage=\"icon_video_wrong.png\"";
// The pause-all and start-all pictures are what PauseOrStartAll reads to decide between pausing
// and starting.
constexpr const char* kPauseAllAttrs = "normalimage=\"file='icon_video_pause_all.png' dest='0,21,24,45'\"";
constexpr const char* kStartAllAttrs = "normalimage=\"file='icon_video_start_all.png' dest='0,21,24,45'\"";
constexpr const char* kSelectModeAttrs = "text=\"删除\" normalimage=\"\" width=\"40\"";
constexpr const char* kNormalModeAttrs =
    "text=\"\" normalimage=\"file ='icon_video_delete_all.png' dest='0,21,24,45'\" width=\"24\"";

// The delete button's look while it is off in normal mode (an empty list); in selection
// mode it is a text button, which needs no picture when off.
constexpr const char* kDeleteAllOffImage = "file='icon_video_delete_all_disabled.png' dest='0,21,24,45'";

constexpr dui::Color kGreyText = 0xFF4D4D4D;
constexpr dui::Color kOrangeText = 0xFFFF854D;

// The status text of a finished row. CountUnfinished and ForgetItem compare row texts with it, so
// Look::Finished must keep setting exactly this text.
constexpr const char* kFinishedText = "下载完成";

}  // namespace

DownloadDlgBase::DownloadDlgBase(const DownloadDlgTraits& traits) : m_traits(traits) {}

DownloadDlgBase::~DownloadDlgBase() = default;

// Order matters here. Controls are looked up first, then RestoreClassGroups runs, each group is
// restored, and only then is the tree built from a fresh copy of the registry.
void DownloadDlgBase::InitWindow() {
  const std::string name = m_traits.logName;
  m_tree = m_pm.FindControlAs<dui::CTreeViewUI>("tvVideoDownload");
  m_btnPauseAll = m_pm.FindControlAs<dui::CButtonUI>("btnPauseAllVideo");
  m_btnDeleteAll = m_pm.FindControlAs<dui::CButtonUI>("btnDeleteAllVideo");
  m_vLayNoDown = m_pm.FindControlAs<dui::CControlUI>("vLayNoDownVideo");
  m_btnDeleteCancel = m_pm.FindControlAs<dui::CButtonUI>("btnDeleteCancel");

  LogNormal(name + " CourseDB::Get()->GetAllClass");
  RestoreClassGroups(m_traits.kind);
  const std::vector<DownloadClassGroup> groups = DownloadRegistry::Get().CopyList(m_traits.kind);
  LogNormal(name + " CourseDB::Get()->GetLesson size:" + std::to_string(groups.size()));
  for (const DownloadClassGroup& group : groups) RestoreGroup(group);

  LogNormal(name + " InitHistoryTreeView");
  BuildHistoryTree();
  RefreshPauseAllButton();
  LogNormal(name + "::InitWindow end");

  ShowTreeOrPlaceholder();
  // The all-done timer polls every 500 ms, and OnTimerAllDone stops it once every row shows the
  // finished picture.
  if (DownloadRegistry::Get().CountRecords(m_traits.kind) > 0) win::SetTimer(m_hWnd, TIMER_DOWNLOAD_ALL_DONE, 500);
}

// The placeholder and the tree are exclusive. With no record of this kind, the placeholder shows
// and both header buttons are disabled.
void DownloadDlgBase::ShowTreeOrPlaceholder() {
  const bool any = DownloadRegistry::Get().CountRecords(m_traits.kind) > 0;
  if (m_vLayNoDown) m_vLayNoDown->SetVisible(!any);
  if (m_tree) m_tree->SetVisible(any);
  if (m_btnPauseAll) m_btnPauseAll->SetEnabled(any);
  if (m_btnDeleteAll) m_btnDeleteAll->SetEnabled(any);
}

// ---- Tree --------------------------------------------------------------------------------

void DownloadDlgBase::BuildHistoryTree() {
  // A group without records gets no class node. A template failure ends the whole build, leaving
  // the rows added so far in place.
  if (!m_tree) return;
  for (const DownloadClassGroup& group : DownloadRegistry::Get().CopyList(m_traits.kind)) {
    if (group.records.empty()) continue;
    dui::CTreeNodeUI* classNode = AddClassNode(group.classId, group.className);
    if (!classNode) return;
    for (const DownloadRecord& record : group.records) {
      dui::CTreeNodeUI* item = AddItemNode(classNode, record);
      if (!item) return;
      // A finished record gets the finished look. Any other record gets the waiting look with its
      // saved percent and enables the pause-all button.
      if (IsRestoredDone(record)) {
        ApplyLook(item, Look::Finished);
      } else {
        ApplyLook(item, Look::RestoredWaiting, RestoredPercent(record));
        if (m_btnPauseAll) m_btnPauseAll->SetEnabled(true);
      }
    }
  }
}

// The builder's result is released and re-owned as a CTreeNodeUI only after the cast succeeds.
// When the cast fails, the builder's pointer still owns the node and frees it.
dui::CTreeNodeUI* DownloadDlgBase::AddClassNode(const std::string& classId, const std::string& className) {
  dui::CDialogBuilder builder;
  auto built = builder.Create(kClassNodeTemplate, this, &m_pm);
  auto* node = dynamic_cast<dui::CTreeNodeUI*>(built.get());
  if (!node) {
    LogError(std::string(m_traits.logName) + " class node template " + kClassNodeTemplate + " is not a TreeNode");
    return nullptr;
  }
  built.release();
  std::unique_ptr<dui::CTreeNodeUI> owned(node);
  node->ApplyAttributeList("inset=\"6,0,0,0\"");
  if (auto* title = dynamic_cast<dui::CLabelUI*>(m_pm.FindSubControlByName(node, "lbTitle"))) {
    title->ApplyAttributeList(kTitleAttrs);
    title->SetText(className);
    title->SetToolTip(className);
  } else {
    LogError(std::string(m_traits.logName) + " lbTitle missing in " + kClassNodeTemplate);
  }
  // The class id is kept as the node's user data. FindClassNode and the item handlers read it back
  // to reach the registry.
  node->SetUserData(classId);
  // 44 matches the title's height in kTitleAttrs, so the 1-pixel separator at y 43 is the row's
  // last line.
  node->SetFixedHeight(44);
  auto separator = std::make_unique<dui::CControlUI>();
  separator->ApplyAttributeList(kSeparatorAttrs);
  node->Add(std::move(separator));
  node->SetAttribute("innerstyle", kInnerStyle);
  // Check boxes show only in selection mode, so a row added during selection matches its
  // neighbours.
  node->SetVisibleCheckBtn(!m_bNormalMode);
  // The tree takes ownership here. The returned raw pointer is only good while the tree keeps the
  // node.
  m_tree->Add(std::move(owned));
  return node;
}

// The same build-and-adopt steps as AddClassNode. The item id becomes the user data, which
// FindItemNode matches within the class node.
dui::CTreeNodeUI* DownloadDlgBase::AddItemNode(dui::CTreeNodeUI* classNode, const DownloadRecord& record) {
  dui::CDialogBuilder builder;
  auto built = builder.Create(kItemTemplate, this, &m_pm);
  auto* item = dynamic_cast<dui::CTreeNodeUI*>(built.get());
  if (!item) {
    LogError(std::string(m_traits.logName) + " item template " + kItemTemplate + " is not a TreeNode");
    return nullptr;
  }
  built.release();
  std::unique_ptr<dui::CTreeNodeUI> owned(item);
  ItemControls c = ControlsOf(item);
  if (c.title) {
    c.title->SetText(record.displayName);
    c.title->SetToolTip(record.displayName);
  }
  if (c.progress) {
    // The bar's range is 0 to 100, matching the percent values from ShowProgress and ApplyLook.
    c.progress->SetMinValue(0);
    c.progress->SetMaxValue(100);
  }
  item->SetUserData(record.itemId);
  item->SetFixedHeight(55);
  item->SetAttribute("innerstyle", kInnerStyle);
  item->SetVisibleCheckBtn(!m_bNormalMode);
  classNode->AddChildNode(std::move(owned));
  return item;
}

// Each control is looked up by name inside the row. Any of them is null when the template lacks
// it, so callers check before use.
DownloadDlgBase::ItemControls DownloadDlgBase::ControlsOf(dui::CTreeNodeUI* item) const {
  ItemControls c;
  if (!item) return c;
  c.title = dynamic_cast<dui::CLabelUI*>(m_pm.FindSubControlByName(item, "lbVideoTitle"));
  c.status = dynamic_cast<dui::CLabelUI*>(m_pm.FindSubControlByName(item, "lbProgContent"));
  c.button = dynamic_cast<dui::CButtonUI*>(m_pm.FindSubControlByName(item, "btnVDownloadStatus"));
  c.progress = dynamic_cast<dui::CProgressUI*>(m_pm.FindSubControlByName(item, "progress"));
  return c;
}

// Nodes that have a parent node are skipped, so only class nodes come back, in tree order.
std::vector<dui::CTreeNodeUI*> DownloadDlgBase::ClassNodes() const {
  std::vector<dui::CTreeNodeUI*> nodes;
  if (!m_tree) return nodes;
  for (int i = 0; i < m_tree->GetCount(); ++i) {
    auto* node = dynamic_cast<dui::CTreeNodeUI*>(m_tree->GetItemAt(i));
    if (node && !node->GetParentNode()) nodes.push_back(node);
  }
  return nodes;
}

// Items come class by class, in child order. Callers that change the tree while looping collect
// ids first, as PauseOrStartAll does.
std::vector<dui::CTreeNodeUI*> DownloadDlgBase::AllItems() const {
  std::vector<dui::CTreeNodeUI*> items;
  for (dui::CTreeNodeUI* node : ClassNodes())
    for (int i = 0; i < node->GetCountChild(); ++i) items.push_back(node->GetChildNode(i));
  return items;
}

dui::CTreeNodeUI* DownloadDlgBase::FindClassNode(const std::string& classId) const {
  for (dui::CTreeNodeUI* node : ClassNodes())
    if (node->GetUserData() == classId) return node;
  return nullptr;
}

// Gives the first child of the class node with this item id, or null when the class or the item is
// absent.
dui::CTreeNodeUI* DownloadDlgBase::FindItemNode(const std::string& classId, const std::string& itemId) const {
  dui::CTreeNodeUI* node = FindClassNode(classId);
  if (!node) return nullptr;
  for (int i = 0; i < node->GetCountChild(); ++i)
    if (node->GetChildNode(i)->GetUserData() == itemId) return node->GetChildNode(i);
  return nullptr;
}

// Empty when the row has no status label. Such a row then counts as unfinished in CountUnfinished.
std::string DownloadDlgBase::StatusTextOf(dui::CTreeNodeUI* item) const {
  ItemControls c = ControlsOf(item);
  return c.status ? c.status->GetText() : std::string();
}

// ---- Appearances -----------------------------------------------------------------------------

void DownloadDlgBase::ApplyLook(dui::CTreeNodeUI* item, Look look, int percent) {
  ItemControls c = ControlsOf(item);
  if (!c.status || !c.button || !c.progress || !c.title) {
    LogError(std::string(m_traits.logName) + " item controls missing in " + kItemTemplate);
    return;
  }
  switch (look) {
    case Look::Finished:
      c.status->SetText(kFinishedText);
      c.status->SetVisible(false);
      c.button->ApplyAttributeList(m_traits.finishedAttrs);
      c.progress->SetValue(100);
      c.progress->SetVisible(false);
      // A finished row hides its status and bar, so the title takes 28 pixels. Rows that show a
      // status line keep the title at 13.
      c.title->SetFixedHeight(28);
      break;
    case Look::RestoredWaiting:
      c.status->SetText("等待下载");
      c.status->SetVisible(true);
      c.status->SetTextColor(kGreyText);
      c.button->ApplyAttributeList(kStartAttrs);
      c.progress->SetValue(percent);
      c.title->SetFixedHeight(13);
      break;
    case Look::NewlyAdded:
      c.status->SetText("等待下载");
      c.status->SetVisible(true);
      c.button->ApplyAttributeList(m_traits.newItemAttrs);
      break;
    case Look::Started:
      c.status->SetText("正在下载");
      // Set as a bare picture without a dest or source rectangle, which is exactly what
      // OnStatusButton treats as the pause state.
      c.button->SetNormalImage(dui::ImageSpec{.file = "icon_video_pause.png"});
      break;
    case Look::Paused:
    case Look::Restarted:
    case Look::Failed:
      // One branch serves three looks: only the status text and the button picture differ between
      // them.
      c.status->SetText(look == Look::Paused ? "已暂停" : look == Look::Restarted ? "下载中" : "出错了");
      c.status->SetVisible(true);
      c.status->SetTextColor(kGreyText);
      c.button->ApplyAttributeList(look == Look::Paused      ? kStartAttrs
                                   : look == Look::Restarted ? kPauseAttrs
                                                             : kWrongAttrs);
      c.progress->SetVisible(true);
      c.title->SetFixedHeight(13);
      break;
  }
}

// The status line shows DownloadProgressText of the record's total bytes and the percent, in
// orange. The button is left as it is.
void DownloadDlgBase::ShowProgress(dui::CTreeNodeUI* item, const DownloadRecord& record, int percent) {
  ItemControls c = ControlsOf(item);
  if (!c.status || !c.progress) return;
  c.status->SetText(DownloadProgressText(TotalBytes(record), percent));
  c.status->SetTextColor(kOrangeText);
  c.progress->SetValue(percent);
}

void DownloadDlgBase::SetPauseAllImage(bool pauseAll) {
  if (m_btnPauseAll) m_btnPauseAll->ApplyAttributeList(pauseAll ? kPauseAllAttrs : kStartAllAttrs);
}

// If any row shows the start picture, something can be started, so the button offers start-all;
// otherwise it offers pause-all. Example: one paused, one finished and one downloading row give
// start-all.
void DownloadDlgBase::RefreshPauseAllButton() {
  bool anyStart = false;
  for (dui::CTreeNodeUI* item : AllItems()) {
    ItemControls c = ControlsOf(item);
    if (c.button && c.button->GetNormalImage().file == "icon_video_start.png") anyStart = true;
  }
  SetPauseAllImage(!anyStart);
}

// Counts rows whose status text differs from kFinishedText.
int DownloadDlgBase::CountUnfinished() const {
  int count = 0;
  for (dui::CTreeNodeUI* item : AllItems())
    if (StatusTextOf(item) != kFinishedText) ++count;
  return count;
}

// ---- Main window -----------------------------------------------------------------------------

void DownloadDlgBase::PostStatusText(const DownloadRecord& record, const std::string& text) {
  // Nothing is posted when GetDownloadMainWindow gives no window. Otherwise the message carries
  // the text and a copy of the record as payload.
  win::HWND main = GetDownloadMainWindow();
  if (!main) return;
  win::PostMessage(main, WM_DOWNLOAD_STATUS_TEXT, 0, 0, win::MakePayload(DownloadStatusText{text, record}));
}

void DownloadDlgBase::PostPercent(const DownloadRecord& record, int percent) {
  win::HWND main = GetDownloadMainWindow();
  if (!main) return;
  win::PostMessage(main, WM_DOWNLOAD_PERCENT, static_cast<win::WPARAM>(percent), 0, win::MakePayload(record));
}

// ---- Operations ------------------------------------------------------------------------------

void DownloadDlgBase::AddItem(const DownloadRecord& record) {
  if (!m_tree) return;
  // A new row is unfinished, so the all-done timer is started again.
  win::SetTimer(m_hWnd, TIMER_DOWNLOAD_ALL_DONE, 500);
  SetPauseAllImage(m_traits.newItemShowsPauseAll);
  dui::CTreeNodeUI* classNode = nullptr;
  // Every class node gets the inner style again, and the first whose id matches the record's class
  // receives the row.
  for (dui::CTreeNodeUI* node : ClassNodes()) {
    node->SetAttribute("innerstyle", kInnerStyle);
    if (!classNode && node->GetUserData() == record.classId) classNode = node;
  }
  const bool created = classNode == nullptr;
  if (created) classNode = AddClassNode(record.classId, record.className);
  if (!classNode) return;
  if (dui::CTreeNodeUI* item = AddItemNode(classNode, record)) ApplyLook(item, Look::NewlyAdded);
  PostStatusText(record, "等待下载");
  // Only a newly made class node switches the window from the placeholder to the tree. An existing
  // node means the tree is already showing.
  if (created) {
    if (m_vLayNoDown) m_vLayNoDown->SetVisible(false);
    m_tree->SetVisible(true);
    if (m_btnPauseAll) m_btnPauseAll->SetEnabled(true);
    if (m_btnDeleteAll) m_btnDeleteAll->SetEnabled(true);
  }
}

void DownloadDlgBase::StartItem(const std::string& classId, const std::string& itemId) {
  DownloadRecord record;
  // Only a paused or waiting record starts, or a video whose record has no downloader yet. An
  // unknown record, or one in any other state, is ignored.
  if (!DownloadRegistry::Get().FindRecord(classId, itemId, record, m_traits.kind)) return;
  const bool videoWithout = m_traits.kind == DT_VIDEO && record.downloader == nullptr;
  if (record.state != DS_PAUSED && record.state != DS_WAITING && !videoWithout) return;
  StartTransfer(record);
  RefreshPauseAllButton();
}

// The registry is updated before StopTransfer, so a running transfer's progress callback finds
// DS_PAUSED on its next lookup and ends.
void DownloadDlgBase::PauseItem(const std::string& classId, const std::string& itemId) {
  DownloadRecord record;
  if (DownloadRegistry::Get().FindRecord(classId, itemId, record, m_traits.kind) &&
      (record.state == DS_DOWNLOADING || record.state == DS_WAITING)) {
    if (dui::CTreeNodeUI* item = FindItemNode(classId, itemId)) ApplyLook(item, Look::Paused);
    record.state = DS_PAUSED;
    DownloadRegistry::Get().UpdateRecord(record, m_traits.kind);
    StopTransfer(record);
    PostStatusText(record, "已暂停");
  }
  // Runs even when nothing was paused, so the button always reflects the rows.
  RefreshPauseAllButton();
}

void DownloadDlgBase::PauseOrStartAll() {
  if (!m_btnPauseAll) return;
  // The button's picture decides the action. Pause-all pauses every unfinished row, start-all
  // starts them, and any other picture does nothing.
  const std::string image = m_btnPauseAll->GetNormalImage().file;
  bool pause;
  if (image == "icon_video_pause_all.png") pause = true;
  else if (image == "icon_video_start_all.png") pause = false;
  else return;
  m_btnPauseAll->SetNormalImage(dui::ImageSpec{.file = pause ? "icon_video_start_all.png" : "icon_video_pause_all.png"});
  // Ids first: pausing and starting change the rows.
  std::vector<std::pair<std::string, std::string>> ids;
  for (dui::CTreeNodeUI* item : AllItems()) {
    ItemControls c = ControlsOf(item);
    // Rows showing the finished picture are neither paused nor started.
    if (c.button && IsFinishedImage(c.button->GetNormalImage())) continue;
    // Every row from AllItems is a child of a class node, so GetParentNode is not null here.
    ids.emplace_back(item->GetParentNode()->GetUserData(), item->GetUserData());
  }
  for (const auto& [classId, itemId] : ids) {
    if (pause) PauseItem(classId, itemId);
    else StartItem(classId, itemId);
  }
  // The loop refreshed the button from the rows; the click decides what it shows.
  m_btnPauseAll->SetNormalImage(dui::ImageSpec{.file = pause ? "icon_video_start_all.png" : "icon_video_pause_all.png"});
}

void DownloadDlgBase::OnStatusButton(dui::CTreeNodeUI* item) {
  ItemControls c = ControlsOf(item);
  if (!c.button || !item->GetParentNode()) return;
  const std::string classId = item->GetParentNode()->GetUserData();
  const std::string itemId = item->GetUserData();
  const dui::ImageSpec& image = c.button->GetNormalImage();
  // The bare pause picture means the row is running, so it pauses. The finished picture opens the
  // file. Any other picture starts the row.
  if (image.file == "icon_video_pause.png" && !image.hasDest && !image.hasSource) PauseItem(classId, itemId);
  else if (IsFinishedImage(image)) OpenFinished(classId, itemId);
  else StartItem(classId, itemId);
}

// When the registry no longer has the record, a record with just the ids and kind is built, so the
// main window still gets the reset text.
void DownloadDlgBase::ForgetItem(const std::string& classId, const std::string& itemId, const std::string& statusText) {
  DownloadRecord record;
  if (DownloadRegistry::Get().FindRecord(classId, itemId, record, m_traits.kind)) {
    DownloadRegistry::Get().RemoveRecord(classId, itemId, m_traits.kind);
    ForgetRecord(record, statusText);
    // A finished row was never counted as unfinished, so only other rows update that count.
    if (statusText != kFinishedText) UpdateUnfinishedCount(m_traits.kind);
  } else {
    record.classId = classId;
    record.itemId = itemId;
    record.kind = m_traits.kind;
  }
  PostStatusText(record, "下载");
}

// Deleting a class's last item removes its class node as well. The status text is read before the
// node goes, because ForgetItem needs it.
void DownloadDlgBase::DeleteItem(dui::CTreeNodeUI* item) {
  dui::CTreeNodeUI* classNode = item->GetParentNode();
  if (!classNode) return;
  const std::string classId = classNode->GetUserData();
  const std::string itemId = item->GetUserData();
  const std::string statusText = StatusTextOf(item);
  if (classNode->GetCountChild() == 1) m_tree->Remove(classNode);
  else classNode->RemoveChildNode(item);
  ForgetItem(classId, itemId, statusText);
  RefreshPauseAllButton();
  if (DownloadRegistry::Get().CountRecords(m_traits.kind) == 0) ShowTreeOrPlaceholder();
}

// Checked rows are collected first, since removing children shifts the indices. When every child
// of a class is checked, the rows stay in place and the class node is removed once, after their
// records are forgotten.
void DownloadDlgBase::DeleteCheckedItems() {
  for (dui::CTreeNodeUI* classNode : ClassNodes()) {
    std::vector<dui::CTreeNodeUI*> checked;
    for (int i = 0; i < classNode->GetCountChild(); ++i)
      if (classNode->GetChildNode(i)->IsCheck()) checked.push_back(classNode->GetChildNode(i));
    const bool emptied = !checked.empty() && static_cast<int>(checked.size()) == classNode->GetCountChild();
    for (dui::CTreeNodeUI* item : checked) {
      const std::string statusText = StatusTextOf(item);
      const std::string itemId = item->GetUserData();
      if (!emptied) classNode->RemoveChildNode(item);
      ForgetItem(classNode->GetUserData(), itemId, statusText);
    }
    if (emptied) m_tree->Remove(classNode);
  }
  // The placeholder and buttons are re-evaluated once, after all classes, rather than per
  // deletion.
  ShowTreeOrPlaceholder();
  RefreshPauseAllButton();
}

// The delete button becomes a text button and starts disabled until a box is checked (see
// UpdateDeleteButton). Clearing m_bNormalMode makes rows added meanwhile show their boxes.
void DownloadDlgBase::EnterSelectionMode() {
  for (dui::CTreeNodeUI* node : ClassNodes()) {
    node->SetVisibleCheckBtn(true);
    for (int i = 0; i < node->GetCountChild(); ++i) node->GetChildNode(i)->SetVisibleCheckBtn(true);
  }
  if (m_btnDeleteCancel) m_btnDeleteCancel->SetVisible(true);
  if (m_btnDeleteAll) {
    m_btnDeleteAll->ApplyAttributeList(kSelectModeAttrs);
    m_btnDeleteAll->SetDisabledImage(dui::ImageSpec{});
    m_btnDeleteAll->SetEnabled(false);
  }
  m_bNormalMode = false;
}

// Restores the delete picture and enables the button. The registry check below turns it off again
// when nothing is left.
void DownloadDlgBase::LeaveSelectionMode() {
  for (dui::CTreeNodeUI* node : ClassNodes()) {
    node->SetVisibleCheckBtn(false);
    for (int i = 0; i < node->GetCountChild(); ++i) node->GetChildNode(i)->SetVisibleCheckBtn(false);
  }
  if (m_btnDeleteCancel) m_btnDeleteCancel->SetVisible(false);
  if (m_btnDeleteAll) {
    m_btnDeleteAll->ApplyAttributeList(kNormalModeAttrs);
    m_btnDeleteAll->SetAttribute("disabledimage", kDeleteAllOffImage);
    m_btnDeleteAll->SetEnabled(true);
  }
  m_bNormalMode = true;
  // Nothing left to delete keeps the button off.
  if (DownloadRegistry::Get().CountRecords(m_traits.kind) == 0) ShowTreeOrPlaceholder();
}

// Checking a box always enables the delete button. Unchecking scans every box and disables the
// button only when none is still checked.
void DownloadDlgBase::UpdateDeleteButton(bool checked) {
  if (!m_btnDeleteAll) return;
  if (checked) {
    m_btnDeleteAll->SetEnabled(true);
    return;
  }
  bool any = false;
  for (dui::CTreeNodeUI* node : ClassNodes()) {
    if (node->IsCheck()) any = true;
    for (int i = 0; i < node->GetCountChild(); ++i)
      if (node->GetChildNode(i)->IsCheck()) any = true;
  }
  if (!any) m_btnDeleteAll->SetEnabled(false);
}

// Matches the check box by pointer, class nodes first and then their items.
dui::CTreeNodeUI* DownloadDlgBase::NodeOfCheckBox(dui::CControlUI* box) const {
  for (dui::CTreeNodeUI* node : ClassNodes()) {
    if (node->GetCheckBox() == box) return node;
    for (int i = 0; i < node->GetCountChild(); ++i)
      if (node->GetChildNode(i)->GetCheckBox() == box) return node->GetChildNode(i);
  }
  return nullptr;
}

// ---- Messages --------------------------------------------------------------------------------

void DownloadDlgBase::Notify(dui::TNotifyUI& msg) {
  if (msg.sType == dui::kNotifyClick && msg.pSender) {
    const std::string& name = msg.pSender->GetName();
    // Clicks are dispatched by control name. Row buttons share names across rows, so the sender is
    // compared with each row's control of that name.
    if (name == "btnPauseAllVideo") {
      PauseOrStartAll();
    } else if (name == "btnDeleteAllVideo") {
      // The same button toggles. In normal mode it enters selection mode; in selection mode it
      // deletes the checked rows and leaves.
      if (m_bNormalMode) {
        EnterSelectionMode();
      } else {
        DeleteCheckedItems();
        LeaveSelectionMode();
      }
    } else if (name == "btnDeleteCancel") {
      for (dui::CTreeNodeUI* node : ClassNodes()) {
        // A checked class node is unchecked as a whole. Otherwise its checked items are unchecked
        // one by one.
        if (node->IsCheck()) {
          node->SetCheck(false);
        } else {
          for (int i = 0; i < node->GetCountChild(); ++i)
            if (node->GetChildNode(i)->IsCheck()) node->GetChildNode(i)->SetCheck(false);
        }
      }
      LeaveSelectionMode();
    } else if (name == "btnVDownloadStatus" || name == "btnVideoDelete") {
      for (dui::CTreeNodeUI* item : AllItems()) {
        if (m_pm.FindSubControlByName(item, name) != msg.pSender) continue;
        if (name == "btnVDownloadStatus") OnStatusButton(item);
        else DeleteItem(item);
        break;
      }
    }
  } else if (msg.sType == dui::kNotifyItemClick) {
    // Clicking a row toggles its check only while its box is visible, which is in selection mode.
    auto* node = dynamic_cast<dui::CTreeNodeUI*>(msg.pSender);
    if (node && node->GetCheckBox() && node->GetCheckBox()->IsVisible()) {
      const bool check = !node->IsCheck();
      node->SetCheck(check);
      UpdateDeleteButton(check);
    }
  } else if (msg.sType == dui::kNotifySelectChanged) {
    if (dui::CTreeNodeUI* node = NodeOfCheckBox(msg.pSender)) {
      const bool check = node->GetCheckBox()->GetCheck();
      node->SetCheck(check);  // a class node carries its items along
      UpdateDeleteButton(check);
    }
  }
  // The base class sees every notification, including the handled ones.
  WindowImplBase::Notify(msg);
}

win::LRESULT DownloadDlgBase::HandleMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam) {
  // Once the cursor is outside the window rectangle (right and bottom edges excluded), the window
  // hides and the timer stops. While the cursor is inside, the timer keeps firing.
  if (uMsg == win::WM_TIMER && wParam == TIMER_DOWNLOAD_MOUSE_LEAVE) {
    win::POINT pt;
    win::RECT rc;
    if (win::GetCursorPos(&pt) && win::GetWindowRect(m_hWnd, &rc) &&
        (pt.x < rc.left || pt.x >= rc.right || pt.y < rc.top || pt.y >= rc.bottom)) {
      win::ShowWindow(m_hWnd, win::SW_HIDE);
      win::KillTimer(m_hWnd, TIMER_DOWNLOAD_MOUSE_LEAVE);
      m_bMouseTimer = false;
    }
    return 0;
  }
  if (uMsg == win::WM_TIMER && wParam == TIMER_DOWNLOAD_ALL_DONE) {
    OnTimerAllDone();
    return 0;
  }
  return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

// Returns at the first row without the finished picture, leaving the timer running. With every row
// finished, or no row at all, pause-all is disabled and the timer stops.
void DownloadDlgBase::OnTimerAllDone() {
  for (dui::CTreeNodeUI* item : AllItems()) {
    ItemControls c = ControlsOf(item);
    if (!c.button || !IsFinishedImage(c.button->GetNormalImage())) return;
  }
  if (m_btnPauseAll) m_btnPauseAll->SetEnabled(false);
  win::KillTimer(m_hWnd, TIMER_DOWNLOAD_ALL_DONE);
}

win::LRESULT DownloadDlgBase::HandleCustomMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam,
                                                  bool& handled) {
  // Other messages go to the base class untouched.
  if (uMsg != WM_DOWNLOAD_PROGRESS && uMsg != WM_DOWNLOAD_RESULT)
    return WindowImplBase::HandleCustomMessage(uMsg, wParam, lParam, handled);
  handled = true;
  // The record comes from the current message's payload, not from lParam. Without one, the message
  // is still marked handled and ignored.
  win::Message* current = GetCurrentMessage();
  DownloadRecord* record = current ? win::PayloadAs<DownloadRecord>(current->payload) : nullptr;
  if (!record) return 0;
  if (uMsg == WM_DOWNLOAD_PROGRESS) {
    // Progress for another kind, or for a record not in DS_DOWNLOADING, is dropped.
    if (record->state != DS_DOWNLOADING || record->kind != m_traits.kind) return 0;
    // The percent is clamped to at most 100 before it reaches the bar and the main window.
    const int percent = static_cast<int>(std::clamp<win::WPARAM>(wParam, 0, 100));
    if (dui::CTreeNodeUI* item = FindItemNode(record->classId, record->itemId)) ShowProgress(item, *record, percent);
    PostPercent(*record, percent);
    return 0;
  }
  OnDownloadResult(static_cast<int>(wParam), *record);
  return 0;
}

void DownloadDlgBase::OnDownloadResult(int result, DownloadRecord& record) {
  // Codes 0, 1 and 3 match those DownloadFile posts. Code 4 goes to OnPrepared, and any other code
  // is ignored.
  switch (result) {
    case 0:
      OnCompleted(record);
      break;
    case 1:
      OnFailed(record);
      break;
    case 3: {
      LogRaw("下载打断");
      // A paused record gets the paused look only while the registry still holds it. A cancelled
      // one only resets the main window's text.
      if (record.state == DS_PAUSED) {
        DownloadRecord registered;
        if (DownloadRegistry::Get().FindRecord(record.classId, record.itemId, registered, m_traits.kind)) {
          if (dui::CTreeNodeUI* item = FindItemNode(record.classId, record.itemId)) ApplyLook(item, Look::Paused);
        }
        PostStatusText(record, "已暂停");
      } else if (record.state == DS_CANCELLED) {
        PostStatusText(record, "下载");
      }
      break;
    }
    case 4:
      OnPrepared(record);
      break;
    default:
      break;
  }
}

win::LRESULT DownloadDlgBase::OnMouseMove(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) {
  // Every mouse move re-arms the leave timer with the traits' period, so the window hides only
  // after the cursor has left it.
  win::SetTimer(m_hWnd, TIMER_DOWNLOAD_MOUSE_LEAVE, m_traits.mouseLeavePeriodMs);
  m_bMouseTimer = true;
  return WindowImplBase::OnMouseMove(uMsg, wParam, lParam, handled);
}

win::LRESULT DownloadDlgBase::OnKillFocus(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) {
  // Losing focus hides the window; it is not closed.
  win::ShowWindow(m_hWnd, win::SW_HIDE);
  return WindowImplBase::OnKillFocus(uMsg, wParam, lParam, handled);
}

win::LRESULT DownloadDlgBase::OnClose(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) {
  // When the traits ask for it, closing deletes the checked rows first.
  if (m_traits.deleteCheckedOnClose) DeleteCheckedItems();
  return WindowImplBase::OnClose(uMsg, wParam, lParam, handled);
}
