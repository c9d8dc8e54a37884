/*
 * Builds the course tree's rows from a CourseTree in three passes: exams with their packages and
 * those packages' classes, then single packages, then loose classes at the root. MakeNode makes
 * one row from a skin template and styles it, and Place attaches it, stores its user data, counts
 * it and selects it on an id match. Build resets the match state and count that Place fills, so
 * each call starts fresh. Only class and single-package rows carry an id and can be selected.
 */
#include "windows/course_tree_builder.h"

#include "dui/label.h"
#include "shell/log.h"

namespace {
constexpr const char* kTitleColor = "#FF4D4D4D";
}

// Builds one row from templ with the tree window's manager and callback, titles its "lbTitle"
// label and applies look. It returns null, with a log entry, when templ does not produce a tree
// node; built then still owns and frees the control.
std::unique_ptr<dui::CTreeNodeUI> CourseTreeBuilder::MakeNode(const char* templ, const std::string& name,
                                                               const NodeLook& look) {
  dui::CDialogBuilder builder;
  std::unique_ptr<dui::CControlUI> built = builder.Create(templ, callback_, manager_);
  std::unique_ptr<dui::CTreeNodeUI> node(dynamic_cast<dui::CTreeNodeUI*>(built.get()));
  if (!node) {
    LogError(std::string("BuildCourseTree: ") + templ + " does not make a tree node");
    return nullptr;
  }
  // Ownership has passed to node, so built gives it up here; otherwise both pointers would delete
  // the same control.
  built.release();
  // The template is shared with the download windows; the course tree's own look is set here.
  node->ApplyAttributeList("indentwidth=\"14\"");
  node->SetFixedHeight(look.height);
  // A zero insetLeft keeps the template's left inset; classLook moves it to -7 and rootLeafLook to
  // 8.
  if (look.insetLeft != 0) {
    dui::RECT inset = node->GetInset();
    inset.left = look.insetLeft;
    node->SetInset(inset);
  }
  if (auto* title = dynamic_cast<dui::CLabelUI*>(node->FindSubControl("lbTitle"))) {
    title->SetText(name);
    title->SetToolTip(name);
    // Title height and font arrive as attribute text from the NodeLook, e.g. classLook gives
    // height "44" and font "0".
    title->ApplyAttributeList(std::string("textpadding=\"4,0,12,0\" valign=\"center\" textcolor=\"") + kTitleColor + "\" endellipsis=\"true\" height=\"" +
                              look.titleHeight + "\" font=\"" + look.font + "\"");
  } else {
    LogError(std::string("BuildCourseTree: lbTitle not found in ") + templ);
  }
  return node;
}

dui::CTreeNodeUI* CourseTreeBuilder::Place(std::unique_ptr<dui::CTreeNodeUI> node, dui::CTreeNodeUI* parent,
                                           const std::string& userData) {
  // A row MakeNode failed to build is skipped: null goes back and nothing is counted.
  if (!node) return nullptr;
  dui::CTreeNodeUI* placed = node.get();
  placed->SetUserData(userData);
  // Without a parent the row goes to the tree root; a refused add returns null and is not counted
  // in made_.
  bool ok = parent ? parent->AddChildNode(std::move(node)) : tree_->Add(std::move(node));
  if (!ok) return nullptr;
  ++made_;
  // Every match is selected in turn, so with the same class twice the last one stays.
  if (!userData.empty() && userData == lastClassId_) {
    matched_ = true;
    placed->Select(true);
  }
  return placed;
}

int CourseTreeBuilder::Build(const CourseTree& courses, const std::string& lastClassId) {
  if (!tree_) return 0;
  lastClassId_ = lastClassId;
  matched_ = false;
  made_ = 0;
  const NodeLook examLook{60, "60", "6", 0};
  const NodeLook packageLook{44, "44", "5", 0};
  const NodeLook classLook{44, "44", "0", -7};
  const NodeLook rootLeafLook{60, "60", "6", 8};

  dui::CTreeNodeUI* firstPackageClass = nullptr;
  for (const auto& [examId, packages] : courses.gpPackage) {
    auto name = courses.exams.find(examId);
    // An exam without packages uses the leaf template and one with packages the branch template;
    // an exam id with no name gives an empty title.
    auto exam = MakeNode(packages.empty() ? kLeafTemplate : kBranchTemplate,
                         name == courses.exams.end() ? std::string() : name->second, examLook);
    if (exam && exam->GetFolderButton()) exam->GetFolderButton()->SetName("treeFolder");
    dui::CTreeNodeUI* examNode = Place(std::move(exam), nullptr, "");
    // When the exam row cannot be placed, its packages are skipped too, since they would have no
    // parent.
    if (!examNode) continue;
    for (const PackageInfo& package : packages) {
      auto pkg = MakeNode(package.subjects.empty() ? kLeafTemplate : kBranchTemplate, package.name, packageLook);
      if (pkg && pkg->GetFolderButton()) pkg->GetFolderButton()->SetName("treeFolder");
      dui::CTreeNodeUI* packageNode = Place(std::move(pkg), examNode, "");
      if (!packageNode) continue;
      for (const SubjectInfo& subject : package.subjects) {
        for (const ClassInfo& cls : subject.classes) {
          dui::CTreeNodeUI* node = Place(MakeNode(kLeafTemplate, cls.name, classLook), packageNode, cls.id);
          // Keeps the first class actually placed: a null from a failed Place leaves it unset for
          // the next one.
          if (!firstPackageClass) firstPackageClass = node;
        }
      }
    }
  }
  dui::CTreeNodeUI* firstSingle = nullptr;
  for (const SinglePackageInfo& single : courses.singlePackage) {
    dui::CTreeNodeUI* node = Place(MakeNode(kLeafTemplate, single.name, rootLeafLook), nullptr, single.id);
    if (!firstSingle) firstSingle = node;
  }
  dui::CTreeNodeUI* firstClass = nullptr;
  for (const ClassInfo& cls : courses.classes) {
    dui::CTreeNodeUI* node = Place(MakeNode(kLeafTemplate, cls.name, rootLeafLook), nullptr, cls.id);
    if (!firstClass) firstClass = node;
  }
  if (!matched_) {
    // Without a match the fallback order is the first package class, then the first single
    // package, then the first loose class; with none of them nothing is selected.
    dui::CTreeNodeUI* first = firstPackageClass ? firstPackageClass : firstSingle ? firstSingle : firstClass;
    if (first) first->Select(true);
  }
  return made_;
}
