// The native field lives only while the control is focused and is placed in client
// coordinates on the canvas of the control's window.
#include "dui/edit.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dui/paint_manager.h"
#include "dui/render.h"
#include "win/window.h"

namespace dui {
namespace {

constexpr const char* kPasswordDot = "\xE2\x97\x8F";  // U+25CF

// Appends one kPasswordDot per Unicode character, so a password painted while the field is closed
// shows as many dots as the entry would.
std::string RepeatDots(size_t count) {
  std::string s;
  for (size_t i = 0; i < count; ++i) s += kPasswordDot;
  return s;
}

// Color keeps alpha in the top byte, then red, green and blue. For example 0x80FF0000 becomes
// "rgba(255,0,0,0.502)", since 128 / 255 rounds to 0.502.
std::string CssColor(Color c) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "rgba(%u,%u,%u,%.3f)", (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF,
                ((c >> 24) & 0xFF) / 255.0);
  return buf;
}

}  // namespace

// Clickable lets Tab and clicks reach the control. The text style defaults to one line,
// left-aligned and centred vertically.
CEditUI::CEditUI() {
  m_bClickable = true;
  m_uTextStyle = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
}

// Releases the GtkEntry and its CSS provider and disconnects the signal handlers, so GTK holds no
// pointer back to a dead control.
CEditUI::~CEditUI() { DestroyNative(); }

std::string_view CEditUI::GetClass() const { return "Edit"; }

const AttributeTable& CEditUI::StaticAttributes() {
  // Extends the label's attribute table, so a skin can use every label attribute plus these edit
  // attributes.
  static const AttributeTable table = AttributeTable::Derive(CLabelUI::StaticAttributes())
                                          .Add("password", &ParseBool, &CEditUI::SetPasswordMode)
                                          .Add("numberonly", &ParseBool, &CEditUI::SetNumberOnly)
                                          .Add("maxchar", &ParseInt, &CEditUI::SetMaxChar)
                                          .Add("readonly", &ParseBool, &CEditUI::SetReadOnly)
                                          .Add("tipvalue", &CEditUI::SetTipValue)
                                          .Add("tipvaluecolor", &ParseColor, &CEditUI::SetTipValueColor)
                                          .Add("nativebkcolor", &ParseColor, &CEditUI::SetNativeBkColor);
  return table;
}

const AttributeTable& CEditUI::GetAttributeTable() const { return StaticAttributes(); }

std::string CEditUI::FilterInsert(const std::string& current, const std::string& incoming, bool digitsOnly,
                                  int maxChar) {
  std::string out;
  // room is the number of characters still allowed, and -1 means no limit (maxChar 0). For
  // example, maxChar 5, current "abc" and incoming "1x23" with digitsOnly: room is 2, '1' is kept
  // (room 1), 'x' is skipped without using room, '2' is kept (room 0), and the loop stops, giving
  // "12".
  long room = maxChar > 0 ? maxChar - static_cast<long>(g_utf8_strlen(current.c_str(), -1)) : -1;
  for (const char* p = incoming.c_str(); *p; p = g_utf8_next_char(p)) {
    if (room == 0) break;
    gunichar ch = g_utf8_get_char(p);
    if (digitsOnly && (ch < '0' || ch > '9')) continue;
    out.append(p, g_utf8_next_char(p) - p);
    if (room > 0) --room;
  }
  return out;
}

void CEditUI::SetText(std::string text) {
  // Unchanged text returns early, so the entry is not rewritten. m_bSyncing stops OnChanged from
  // sending "textchanged" for a write made by the program.
  if (text == m_sText) return;
  CLabelUI::SetText(std::move(text));
  if (m_entry) {
    m_bSyncing = true;
    gtk_entry_set_text(GTK_ENTRY(m_entry), m_sText.c_str());
    m_bSyncing = false;
  }
}

void CEditUI::SetPasswordMode(bool on) {
  m_bPassword = on;
  // Each setter also pushes its value into a live entry. A value set while no entry exists is
  // applied in ShowNative.
  if (m_entry) gtk_entry_set_visibility(GTK_ENTRY(m_entry), !on);
  Invalidate();
}

void CEditUI::SetNumberOnly(bool on) {
  m_bDigitsOnly = on;
  if (m_entry) gtk_entry_set_input_purpose(GTK_ENTRY(m_entry), on ? GTK_INPUT_PURPOSE_DIGITS : GTK_INPUT_PURPOSE_FREE_FORM);
}

