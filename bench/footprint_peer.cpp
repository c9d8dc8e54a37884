// The peer of footprint_bench: a bare WebKitWebView in an 800 × 600 window showing one
// page, nothing else. The page is FOOTPRINT_URL; a certificate the system does not know
// is trusted only when it verifies against QALM_CA_FILE, as the client trusts it. The
// window's title turns to "loaded" once the page has finished loading.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "web/tls_trust.h"

namespace {

gboolean OnTlsErrors(WebKitWebView* view, gchar* uri, GTlsCertificate* cert, GTlsCertificateFlags, gpointer) {
  const char* caFile = std::getenv("QALM_CA_FILE");
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return FALSE;
  const std::string host = g_uri_get_host(parsed) ? g_uri_get_host(parsed) : "";
  const int port = g_uri_get_port(parsed);
  g_uri_unref(parsed);
  if (!caFile || host.empty() ||
      web::VerifyWithCaFile(cert, host, static_cast<uint16_t>(port > 0 ? port : 443), caFile) != 0) {
    std::fprintf(stderr, "footprint_peer: certificate refused for %s\n", uri);
    return FALSE;
  }
  webkit_web_context_allow_tls_certificate_for_host(webkit_web_view_get_context(view), cert, host.c_str());
  webkit_web_view_load_uri(view, uri);
  return TRUE;
}

void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer window) {
  if (event == WEBKIT_LOAD_FINISHED && !webkit_web_view_is_loading(view))
    gtk_window_set_title(GTK_WINDOW(window), "loaded");
}

}  // namespace

int main(int argc, char** argv) {
  const char* url = std::getenv("FOOTPRINT_URL");
  if (!url) {
    std::fprintf(stderr, "footprint_peer: FOOTPRINT_URL is not set\n");
    return 2;
  }
  gdk_set_allowed_backends("x11");
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "loading");
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  GtkWidget* view = webkit_web_view_new();
  g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(OnTlsErrors), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), window);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
