// A list of 1,000 lesson-shaped rows (seven cells: a selection option, four labels, a
// download button and a play button) built from a row fragment, laid out and painted,
// beside a GtkListBox of the same rows in the same run; then 100 scroll steps each.
// Prints both times and the ratio (ours / GtkListBox; below 1 means faster). Then the
// main window's case: a class of 300 lessons shown by its lesson list (the rows the
// main window builds, with its header and overlays) beside a GtkListBox of 300 rows.
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dui/dialog_builder.h"
#include "dui/list.h"
#include "dui/paint_manager.h"
#include "dui/skin_parser.h"
#include "win/window.h"
#ifdef QALM_BENCH_MAIN_WINDOW
#include "windows/lesson_lists.h"
#endif

namespace {

constexpr int kRows = 1000;
constexpr int kWidth = 900, kHeight = 600;
constexpr int kScrollSteps = 100;
constexpr int kRounds = 5;

// Incremented by every CountingRow paint and zeroed before the scroll loop, so it ends up counting
// only scrolled frames.
int gPaintedRows = 0;

// A lesson row that counts its paints, to show that scrolling paints only what shows.
class CountingRow : public dui::CListContainerElementUI {
 public:
  // Counts each paint call, then paints exactly as the base row does.
  void DoPaint(cairo_t* cr, const dui::RECT& rcPaint) override {
    ++gPaintedRows;
    CListContainerElementUI::DoPaint(cr, rcPaint);
  }
};
// Registers the "BenchRow" tag at static initialisation so the builder can create CountingRow from
// the fragment; main names the flag so it counts as used.
const bool kRegistered = dui::RegisterControlClass("BenchRow", [] {
  return std::unique_ptr<dui::CControlUI>(std::make_unique<CountingRow>());
});

// Rows are 60 high, matching the list's scrollstepsize and the 60 px scroll steps, so each step
// moves exactly one row. The selection column is present but hidden, as in GtkRow.
constexpr const char* kRowFragment = R"(<BenchRow height="60" inset="7,0,0,0">
  <HorizontalLayout visible="false"><Control width="3"/>
    <VerticalLayout><Control height="18"/><Option name="optSelectVideo" width="24" height="24"/></VerticalLayout>
  </HorizontalLayout>
  <Label name="lbTitle" endellipsis="true" textcolor="#FF4D4D4D"/>
  <Label name="lbMark" textcolor="#FFFFAB84"/>
  <Label name="lessonDuration" align="center" textcolor="#FF4D4D4D"/>
  <Label name="learnProgress" align="center" textcolor="#FF4D4D4D"/>
  <Button name="btnVideoDown" align="center" textcolor="#FF4D4D4D" disabledtextcolor="#FFB3B3B3"/>
  <HorizontalLayout><Control width="50"/>
    <VerticalLayout><Control height="20"/><Button name="btnVideoPlay" width="20" height="20" bkcolor="#FFFF854D"/></VerticalLayout>
  </HorizontalLayout>
</BenchRow>)";

// The header's column widths (hidden 27, then 80, 160, 160, 138, 120) match the size requests in
// GtkRow, so both lists lay out the same columns.
constexpr const char* kListSkin = R"(<Window size="900,600">
  <Font id="0" name="WenQuanYi Micro Hei" size="13" default="true"/>
  <List name="list" vscrollbar="true" itemselectedbkcolor="#FFFFFCFA" itemhotbkcolor="#FFFFFCFA"
        itemshowrowline="true" itemlinecolor="#FFEBEBEB" scrollstepsize="60" bkcolor="#FFFFFFFF">
    <ListHeader height="48" inset="7,0,0,0">
      <ListHeaderItem width="27" visible="false"/><ListHeaderItem text="视频名称" align="left"/>
      <ListHeaderItem width="80"/><ListHeaderItem text="视频时长" width="160"/>
      <ListHeaderItem text="学习进度" width="160"/><ListHeaderItem text="离线视频" width="138"/>
      <ListHeaderItem text="播放" width="120"/>
    </ListHeader>
  </List>
</Window>)";

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Result {
  double build = 0;   // rows made and added
  double first = 0;   // first layout and paint
  double scroll = 0;  // all scroll steps
};