void CEditUI::SetMaxChar(int max) {
  // Negative values are clamped to 0 (no limit). GTK accepts at most 65535 and treats 0 as
  // unlimited, so larger limits become no native limit at all.
  m_nMaxChar = max < 0 ? 0 : max;
  if (m_entry) gtk_entry_set_max_length(GTK_ENTRY(m_entry), m_nMaxChar > 65535 ? 0 : m_nMaxChar);
}

void CEditUI::SetReadOnly(bool on) {
  m_bReadOnly = on;
  if (m_entry) gtk_editable_set_editable(GTK_EDITABLE(m_entry), !on);
}

void CEditUI::SetTipValue(std::string text) {
  m_sTipValue = std::move(text);
  Invalidate();
}

void CEditUI::SetTipValueColor(Color color) {
  m_dwTipValueColor = color;
  Invalidate();
}

void CEditUI::SetNativeBkColor(Color color) {
  m_dwNativeBkColor = color;
  if (m_entry) StyleNative();
}

void CEditUI::SetSel(int start, int end) {
  if (m_entry) gtk_editable_select_region(GTK_EDITABLE(m_entry), start, end);
}

// While m_bSyncing is set, program writes pass through unfiltered, so SetText can place non-digits
// in a numbers-only field.
void CEditUI::OnInsertText(GtkWidget* entry, const char* text, int length, int* position, void* self) {
  auto* edit = static_cast<CEditUI*>(self);
  if (edit->m_bSyncing) return;
  std::string incoming(text, length < 0 ? std::strlen(text) : static_cast<size_t>(length));
  std::string current = gtk_entry_get_text(GTK_ENTRY(entry));
  // The entry's own max length handles the count; here only the digits rule remains.
  std::string allowed = FilterInsert(current, incoming, edit->m_bDigitsOnly, 0);
  // When nothing is filtered out, the default handler inserts the text unchanged. Otherwise the
  // filtered text is inserted by hand with this handler blocked, which prevents recursion, and the
  // signal is stopped so the original text is never inserted. gtk_editable_insert_text moves
  // *position past the new text.
  if (allowed == incoming) return;
  g_signal_handlers_block_by_func(entry, reinterpret_cast<gpointer>(&CEditUI::OnInsertText), self);
  if (!allowed.empty()) gtk_editable_insert_text(GTK_EDITABLE(entry), allowed.c_str(), -1, position);
  g_signal_handlers_unblock_by_func(entry, reinterpret_cast<gpointer>(&CEditUI::OnInsertText), self);
  g_signal_stop_emission_by_name(entry, "insert-text");
}

// Copies the entry's text into m_sText on every change, so GetText stays current while the entry
// is open, then repaints and notifies.
void CEditUI::OnChanged(GtkWidget* entry, void* self) {
  auto* edit = static_cast<CEditUI*>(self);
  if (edit->m_bSyncing) return;
  edit->m_sText = gtk_entry_get_text(GTK_ENTRY(entry));
  edit->Invalidate();
  if (edit->m_pManager) edit->m_pManager->SendNotify(edit, kNotifyTextChanged);
}

void CEditUI::OnActivate(GtkWidget*, void* self) {
  auto* edit = static_cast<CEditUI*>(self);
  if (edit->m_pManager) edit->m_pManager->SendNotify(edit, kNotifyReturn);
}

void CEditUI::StyleNative() {
  if (!m_entry) return;
  const FontInfo& font = CurrentFont();
  // A text colour of zero means unset and falls back to the manager's default, then to opaque
  // black.
  Color text = m_dwTextColor ? m_dwTextColor : (m_pManager ? m_pManager->GetDefaultTextColor() : 0xFF000000);
  std::string family = font.family.empty() ? std::string() : "\"" + font.family + "\", ";
  // Strips GTK's frame and padding so the entry blends into the painted control. A zero native
  // background leaves it transparent, so the control's own background shows through. Font size is
  // in px to match the painted text.
  std::string css = "entry { border: none; border-radius: 0; box-shadow: none; outline: none; min-height: 0;"
                    " padding: 0 1px; margin: 0;"
                    " background: " + (m_dwNativeBkColor ? CssColor(m_dwNativeBkColor) : std::string("transparent")) +
                    "; color: " + CssColor(text) + "; caret-color: " + CssColor(text) +
                    "; font-family: " + family + kCjkFallbackFamilies +
                    "; font-size: " + std::to_string(font.size) + "px;" +
                    (font.bold ? " font-weight: bold;" : "") + (font.italic ? " font-style: italic;" : "") +
                    " } entry selection { background: rgba(255,133,77,0.35); color: " + CssColor(text) + "; }";
  gtk_css_provider_load_from_data(m_css, css.c_str(), -1, nullptr);
}

