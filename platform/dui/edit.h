// CEditUI: a one-line text field. While it has the focus a GtkEntry sits over the
// control on the window's canvas, so input methods, selection and the clipboard work
// as on the desktop; otherwise the control paints its text (dots for a password, the
// "tipvalue" placeholder when empty). Text typed by the user sends "textchanged";
// Return sends "return". SetText from the program sends nothing.
#pragma once

#include <string>

#include "dui/label.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkCssProvider GtkCssProvider;

namespace dui {

// Used on the UI thread only.
class CEditUI : public CLabelUI {
 public:
  CEditUI();
  ~CEditUI() override;
  std::string_view GetClass() const override;
  static const AttributeTable& StaticAttributes();
  const AttributeTable& GetAttributeTable() const override;
  bool PassesPressesToParent() const override { return false; }

  void SetText(std::string text) override;
  bool IsPasswordMode() const { return m_bPassword; }
  void SetPasswordMode(bool on);
  bool IsDigitsOnly() const { return m_bDigitsOnly; }
  // Only the digits 0-9 can be typed or pasted; text already there stays.
  void SetNumberOnly(bool on);
  int GetMaxChar() const { return m_nMaxChar; }
  // Most characters (Unicode characters, not bytes) the user can enter; 0 = no limit.
  void SetMaxChar(int max);
  bool IsReadOnly() const { return m_bReadOnly; }
  void SetReadOnly(bool on);
  const std::string& GetTipValue() const { return m_sTipValue; }
  void SetTipValue(std::string text);
  void SetTipValueColor(Color color);
  void SetNativeBkColor(Color color);

  // Selection of the native field while it is shown (character offsets).
  void SetSel(int start, int end);
  void SetSelAll() { SetSel(0, -1); }

  // The native field, or null while the control has no focus (tests, diagnostics).
  GtkWidget* GetNativeEntry() const { return m_entry; }
  bool IsNativeShown() const { return m_bEntryShown; }

  // What typing `incoming` into `current` may insert under the digits and length rules.
  static std::string FilterInsert(const std::string& current, const std::string& incoming, bool digitsOnly,
                                  int maxChar);

  // Tab reaches an edit like any clickable control; activating it only focuses it.
  bool Activate() override;
  void DoEvent(TEventUI& event) override;
  void SetPos(RECT rc, bool needInvalidate = true) override;
  void Move(SIZE offset, bool needInvalidate = true) override;
  void SetVisible(bool visible = true) override;
  void SetInternVisible(bool visible = true) override;
  void SetEnabled(bool enabled = true) override;
  void PaintText(cairo_t* cr) override;

 private:
  void ShowNative();
  void HideNative();
  void PlaceNative();
  void StyleNative();
  void DestroyNative();
  // GTK signal handlers.
  static void OnInsertText(GtkWidget* entry, const char* text, int length, int* position, void* self);
  static void OnChanged(GtkWidget* entry, void* self);
  static void OnActivate(GtkWidget* entry, void* self);

  bool m_bPassword = false;
  bool m_bDigitsOnly = false;
  bool m_bReadOnly = false;
  int m_nMaxChar = 255;
  std::string m_sTipValue;
  Color m_dwTipValueColor = 0xFFB3B3B3;
  Color m_dwNativeBkColor = 0;
  GtkWidget* m_entry = nullptr;
  GtkCssProvider* m_css = nullptr;
  bool m_bEntryShown = false;
  bool m_bSyncing = false;  // the program is writing the entry: no "textchanged"
};

}  // namespace dui