// Builds a fresh paint manager each call, so rounds share no state, and paints into an offscreen
// image surface rather than a window. Writes the average rows painted per scrolled frame to
// paintedPerFrame.
Result RunOurs(int* paintedPerFrame) {
  Result r;
  dui::CPaintManagerUI pm;
  dui::CDialogBuilder builder;
  pm.AttachDialog(builder.Create(kListSkin, nullptr, &pm));
  auto* list = dynamic_cast<dui::CListUI*>(pm.FindControl("list"));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  const dui::RECT all{0, 0, kWidth, kHeight};

  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kRows; ++i) {
    // A new builder parses the fragment for every row, so the build time includes parsing.
    dui::CDialogBuilder rowBuilder;
    auto row = rowBuilder.Create(kRowFragment, nullptr, &pm);
    // The fragment's root is a BenchRow, a list container element, so the cast finds its named
    // children.
    auto* container = dynamic_cast<dui::CContainerUI*>(row.get());
    container->FindSubControl("lbTitle")->SetText("第" + std::to_string(i + 1) + "讲 建设工程经济精讲");
    container->FindSubControl("lessonDuration")->SetText("00:45:30");
    container->FindSubControl("learnProgress")->SetText(std::to_string(i % 100) + "%");
    container->FindSubControl("btnVideoDown")->SetText("下载");
    // The list takes ownership of the row.
    list->Add(std::move(row));
  }
  auto t1 = std::chrono::steady_clock::now();
  // The first layout and paint of the whole view make up the "first frame" time.
  pm.UpdateLayout();
  pm.Paint(cr, all);
  auto t2 = std::chrono::steady_clock::now();
  gPaintedRows = 0;
  for (int s = 0; s < kScrollSteps; ++s) {
    dui::SIZE pos = list->GetList()->GetScrollPos();
    // Adds 60 px to the current position each step. 100 steps reach 6000 px, far short of the
    // 60000 px the 1000 rows span.
    list->GetList()->SetScrollPos(dui::SIZE{0, pos.cy + 60});
    pm.UpdateLayout();
    pm.Paint(cr, all);
  }
  auto t3 = std::chrono::steady_clock::now();
  *paintedPerFrame = gPaintedRows / kScrollSteps;
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  r.build = Ms(t1 - t0);
  r.first = Ms(t2 - t1);
  r.scroll = Ms(t3 - t2);
  return r;
}

// One GTK row with the same columns, widths and 60 px height as the fragment. Only the title label
// expands, taking the remaining width as the left-aligned header column does.
GtkWidget* GtkRow(int i) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_size_request(box, -1, 60);
  GtkWidget* check = gtk_check_button_new();
  // no_show_all keeps the later gtk_widget_show_all from revealing the check button.
  gtk_widget_set_no_show_all(check, TRUE);  // the selection column is hidden, as in ours
  gtk_box_pack_start(GTK_BOX(box), check, FALSE, FALSE, 0);
  std::string title = "第" + std::to_string(i + 1) + "讲 建设工程经济精讲";
  GtkWidget* name = gtk_label_new(title.c_str());
  gtk_label_set_ellipsize(GTK_LABEL(name), PANGO_ELLIPSIZE_END);
  gtk_label_set_xalign(GTK_LABEL(name), 0);
  gtk_box_pack_start(GTK_BOX(box), name, TRUE, TRUE, 0);
  GtkWidget* mark = gtk_label_new("");
  gtk_widget_set_size_request(mark, 80, -1);
  gtk_box_pack_start(GTK_BOX(box), mark, FALSE, FALSE, 0);
  GtkWidget* duration = gtk_label_new("00:45:30");
  gtk_widget_set_size_request(duration, 160, -1);
  gtk_box_pack_start(GTK_BOX(box), duration, FALSE, FALSE, 0);
  std::string pct = std::to_string(i % 100) + "%";
  GtkWidget* progress = gtk_label_new(pct.c_str());
  gtk_widget_set_size_request(progress, 160, -1);
  gtk_box_pack_start(GTK_BOX(box), progress, FALSE, FALSE, 0);
  GtkWidget* down = gtk_button_new_with_label("下载");
  gtk_widget_set_size_request(down, 138, -1);
  gtk_box_pack_start(GTK_BOX(box), down, FALSE, FALSE, 0);
  GtkWidget* play = gtk_button_new();
  gtk_widget_set_size_request(play, 120, -1);
  gtk_box_pack_start(GTK_BOX(box), play, FALSE, FALSE, 0);
  return box;
}

