// The display-bound shell helpers: bringing a window to the front, and the picture
// and folder pickers driven as a user would (the dialog found, filled and accepted).
#include <glib/gstdio.h>
#include <unistd.h>

#include <climits>
#include <memory>

#include "gui_fixture.h"
#include "shell/pickers.h"
#include "shell/window_front.h"
#include "support/temp_dir.h"

namespace {

using namespace wintest;
using namespace win;

// Focus is first given to another window, so that BringWindowToFront has to take it back.
TEST_F(GuiTest, BringWindowToFrontRestoresShowsAndFocuses) {
  Recorder& r = Rec();
  HWND h = Create(r, 100, 100, 200, 150, WS_OVERLAPPEDWINDOW, "mainDlgClass", "front");
  ASSERT_TRUE(ShowAndWait(h));
  Recorder& other = Rec();
  HWND o = Create(other, 120, 120, 200, 150);
  ASSERT_TRUE(ShowAndWait(o));
  SetForegroundWindow(o);
  ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == o; }));

  ShowWindow(h, SW_MINIMIZE);
  // A minimised window is unmapped on the X server.
  ASSERT_TRUE(WaitFor([&] { return !XGeometryOf(h).mapped; }));
  BringWindowToFront(h);
  EXPECT_FALSE(IsIconic(h));
  EXPECT_TRUE(IsWindowVisible(h));
  // The window comes back with its geometry from before the minimise.
  EXPECT_TRUE(WaitFor([&] { return XGeometryIs(h, 100, 100, 200, 150); }));
  EXPECT_TRUE(WaitFor([&] { return GetForegroundWindow() == h && GetFocus() == h; }));

  ShowWindow(h, SW_HIDE);
  BringWindowToFront(h);
  EXPECT_TRUE(IsWindowVisible(h));
  EXPECT_TRUE(WaitFor([&] { return XGeometryOf(h).mapped; }));

  DestroyWindow(h);
  // After destruction, neither the dead handle nor nullptr may crash or act.
  BringWindowToFront(h);  // a dead handle is left alone
  BringWindowToFront(nullptr);
}

TEST_F(GuiTest, SecondStartBringsTheMinimisedMainWindowBack) {
  constexpr UINT kActivate = WM_USER + 33;
  Recorder& r = Rec();
  // Handling kActivate as the main window does on a second start: it brings its own window to the
  // front.
  r.on = [&](Message& m, LRESULT&) {
    if (m.message != kActivate) return false;
    BringWindowToFront(m.hwnd);
    return true;
  };
  HWND main = Create(r, 50, 60, 300, 200, WS_OVERLAPPEDWINDOW, "mainDlgClass", "岚禾网校");
  ASSERT_TRUE(ShowAndWait(main));
  ShowWindow(main, SW_MINIMIZE);
  ASSERT_TRUE(WaitFor([&] { return !XGeometryOf(main).mapped; }));

  // Another process posts the message through the window's socket, as in the remote tests.
  EXPECT_EQ(RunAndPump({QALM_POST_HELPER, "mainDlgClass", "岚禾网校", std::to_string(kActivate), "0"}), 0);
  EXPECT_TRUE(WaitFor([&] { return r.Count(kActivate) == 1; }));
  EXPECT_FALSE(IsIconic(main));
  EXPECT_TRUE(WaitFor([&] { return XGeometryIs(main, 50, 60, 300, 200); }));
  EXPECT_TRUE(WaitFor([&] { return GetForegroundWindow() == main; }));
}

// The picture test's expected lists show that c.jpeg, notes.txt and the bare "jpg" pass no filter,
// while extensions match in any case.
constexpr const char* kSampleNames[] = {"a.jpg", "PHOTO.JPG", "b.Png", "B.PNG", "x.ICO", "c.jpeg", "notes.txt", "jpg"};