// Needs a manager with a paint window and a canvas. Without them it returns and the control keeps
// painting its own text.
void CEditUI::ShowNative() {
  if (!m_pManager || !m_pManager->GetPaintWindow()) return;
  GtkWidget* canvas = win::GetCanvas(m_pManager->GetPaintWindow());
  if (!canvas) return;
  // The entry is created once and reused on each focus. ref_sink gives the control its own
  // reference, so the entry outlives removal from the canvas until DestroyNative.
  if (!m_entry) {
    m_entry = gtk_entry_new();
    g_object_ref_sink(m_entry);
    m_css = gtk_css_provider_new();
    gtk_style_context_add_provider(gtk_widget_get_style_context(m_entry), GTK_STYLE_PROVIDER(m_css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    gtk_entry_set_has_frame(GTK_ENTRY(m_entry), FALSE);
    gtk_entry_set_width_chars(GTK_ENTRY(m_entry), 1);
    g_signal_connect(m_entry, "insert-text", G_CALLBACK(&CEditUI::OnInsertText), this);
    g_signal_connect(m_entry, "changed", G_CALLBACK(&CEditUI::OnChanged), this);
    g_signal_connect(m_entry, "activate", G_CALLBACK(&CEditUI::OnActivate), this);
    gtk_fixed_put(GTK_FIXED(canvas), m_entry, 0, 0);
  }
  // Every setting is pushed again on each show, because setters skip the entry while it does not
  // exist.
  m_bSyncing = true;
  gtk_entry_set_text(GTK_ENTRY(m_entry), m_sText.c_str());
  m_bSyncing = false;
  gtk_entry_set_visibility(GTK_ENTRY(m_entry), !m_bPassword);
  gtk_entry_set_invisible_char(GTK_ENTRY(m_entry), 0x25CF);
  gtk_entry_set_max_length(GTK_ENTRY(m_entry), m_nMaxChar > 65535 ? 0 : m_nMaxChar);
  gtk_entry_set_input_purpose(GTK_ENTRY(m_entry), m_bDigitsOnly ? GTK_INPUT_PURPOSE_DIGITS : GTK_INPUT_PURPOSE_FREE_FORM);
  gtk_editable_set_editable(GTK_EDITABLE(m_entry), !m_bReadOnly);
  gtk_entry_set_alignment(GTK_ENTRY(m_entry),
                          (m_uTextStyle & DT_CENTER) ? 0.5f : ((m_uTextStyle & DT_RIGHT) ? 1.0f : 0.0f));
  StyleNative();
  PlaceNative();
  gtk_widget_show(m_entry);
  m_bEntryShown = true;
  // The cursor is moved to the end after grabbing focus, so the caret lands after the existing
  // text.
  gtk_widget_grab_focus(m_entry);
  gtk_editable_set_position(GTK_EDITABLE(m_entry), -1);
  // Repaints so PaintText stops drawing the text that the entry now shows.
  Invalidate();
}

void CEditUI::PlaceNative() {
  if (!m_entry) return;
  // Uses the same padded rectangle as PaintText, so the entry's text lines up with the painted
  // text. Width and height are at least 1, and gtk_fixed_move places the entry in the canvas's
  // client coordinates.
  RECT rc{m_rcItem.left + m_rcTextPadding.left, m_rcItem.top + m_rcTextPadding.top,
          m_rcItem.right - m_rcTextPadding.right, m_rcItem.bottom - m_rcTextPadding.bottom};
  int w = std::max(1, rc.right - rc.left), h = std::max(1, rc.bottom - rc.top);
  GtkWidget* parent = gtk_widget_get_parent(m_entry);
  if (parent) gtk_fixed_move(GTK_FIXED(parent), m_entry, rc.left, rc.top);
  gtk_widget_set_size_request(m_entry, w, h);
}

void CEditUI::HideNative() {
  // Returns early unless the entry is shown. The entry's text is saved into m_sText before hiding,
  // so the painted text matches what the user typed.
  if (!m_entry || !m_bEntryShown) return;
  m_sText = gtk_entry_get_text(GTK_ENTRY(m_entry));
  m_bEntryShown = false;
  gtk_widget_hide(m_entry);
  // Hand the keyboard back to the canvas so the window keeps receiving keys.
  if (m_pManager && m_pManager->GetPaintWindow()) {
    if (GtkWidget* canvas = win::GetCanvas(m_pManager->GetPaintWindow())) {
      if (gtk_widget_get_can_focus(canvas)) gtk_widget_grab_focus(canvas);
    }
  }
  Invalidate();
}

void CEditUI::DestroyNative() {
  if (!m_entry) return;
  // Disconnects the handlers before removing the widget, so no signal fired during removal reaches
  // this object. The unref drops the reference taken by ref_sink.
  g_signal_handlers_disconnect_by_data(m_entry, this);
  if (GtkWidget* parent = gtk_widget_get_parent(m_entry)) gtk_container_remove(GTK_CONTAINER(parent), m_entry);
  g_object_unref(m_entry);
  m_entry = nullptr;
  if (m_css) g_object_unref(m_css);
  m_css = nullptr;
  m_bEntryShown = false;
}

// Returns false for a hidden or disabled control, so Tab activation does nothing there.
bool CEditUI::Activate() {
  if (!IsVisible() || !IsEnabled()) return false;
  if (!IsFocused()) SetFocus();
  return true;
}

void CEditUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_SETFOCUS:
      CLabelUI::DoEvent(event);
      // A disabled control takes the focus without opening the entry.
      if (IsEnabled()) ShowNative();
      return;
    case UIEVENT_KILLFOCUS:
      CLabelUI::DoEvent(event);
      HideNative();
      return;
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      // A first click only focuses the control. A later click opens the entry again if it is not
      // shown, for example when an earlier ShowNative found no canvas. Press events are not passed
      // on to CLabelUI.
      if (IsEnabled()) {
        if (!IsFocused()) SetFocus();
        else if (!m_bEntryShown) ShowNative();
      }
      return;
    default:
      break;
  }
  CLabelUI::DoEvent(event);
}