// Lays the window out at the view size and draws it, as a frame would.
void GtkFrame(GtkWidget* window, cairo_t* cr) {
  GtkRequisition min, nat;
  // GTK 3 expects a size request before allocation and warns otherwise; the result itself is
  // unused.
  gtk_widget_get_preferred_size(window, &min, &nat);
  GtkAllocation alloc{0, 0, kWidth, kHeight};
  // The allocation is forced to the view size, and the draw is done straight to cr without waiting
  // for the frame clock, mirroring pm.Paint in RunOurs.
  gtk_widget_size_allocate(window, &alloc);
  gtk_widget_draw(window, cr);
}

// The window is offscreen, so nothing reaches the screen. rows defaults to kRows; the class case
// passes kClassLessons.
Result RunGtk(int rows = kRows) {
  Result r;
  GtkWidget* window = gtk_offscreen_window_new();
  gtk_window_set_default_size(GTK_WINDOW(window), kWidth, kHeight);
  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_widget_set_size_request(scrolled, kWidth, kHeight);
  gtk_container_add(GTK_CONTAINER(window), scrolled);
  GtkWidget* listbox = gtk_list_box_new();
  gtk_container_add(GTK_CONTAINER(scrolled), listbox);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);

  auto t0 = std::chrono::steady_clock::now();
  // Position -1 appends, keeping rows in index order.
  for (int i = 0; i < rows; ++i) gtk_list_box_insert(GTK_LIST_BOX(listbox), GtkRow(i), -1);
  auto t1 = std::chrono::steady_clock::now();
  gtk_widget_show_all(window);
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  GtkFrame(window, cr);
  auto t2 = std::chrono::steady_clock::now();
  GtkAdjustment* adj = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scrolled));
  for (int s = 0; s < kScrollSteps; ++s) {
    // The adjustment clamps to its range, so the value can stop short; the check below reports it.
    gtk_adjustment_set_value(adj, gtk_adjustment_get_value(adj) + 60);
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    GtkFrame(window, cr);
  }
  auto t3 = std::chrono::steady_clock::now();
  double offset = gtk_adjustment_get_value(adj);
  // Only the full-size run expects all 100 steps of 60 px, 6000 px in total.
  if (rows == kRows && offset < 60.0 * kScrollSteps) std::fprintf(stderr, "list_bench: GtkListBox scrolled only %.0f px\n", offset);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  // Destroying the window also frees the scrolled window, the list box and all rows.
  gtk_widget_destroy(window);
  r.build = Ms(t1 - t0);
  r.first = Ms(t2 - t1);
  r.scroll = Ms(t3 - t2);
  return r;
}

#ifdef QALM_BENCH_MAIN_WINDOW
constexpr int kClassLessons = 300;

// The main window's lesson list of one class: made, filled with its rows, shown,
// laid out and painted; then scrolled like the list above.
Result RunLessonList() {
  Result r;
  // Set before any row is built so the rows' pictures resolve from the skin folder.
  dui::CPaintManagerUI::SetResourcePath(QALM_SKIN_DIR);  // the rows' pictures
  dui::CPaintManagerUI pm;
  dui::CDialogBuilder builder;
  // The skin supplies the option and the vlMainVideoList container that the LessonLists context
  // refers to, plus the fonts available to the rows.
  pm.AttachDialog(builder.Create(R"(<Window size="900,600">
    <Font id="0" name="WenQuanYi Micro Hei" size="12" default="true"/>
    <Font id="5" name="WenQuanYi Micro Hei" size="14" bold="true"/>
    <Font id="7" name="WenQuanYi Micro Hei" size="13"/>
    <Font id="8" name="WenQuanYi Micro Hei" size="12"/>
    <VerticalLayout><Option name="optVideoList" selected="true" height="1"/>
    <VerticalLayout name="vlMainVideoList"/></VerticalLayout></Window>)",
                                 nullptr, &pm));
  auto* lists = dynamic_cast<dui::CContainerUI*>(pm.FindControl("vlMainVideoList"));
  // The width callback always answers kWidth, 900, the surface width.
  LessonLists lessons(LessonLists::Context{nullptr, lists, dynamic_cast<dui::COptionUI*>(pm.FindControl("optVideoList")),
                                           nullptr, [] { return kWidth; }});
  // Example: lesson 10 gets id "1010", duration "610" and learned_duration "30".
  std::vector<LessonInfo> infos(kClassLessons);
  for (int i = 0; i < kClassLessons; ++i) {
    infos[i].id = std::to_string(1000 + i);
    infos[i].name = "第" + std::to_string(i + 1) + "讲 建设工程经济精讲";
    infos[i].duration = std::to_string(600 + i);
    infos[i].video = "vid" + std::to_string(i);
    infos[i].learned_duration = std::to_string(i * 3);
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  const dui::RECT all{0, 0, kWidth, kHeight};
  // The clock starts after infos is filled, so "build" covers only creating the list, adding its
  // rows and ShowOnly.
  auto t0 = std::chrono::steady_clock::now();
  dui::CListUI* list = lessons.CreateLessonList("bench");
  for (int i = 0; i < kClassLessons; ++i) lessons.AddLessonRow(list, i, infos[i]);
  lessons.ShowOnly(list);
  auto t1 = std::chrono::steady_clock::now();
  pm.UpdateLayout();
  pm.Paint(cr, all);
  auto t2 = std::chrono::steady_clock::now();
  for (int s = 0; s < kScrollSteps; ++s) {
    dui::SIZE pos = list->GetList()->GetScrollPos();
    // Keeps the horizontal position and moves down 60 px per step, as in RunOurs.
    list->GetList()->SetScrollPos(dui::SIZE{pos.cx, pos.cy + 60});
    pm.UpdateLayout();
    pm.Paint(cr, all);
  }
  auto t3 = std::chrono::steady_clock::now();
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  r.build = Ms(t1 - t0);
  r.first = Ms(t2 - t1);
  r.scroll = Ms(t3 - t2);
  return r;
}
#endif

