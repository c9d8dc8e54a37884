// Building the handout lists and their rows from the skin fragments.
#include "windows/handout_lists.h"

#include "api/course_tree.h"
#include "download/download_registry.h"
#include "shell/log.h"
#include "windows/download_naming.h"

namespace {

// The separator under the header spans the list area: the main window less the tree
// and the margins.
constexpr int kHeaderLineMargin = 384;

}  // namespace

HandoutLists::HandoutLists(dui::CPaintManagerUI& pm, dui::CContainerUI* container,
                           dui::IDialogBuilderCallback* callback)
    : m_pm(pm), m_container(container), m_callback(callback) {}

// Group packages are searched first and the first match returns at once; only then the loose
// classes, where the last match wins because the loop keeps overwriting last. The handouts are
// returned as a copy.
std::vector<HandoutInfo> HandoutLists::HandoutsOf(const std::string& classId) {
  const CourseTree& tree = CourseTree::Get();
  for (const auto& [exam, packages] : tree.gpPackage)
    for (const PackageInfo& package : packages)
      for (const SubjectInfo& subject : package.subjects)
        for (const ClassInfo& cls : subject.classes)
          if (cls.id == classId) return cls.handouts;
  const ClassInfo* last = nullptr;
  for (const ClassInfo& cls : tree.classes)
    if (cls.id == classId) last = &cls;
  return last ? last->handouts : std::vector<HandoutInfo>{};
}

// Points into m_cache; std::map insertions do not move existing entries, so the pointer stays
// valid while the entry exists.
const std::vector<HandoutInfo>* HandoutLists::Cached(const std::string& classId) const {
  auto it = m_cache.find(classId);
  return it == m_cache.end() ? nullptr : &it->second;
}

void HandoutLists::LoadHandouts(const std::string& classId, bool tabShown) {
  // Filled once per class id; later calls reuse the cached copy even if the course tree has
  // changed since.
  if (!m_cache.count(classId)) m_cache[classId] = HandoutsOf(classId);
  // A list is built only when none tagged with this class id exists, so repeated calls never
  // duplicate rows.
  if (!FindHandoutList(classId)) {
    dui::CListUI* list = CreateHandoutList(classId);
    if (list) {
      const std::vector<HandoutInfo>& handouts = m_cache[classId];
      if (handouts.empty()) {
        dui::CDialogBuilder builder;
        // When the placeholder fragment fails to build, the list is left with no children at all.
        if (auto empty = builder.Create("handout_empty.xml", m_callback, &m_pm)) {
          list->GetList()->Add(std::move(empty));
          list->GetList()->Add(std::make_unique<dui::CControlUI>());
        }
      } else {
        // The index given to each row is its position in the cached vector, so
        // (*Cached(classId))[index] finds the handout again.
        for (size_t i = 0; i < handouts.size(); ++i) AddHandoutRow(list, static_cast<int>(i), handouts[i]);
      }
    }
  }
  // Runs whether or not the list was just built, hiding every other class's list.
  if (tabShown) ShowOnly(classId);
}

dui::CListUI* HandoutLists::FindHandoutList(const std::string& classId) const {
  if (!m_container) return nullptr;
  for (int i = 0; i < m_container->GetCount(); ++i) {
    // Children that are not lists are skipped; the class id in the user data is the key.
    auto* list = dynamic_cast<dui::CListUI*>(m_container->GetItemAt(i));
    if (list && list->GetUserData() == classId) return list;
  }
  return nullptr;
}

dui::CListUI* HandoutLists::CreateHandoutList(const std::string& classId) {
  if (!m_container) return nullptr;
  dui::CDialogBuilder builder;
  auto root = builder.Create("handout_list.xml", m_callback, &m_pm);
  auto* list = dynamic_cast<dui::CListUI*>(root.get());
  // root still owns the built control here, so a non-list result is destroyed on return.
  if (!list) {
    LogError("CreateHandoutList handout_list.xml did not build a list");
    return nullptr;
  }
  // The class id set here is the key FindHandoutList and ShowOnly match; the list stays hidden
  // until ShowOnly.
  list->SetUserData(classId);
  list->SetVisible(false);
  if (auto* line = list->FindControlByName("handoutHeaderLine")) {
    // A client width of 1184 gives a minimum of 800; a window narrower than the margin gives 0.
    int width = m_pm.GetClientRect().right - m_pm.GetClientRect().left - kHeaderLineMargin;
    line->SetMinWidth(width > 0 ? width : 0);
  }
  // Ownership passes from root to the container: the same object is released and rewrapped, so
  // list stays valid.
  root.release();
  m_container->Add(std::unique_ptr<dui::CControlUI>(list));
  return list;
}