void CEditUI::SetPos(RECT rc, bool needInvalidate) {
  CLabelUI::SetPos(rc, needInvalidate);
  // Moves the entry with the control when the layout changes while it is open.
  if (m_bEntryShown) PlaceNative();
}

void CEditUI::Move(SIZE offset, bool needInvalidate) {
  CLabelUI::Move(offset, needInvalidate);
  if (m_bEntryShown) PlaceNative();
}

void CEditUI::SetVisible(bool visible) {
  CLabelUI::SetVisible(visible);
  // IsVisible is checked after the base call, so hiding this control or a parent also closes the
  // entry.
  if (!IsVisible()) HideNative();
}

void CEditUI::SetInternVisible(bool visible) {
  CLabelUI::SetInternVisible(visible);
  if (!IsVisible()) HideNative();
}

void CEditUI::SetEnabled(bool enabled) {
  CLabelUI::SetEnabled(enabled);
  if (!enabled) HideNative();
}

void CEditUI::PaintText(cairo_t* cr) {
  // Returns at once while the entry is open, because the entry already shows the text and painting
  // it here would draw it twice.
  if (m_bEntryShown) return;  // the native field shows the text
  RECT rc{m_rcItem.left + m_rcTextPadding.left, m_rcItem.top + m_rcTextPadding.top,
          m_rcItem.right - m_rcTextPadding.right, m_rcItem.bottom - m_rcTextPadding.bottom};
  if (m_sText.empty()) {
    if (!m_sTipValue.empty()) DrawText(cr, rc, m_sTipValue, m_dwTipValueColor, CurrentFont(), m_uTextStyle);
    return;
  }
  Color color;
  if (IsEnabled())
    color = m_dwTextColor ? m_dwTextColor : (m_pManager ? m_pManager->GetDefaultTextColor() : 0xFF000000);
  else
    color = m_dwDisabledTextColor ? m_dwDisabledTextColor
                                  : (m_pManager ? m_pManager->GetDefaultDisabledColor() : 0xFFA7A6AA);
  // Password text is drawn as one dot per character. For example, "héllo" is 6 bytes but 5
  // characters, so it shows 5 dots.
  std::string shown = m_bPassword ? RepeatDots(g_utf8_strlen(m_sText.c_str(), -1)) : m_sText;
  DrawText(cr, rc, shown, color, CurrentFont(), m_uTextStyle);
}

}  // namespace dui