// Finds the open file chooser, lets `act` work on it until it returns true.
class DialogDriver {
 public:
  // Polls every 50 ms from the main loop. The timer fires while ChoosePicture or ChooseFolder is
  // still blocked on the dialog, which is what lets the test answer it.
  explicit DialogDriver(std::function<bool(GtkFileChooserDialog*)> act) : act_(std::move(act)) {
    source_ = g_timeout_add(50, &DialogDriver::Tick, this);
  }
  // Removes a timer that never finished, so Tick never runs with this object gone.
  ~DialogDriver() {
    if (source_) g_source_remove(source_);
  }
  // Fields up to transientFor are recorded once, on the first tick that finds a dialog.
  std::string title;
  std::vector<std::string> filters;
  // Per filter, which of kSampleNames it lets through.
  std::vector<std::vector<std::string>> accepted;
  std::string currentFilter;
  std::string folder;
  bool modal = false;
  GtkWindow* transientFor = nullptr;

 private:
  static gboolean Tick(gpointer self) {
    auto* d = static_cast<DialogDriver*>(self);
    // Of several visible file choosers, the last one in the toplevel list is driven.
    GList* tops = gtk_window_list_toplevels();
    GtkFileChooserDialog* dialog = nullptr;
    for (GList* l = tops; l; l = l->next) {
      if (GTK_IS_FILE_CHOOSER_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
        dialog = GTK_FILE_CHOOSER_DIALOG(l->data);
    }
    g_list_free(tops);
    if (!dialog) return G_SOURCE_CONTINUE;
    // An empty title means that nothing has been recorded yet; "(none)" keeps it non-empty, so
    // recording happens only once.
    if (d->title.empty()) {
      const char* t = gtk_window_get_title(GTK_WINDOW(dialog));
      d->title = t ? t : "(none)";
      GSList* fs = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(dialog));
      for (GSList* f = fs; f; f = f->next) {
        GtkFileFilter* filter = GTK_FILE_FILTER(f->data);
        d->filters.push_back(gtk_file_filter_get_name(filter));
        std::vector<std::string> names;
        for (const char* name : kSampleNames) {
          // Each sample is tested with a hand-built filter info under a made-up /pictures/ folder,
          // so no file has to exist. The filter gets both the filename and the display name; path
          // must live until the filter call because info.filename points into it.
          GtkFileFilterInfo info{};
          info.contains = static_cast<GtkFileFilterFlags>(GTK_FILE_FILTER_DISPLAY_NAME | GTK_FILE_FILTER_FILENAME);
          const std::string path = "/pictures/" + std::string(name);
          info.filename = path.c_str();
          info.display_name = name;
          if (gtk_file_filter_filter(filter, &info)) names.push_back(name);
        }
        d->accepted.push_back(names);
      }
      g_slist_free(fs);
      // The chooser may have no filter set, in which case currentFilter stays empty.
      if (GtkFileFilter* cur = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(dialog)))
        d->currentFilter = gtk_file_filter_get_name(cur);
      d->modal = gtk_window_get_modal(GTK_WINDOW(dialog));
      d->transientFor = gtk_window_get_transient_for(GTK_WINDOW(dialog));
    }
    // The chooser settles on its folder asynchronously.
    if (d->folder.empty()) {
      if (gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog))) {
        d->folder = folder;
        g_free(folder);
      }
      // Waits at most 40 ticks (about 2 s) for the folder; after that act runs anyway, and the
      // folder assertion reports the failure instead of the test hanging.
      if (d->folder.empty() && ++d->waits_ < 40) return G_SOURCE_CONTINUE;
    }
    // When act returns false, it is called again on the next tick.
    if (!d->act_(dialog)) return G_SOURCE_CONTINUE;
    // Cleared so that the destructor does not remove a source that is already gone.
    d->source_ = 0;
    return G_SOURCE_REMOVE;
  }

  std::function<bool(GtkFileChooserDialog*)> act_;
  guint source_ = 0;
  int waits_ = 0;
};

