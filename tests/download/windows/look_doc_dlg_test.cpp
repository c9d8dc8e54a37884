// The handout viewer with real web processes: the title rule, a PDF handout with
// Chinese text shown by the PDF reader page (pages, text, scrolling, zoom), 1044
// replacing the shown file in the same window, and the window icon.
#include <gtest/gtest.h>

#include <cairo-pdf.h>
#include <gtk/gtk.h>
#include <pango/pangocairo.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <fstream>

#include "browser/cef_native_control.h"
#include "browser/web_env.h"
#include "dui/paint_manager.h"
#include "gui_input.h"
#include "web/browser.h"
#include "win/window.h"
#include "windows/doc_view_url.h"
#include "windows/look_doc_dlg.h"

namespace {

using webtest::EvalJs;
using webtest::RunUntil;
using webtest::TempDir;

// Draws a handout of two pages of Chinese text as a real PDF with embedded fonts.
std::string WriteChinesePdf(const std::string& name) {
  // TempDir's result is joined directly to the name, so it must end with a separator. 595 by 842
  // points is an A4 page.
  const std::string path = TempDir() + name;
  cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 595, 842);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  // The font must be installed for the Chinese text to render.
  PangoFontDescription* font = pango_font_description_from_string("WenQuanYi Micro Hei 28");
  pango_layout_set_font_description(layout, font);
  // Each text is drawn at the same spot and show_page ends its page, giving two pages; the reader
  // test expects a page count of 2.
  for (const char* text : {"建设工程经济 第一章\n资金时间价值的计算", "第二章 经济效果评价"}) {
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    cairo_move_to(cr, 60, 80);
    pango_layout_set_text(layout, text, -1);
    pango_cairo_show_layout(cr, layout);
    cairo_show_page(cr);
  }
  // Objects are released in reverse order of creation.
  pango_font_description_free(font);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return path;
}

GtkWidget* ViewOf(LookDocDlg* dlg) {
  // Returns null until the dialog has a browser control with a created browser; tests poll it with
  // RunUntil.
  if (!dlg || !dlg->GetBrowserControl()) return nullptr;
  web::BrowserPtr browser = dlg->GetBrowserControl()->GetBrowser();
  return browser ? browser->GetWidget() : nullptr;
}

std::string UriOf(LookDocDlg* dlg) {
  GtkWidget* view = ViewOf(dlg);
  // An empty string means nothing has been loaded.
  const char* uri = view ? webkit_web_view_get_uri(WEBKIT_WEB_VIEW(view)) : nullptr;
  return uri ? uri : "";
}

TEST(LookDocTitleTest, FileNameWithoutItsExtension) {
  struct Case {
    // Only the last extension is dropped. A dot in a directory name is ignored, and backslash
    // separators also count.
    const char* path;
    const char* title;
  } cases[] = {
      {"/home/s/download/讲义1.pdf", "讲义1"},
      {"/home/s/download/notes.v2.pdf", "notes.v2"},
      {"/home/s/down.load/README", "README"},
      {"D:\\下载\\讲义3.pdf", "讲义3"},
      {"讲义", "讲义"},
  };
  for (const Case& c : cases) EXPECT_EQ(LookDocDlg::TitleOf(c.path), c.title) << c.path;
}

TEST(DocViewUrlTest, PdfGoesToTheReaderPageOtherFilesAsTheyAre) {
  const std::string viewer = TempDir() + "viewer.html";
  std::ofstream(viewer) << "<html></html>";
  // An upper-case .PDF also goes to the reader. The file URL is percent-encoded, then encoded
  // again as the query value, so the space becomes %2520.
  EXPECT_EQ(DocViewUrl("/d/讲 义.PDF", viewer),
            "file://" + viewer + "?file=file%3A%2F%2F%2Fd%2F%25E8%25AE%25B2%2520%25E4%25B9%2589.PDF");
  EXPECT_EQ(DocViewUrl("/d/讲义.html", viewer), "/d/讲义.html");
  // Without an existing reader page, a PDF path comes back unchanged.
  EXPECT_EQ(DocViewUrl("/d/讲义.pdf", TempDir() + "no-viewer.html"), "/d/讲义.pdf");
}

class LookDocTest : public ::testing::Test {
 protected:
  // Set once for the whole suite so every dialog finds its skin.
  static void SetUpTestSuite() { dui::CPaintManagerUI::SetResourcePath(QALM_BINARY_DIR "/src/skin"); }
  void TearDown() override {
    // The viewer is one shared window, so it is destroyed after each test so the next one opens a
    // fresh window.
    if (LookDocDlg* dlg = LookDocDlg::Current()) win::DestroyWindow(dlg->GetHWND());
    webtest::RunFor(100);
  }
};