void HandoutLists::AddHandoutRow(dui::CListUI* list, int index, const HandoutInfo& handout) {
  dui::CDialogBuilder builder;
  auto root = builder.Create("handout_row.xml", m_callback, &m_pm);
  auto* row = dynamic_cast<dui::CListContainerElementUI*>(root.get());
  // Items 1 and 2 are used by position as the title and size labels, so a row with fewer than five
  // children is rejected and nothing is added.
  if (!row || row->GetCount() < 5) {
    LogError("AddHandoutRow handout_row.xml did not build a row");
    return;
  }
  // The row carries the handout id; its option and both buttons carry the row index as text.
  row->SetUserData(handout.id);
  const std::string indexText = std::to_string(index);
  if (auto* opt = row->FindSubControl("optSelectDoc")) opt->SetUserData(indexText);
  dui::CControlUI* title = row->GetItemAt(1);
  title->SetText(handout.name);
  title->SetToolTip(handout.name);
  row->GetItemAt(2)->SetText(std::to_string(HandoutMegabytes(handout.file_size)) + "MB");
  dui::CControlUI* down = row->FindSubControl("btnDocDown");
  dui::CControlUI* look = row->FindSubControl("btnDocLook");
  if (down) down->SetUserData(indexText);
  if (look) look->SetUserData(indexText);
  // The list's user data is the class id set in CreateHandoutList, which the registry lookup
  // needs.
  SetHandoutRowState(down, look, list->GetUserData(), handout);
  root.release();
  list->Add(std::unique_ptr<dui::CControlUI>(row));
}

void HandoutLists::SetLookButtonState(dui::CControlUI* look, bool downloaded) {
  if (!look) return;
  // A view button is enabled only for a downloaded handout; null is ignored.
  look->SetEnabled(downloaded);
  look->SetToolTip(downloaded ? "查看" : "请先下载");
  look->ApplyAttributeList(downloaded ? "normalimage=\"icon_file_downloaded.png\""
                                      : "normalimage=\"icon_file_not_downloaded.png\"");
}

void HandoutLists::SetHandoutRowState(dui::CControlUI* down, dui::CControlUI* look, const std::string& classId,
                                      const HandoutInfo& handout) {
  DownloadRecord record;
  bool found = DownloadRegistry::Get().FindRecord(classId, handout.id, record, DT_DOCUMENT);
  // Complete means a record exists and its downloaded bytes reached totalSize; a found record with
  // totalSize 0 therefore counts as complete.
  bool complete = found && record.downloaded >= record.totalSize;
  if (down) {
    if (complete) {
      down->SetText("已下载");
      down->SetEnabled(false);
    } else {
      // Started means a record with some bytes but not complete; it gets different text and
      // colour, and the download button stays enabled either way.
      bool started = found && record.downloaded != 0;
      down->SetText(started ? "等待下载" : "下载");
      down->SetTextColor(started ? 0xFFFF854D : 0xFF4D4D4D);
      down->SetEnabled(true);
    }
  }
  SetLookButtonState(look, complete);
}

void HandoutLists::ShowOnly(const std::string& classId) {
  if (!m_container) return;
  for (int i = 0; i < m_container->GetCount(); ++i) {
    dui::CControlUI* child = m_container->GetItemAt(i);
    // Every child's visibility is set: only a list whose user data equals classId stays visible,
    // and non-list children are hidden too.
    child->SetVisible(child->GetUserData() == classId && dynamic_cast<dui::CListUI*>(child));
  }
}