// Picks `path` once the chooser has it selected, then accepts.
std::function<bool(GtkFileChooserDialog*)> Choose(const std::string& path) {
  // std::function copies the lambda, so the flag is shared through a pointer to keep one state
  // across the copies.
  auto asked = std::make_shared<bool>(false);
  return [path, asked](GtkFileChooserDialog* dialog) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    if (!*asked) {
      // The first call only asks for the selection and returns false; later ticks accept once the
      // chooser reports path as selected.
      gtk_file_chooser_set_filename(chooser, path.c_str());
      *asked = true;
      return false;
    }
    gchar* now = gtk_file_chooser_get_filename(chooser);
    const bool ready = now && path == now;
    g_free(now);
    if (ready) gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    return ready;
  };
}

// Answers the dialog on the first tick that finds it, so the picker returns as if cancelled.
bool Cancel(GtkFileChooserDialog* dialog) {
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  return true;
}

class PickerTest : public GuiTest {
 protected:
  void SetUp() override {
    tmp_ = std::make_unique<TempDir>();
    dir_ = tmp_->path();
    ASSERT_FALSE(dir_.empty());
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // ChooseFolder changes the working directory, so the directory from the start is kept for
    // TearDown.
    cwd_ = cwd;
  }
  void TearDown() override {
    // Restored before the temporary folder is deleted, so that the process does not stay inside a
    // removed directory.
    ASSERT_EQ(chdir(cwd_.c_str()), 0);
    tmp_.reset();
    GuiTest::TearDown();
  }
  std::unique_ptr<TempDir> tmp_;
  std::string dir_;
  std::string cwd_;
};

TEST_F(PickerTest, ChoosePictureOffersThePictureFiltersFromTheStartFolder) {
  const std::string file = dir_ + "/face.png";
  ASSERT_TRUE(g_file_set_contents(file.c_str(), "png", 3, nullptr));
  Recorder& r = Rec();
  HWND owner = Create(r, 10, 10, 100, 100);
  ASSERT_TRUE(ShowAndWait(owner));

  DialogDriver driver(Choose(file));
  EXPECT_EQ(ChoosePicture(owner, dir_), file);
  // Filter names and their order as shown to the user.
  EXPECT_EQ(driver.filters, (std::vector<std::string>{"Jpg Files(*jpg)", "Png Files(*.png)", "Ico Files(*ico)"}));
  // The first filter is the one preselected.
  EXPECT_EQ(driver.currentFilter, "Jpg Files(*jpg)");
  // Extensions in any case: cameras name their pictures "PHOTO.JPG".
  EXPECT_EQ(driver.accepted, (std::vector<std::vector<std::string>>{
                                 {"a.jpg", "PHOTO.JPG"}, {"b.Png", "B.PNG"}, {"x.ICO"}}));
  EXPECT_EQ(driver.folder, dir_);
  EXPECT_TRUE(driver.modal);
  // The dialog is modal and tied to the owner's native window.
  EXPECT_EQ(driver.transientFor, GTK_WINDOW(GetNativeWindow(owner)));

  DialogDriver cancel(&Cancel);
  // A cancelled picker yields an empty string.
  EXPECT_EQ(ChoosePicture(owner, dir_), "");
}

TEST_F(PickerTest, ChooseFolderReturnsTheFolderAndMakesItCurrent) {
  const std::string down = dir_ + "/down";
  ASSERT_EQ(g_mkdir(down.c_str(), 0700), 0);
  DialogDriver cancel(&Cancel);
  // Without a start folder, and cancelled.
  EXPECT_EQ(ChooseFolder(nullptr), "");
  char cwd[PATH_MAX];
  EXPECT_EQ(std::string(getcwd(cwd, sizeof cwd)), cwd_);  // cancelled: unchanged

  DialogDriver driver(Choose(down));
  EXPECT_EQ(ChooseFolder(nullptr, dir_), down);
  EXPECT_EQ(driver.title, "选择下载目录");
  // It opens where the caller's folder is, where a folder can be chosen at once.
  EXPECT_EQ(driver.folder, dir_);
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(std::string(cwd), down);  // relative paths (a crash dump) now land there
}

}  // namespace