TEST_F(LookDocTest, ShowsAChinesePdfThenReplacesItInTheSameWindow) {
  ASSERT_TRUE(std::filesystem::exists(kPdfViewerPage)) << "the PDF reader page is not installed";
  const std::string pdf = WriteChinesePdf("讲义1.pdf");
  // Opens the shared viewer, whose title comes from the file name.
  OpenHandoutViewer(pdf);
  LookDocDlg* dlg = LookDocDlg::Current();
  ASSERT_NE(dlg, nullptr);
  const win::HWND hwnd = dlg->GetHWND();
  EXPECT_EQ(win::FindWindow(kLookDocDlgClassName, "讲义1"), hwnd);
  EXPECT_EQ(win::GetWindowText(hwnd), "讲义1");
  EXPECT_NE(gtk_window_get_icon(GTK_WINDOW(win::GetNativeWindow(hwnd))), nullptr) << "window icon 102";
  win::RECT rc;
  win::GetWindowRect(hwnd, &rc);
  EXPECT_EQ(rc.right - rc.left, 800);
  EXPECT_EQ(rc.bottom - rc.top, 600);

  // The browser widget is created asynchronously.
  ASSERT_TRUE(RunUntil([&] { return ViewOf(dlg) != nullptr; }));
  GtkWidget* view = ViewOf(dlg);
  // Two pages are expected, because WriteChinesePdf draws two.
  ASSERT_TRUE(RunUntil([&] {
    return EvalJs(view, "String(window.PDFViewerApplication && PDFViewerApplication.pagesCount)") == "2";
  }, 30000)) << UriOf(dlg);
  // Finding the text in the text layer shows the PDF's Chinese text is read as text, not only
  // drawn.
  ASSERT_TRUE(RunUntil([&] {
    return EvalJs(view, "document.querySelector('.textLayer') ? document.querySelector('.textLayer').textContent : ''")
               .find("资金时间价值") != std::string::npos;
  }, 30000)) << "the Chinese text is read as text";
  // Zoom and scrolling.
  EvalJs(view, "PDFViewerApplication.pdfViewer.currentScaleValue = '1.5'; 0");
  EXPECT_TRUE(RunUntil([&] { return EvalJs(view, "String(PDFViewerApplication.pdfViewer.currentScale)") == "1.5"; }));
  // Moving to page 2 should scroll the container away from the top.
  EvalJs(view, "PDFViewerApplication.page = 2; 0");
  EXPECT_TRUE(RunUntil([&] {
    return EvalJs(view, "String(document.getElementById('viewerContainer').scrollTop > 0)") == "true";
  }));
  // Puts page 1 back at page width for the screenshot.
  EvalJs(view, "PDFViewerApplication.page = 1; PDFViewerApplication.pdfViewer.currentScaleValue = 'page-width'; 0");
  webtest::RunFor(1500);
  if (GdkPixbuf* pb = guitest::Grab(hwnd)) {
    guitest::SavePng(pb, "look_doc_pdf");
    g_object_unref(pb);
  }

  // A second handout replaces the first in the same window (1044).
  const std::string html = TempDir() + "讲义2";
  std::ofstream(html) << "<!doctype html><meta charset='utf-8'><title>二</title><p>第二份讲义</p>";
  OpenHandoutViewer(html);
  EXPECT_TRUE(RunUntil([&] { return win::GetWindowText(hwnd) == "讲义2"; }));
  // The same dialog object shows the second file.
  EXPECT_EQ(LookDocDlg::Current(), dlg);
  EXPECT_EQ(dlg->GetPath(), html);
  EXPECT_EQ(win::FindWindow(kLookDocDlgClassName, "讲义2"), hwnd);
  EXPECT_TRUE(RunUntil([&] { return UriOf(dlg).rfind("file:///", 0) == 0 && UriOf(dlg).find("viewer.html") == std::string::npos; }))
      << "a bare path loads as a file: " << UriOf(dlg);
  EXPECT_TRUE(RunUntil([&] { return EvalJs(view, "document.body ? document.body.innerText : ''") == "第二份讲义"; }));

  // The title buttons.
  auto* maxbtn = dlg->GetPaintManager().FindControl("maxbtn");
  auto* restorebtn = dlg->GetPaintManager().FindControl("restorebtn");
  // Maximizing swaps the max button for the restore button, and restoring swaps them back.
  win::SendMessage(hwnd, win::WM_SYSCOMMAND, win::SC_MAXIMIZE);
  EXPECT_TRUE(restorebtn->IsVisible());
  EXPECT_FALSE(maxbtn->IsVisible());
  win::SendMessage(hwnd, win::WM_SYSCOMMAND, win::SC_RESTORE);
  EXPECT_FALSE(restorebtn->IsVisible());
  EXPECT_TRUE(maxbtn->IsVisible());
}

// Popup windows (menus) on screen.
int VisiblePopups() {
  // Counts visible popup windows whose child is a GtkMenu. g_list_free frees only the list, not
  // the windows in it.
  int n = 0;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next) {
    GtkWindow* w = GTK_WINDOW(l->data);
    if (gtk_window_get_window_type(w) == GTK_WINDOW_POPUP && gtk_widget_get_visible(GTK_WIDGET(w)) &&
        GTK_IS_MENU(gtk_bin_get_child(GTK_BIN(w))))
      ++n;
  }
  g_list_free(all);
  return n;
}

TEST_F(LookDocTest, AMissingFileLeavesAnEmptyViewWithoutAContextMenu) {
  // The file does not exist; the title still comes from its name.
  OpenHandoutViewer(TempDir() + "没有这个文件.pdf");
  LookDocDlg* dlg = LookDocDlg::Current();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(win::GetWindowText(dlg->GetHWND()), "没有这个文件");
  ASSERT_TRUE(RunUntil([&] { return ViewOf(dlg) != nullptr; }));
  webtest::RunFor(500);
  EXPECT_EQ(UriOf(dlg), "") << "nothing is loaded";
  win::RECT rc;
  win::GetWindowRect(dlg->GetHWND(), &rc);
  // Button 3 is a right-click at the window's centre.
  guitest::Click((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2, 3);
  webtest::RunFor(500);
  EXPECT_EQ(VisiblePopups(), 0) << "an empty view shows no menu of its own";
}

}  // namespace