// Build and first frame are kept together from the round with the lowest sum, so the printed load
// time is one real round. Scroll is the minimum on its own and may come from a different round.
Result Best(const std::function<Result()>& run) {
  // 1e18 guarantees the first round replaces every field.
  Result best{1e18, 1e18, 1e18};
  for (int i = 0; i < kRounds; ++i) {
    Result r = run();
    if (r.build + r.first < best.build + best.first) {
      best.build = r.build;
      best.first = r.first;
    }
    best.scroll = std::min(best.scroll, r.scroll);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  // The GUI must be initialised before any GTK or cairo-backed control is made.
  if (!win::InitGui(&argc, &argv)) {
    std::fprintf(stderr, "list_bench: no display\n");
    return 1;
  }
  (void)kRegistered;
  int painted = 0;
  // painted is rewritten by every round and ends with the last round's value.
  Result ours = Best([&] { return RunOurs(&painted); });
  Result gtk = Best([] { return RunGtk(); });
  double oursLoad = ours.build + ours.first, gtkLoad = gtk.build + gtk.first;
  std::printf("list of %d lesson rows, %dx%d view, best of %d rounds\n", kRows, kWidth, kHeight, kRounds);
  std::printf("  build+layout+paint: ours %8.1f ms (build %.1f, first frame %.1f)\n", oursLoad, ours.build, ours.first);
  std::printf("                      GtkListBox %8.1f ms (build %.1f, first frame %.1f)\n", gtkLoad, gtk.build, gtk.first);
  // A ratio below 1 means our list built and drew its first frame faster.
  std::printf("  ratio ours/GtkListBox: %.2f\n", oursLoad / gtkLoad);
  std::printf("  %d scroll steps of 60 px: ours %.1f ms, GtkListBox %.1f ms, ratio %.2f\n", kScrollSteps, ours.scroll,
              gtk.scroll, ours.scroll / gtk.scroll);
  std::printf("  rows painted per scrolled frame: %d of %d\n", painted, kRows);
#ifdef QALM_BENCH_MAIN_WINDOW
  Result lessons = Best(RunLessonList);
  // The GtkListBox comparison uses the same 300 rows, so the two load times can be compared
  // directly.
  Result gtkClass = Best([] { return RunGtk(kClassLessons); });
  double lessonsLoad = lessons.build + lessons.first, gtkClassLoad = gtkClass.build + gtkClass.first;
  std::printf("main window: a class of %d lessons selected (list built, laid out, painted)\n", kClassLessons);
  std::printf("  ours %8.1f ms (build %.1f, first frame %.1f), GtkListBox %8.1f ms\n", lessonsLoad, lessons.build,
              lessons.first, gtkClassLoad);
  std::printf("  ratio ours/GtkListBox: %.2f (target <= 1)\n", lessonsLoad / gtkClassLoad);
#endif
  return 0;
}
