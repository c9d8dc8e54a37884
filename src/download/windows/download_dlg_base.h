// The download window: one implementation for lesson videos and handouts. The tree of
// class nodes and items, their appearances, the window-level buttons, selection mode,
// the timers and the download messages live here; what differs between the two kinds
// is data (DownloadDlgTraits) plus the few steps that talk to the kind's own transfer
// (the video downloader or the handout job), which the two derived windows supply.
//
// Used on the UI thread only. The main window creates each window hidden with itself
// as parent and calls the public operations below.
#pragma once

#include <string>
#include <vector>

#include "download/download_record.h"
#include "download/download_registry.h"
#include "dui/button.h"
#include "dui/label.h"
#include "dui/progress.h"
#include "dui/tree_view.h"
#include "dui/vertical_layout.h"
#include "dui/window_impl_base.h"

// What differs between the video and the handout download window, as data.
struct DownloadDlgTraits {
  int kind;                       // DT_VIDEO or DT_DOCUMENT
  const char* logName;            // "DownloadVideoDlg" / "DownloadDocDlg"
  const char* skinFile;           // "download_video_dlg.xml" / "download_doc_dlg.xml"
  const char* finishedImage;      // picture that marks a finished item
  const char* finishedAttrs;      // status button attribute list of a finished item
  const char* newItemAttrs;       // status button attribute list of a newly added item
  bool newItemShowsPauseAll;      // the pause-all button shows "pause all" when an item is added
  unsigned mouseLeavePeriodMs;    // timer 1030
  bool deleteCheckedOnClose;      // closing deletes the checked items
};

// The two windows share the class name.
inline constexpr const char* kDownloadDlgClassName = "myDownloadDlgClass";
inline constexpr win::UINT_PTR TIMER_DOWNLOAD_MOUSE_LEAVE = 1030;
inline constexpr win::UINT_PTR TIMER_DOWNLOAD_ALL_DONE = 1067;

class DownloadDlgBase : public dui::WindowImplBase {
 public:
  explicit DownloadDlgBase(const DownloadDlgTraits& traits);
  ~DownloadDlgBase() override;

  const DownloadDlgTraits& Traits() const { return m_traits; }

  // Adds a newly registered record to the tree ("等待下载") and tells the main window.
  void AddItem(const DownloadRecord& record);
  // Starts (resumes) an item: only a paused or waiting record, or a video without a
  // downloader. Unregistered items are left alone.
  void StartItem(const std::string& classId, const std::string& itemId);
  // Pauses an item: only a downloading or waiting record.
  void PauseItem(const std::string& classId, const std::string& itemId);
  // The pause-all button: pauses every unfinished item, or starts them all.
  void PauseOrStartAll();
  // Items whose status text is not "下载完成".
  int CountUnfinished() const;
  // Normal mode (true) or selection mode; the main window sets true at creation.
  void SetNormalMode(bool normal) { m_bNormalMode = normal; }
  bool IsNormalMode() const { return m_bNormalMode; }

  // The item row of a record, or null.
  dui::CTreeNodeUI* FindItemNode(const std::string& classId, const std::string& itemId) const;
  dui::CTreeNodeUI* FindClassNode(const std::string& classId) const;
  dui::CTreeViewUI* GetTree() const { return m_tree; }

 protected:
  std::string GetWindowClassName() const override { return kDownloadDlgClassName; }
  std::string GetSkinFile() override { return m_traits.skinFile; }
  std::string GetSkinFolder() override { return ""; }
  void InitWindow() override;
  void Notify(dui::TNotifyUI& msg) override;
  win::LRESULT HandleMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam) override;
  win::LRESULT HandleCustomMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) override;
  win::LRESULT OnMouseMove(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) override;
  win::LRESULT OnKillFocus(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) override;
  win::LRESULT OnClose(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) override;

  // ---- The kind's own steps ---------------------------------------------------------
  // Fills the registry's groups from the course database.
  virtual void RestoreGroup(const DownloadClassGroup& group) = 0;
  virtual bool IsRestoredDone(const DownloadRecord& record) const = 0;
  virtual int RestoredPercent(const DownloadRecord& record) const = 0;
  // The total used by the progress text, in bytes.
  virtual int64_t TotalBytes(const DownloadRecord& record) const = 0;
  // The registered record was set waiting: show it and get its transfer going.
  virtual void StartTransfer(DownloadRecord& record) = 0;
  // The registered record was set paused: stop its transfer if it runs.
  virtual void StopTransfer(const DownloadRecord& record) = 0;
  // The record left the registry: drop its stored row and its transfer.
  virtual void ForgetRecord(const DownloadRecord& record, const std::string& statusText) = 0;
  // The status button of a finished item.
  virtual void OpenFinished(const std::string& classId, const std::string& itemId) = 0;
  virtual void OnCompleted(DownloadRecord& record) = 0;
  virtual void OnFailed(const DownloadRecord& record) = 0;
  virtual void OnPrepared(const DownloadRecord&) {}

  // ---- Shared helpers for the derived windows ------------------------------------------
  enum class Look { RestoredWaiting, NewlyAdded, Started, Paused, Restarted, Finished, Failed };
  void ApplyLook(dui::CTreeNodeUI* item, Look look, int percent = 0);
  void ShowProgress(dui::CTreeNodeUI* item, const DownloadRecord& record, int percent);
  void PostStatusText(const DownloadRecord& record, const std::string& text);
  void PostPercent(const DownloadRecord& record, int percent);
  void RefreshPauseAllButton();
  void ShowTreeOrPlaceholder();
  bool IsFinishedImage(const dui::ImageSpec& image) const { return image.file == m_traits.finishedImage; }
  std::string StatusTextOf(dui::CTreeNodeUI* item) const;

 private:
  struct ItemControls {
    dui::CLabelUI* title = nullptr;
    dui::CLabelUI* status = nullptr;
    dui::CButtonUI* button = nullptr;
    dui::CProgressUI* progress = nullptr;
  };
  ItemControls ControlsOf(dui::CTreeNodeUI* item) const;
  void BuildHistoryTree();
  dui::CTreeNodeUI* AddClassNode(const std::string& classId, const std::string& className);
  dui::CTreeNodeUI* AddItemNode(dui::CTreeNodeUI* classNode, const DownloadRecord& record);
  std::vector<dui::CTreeNodeUI*> ClassNodes() const;
  std::vector<dui::CTreeNodeUI*> AllItems() const;
  void OnStatusButton(dui::CTreeNodeUI* item);
  void DeleteItem(dui::CTreeNodeUI* item);
  // Steps shared by deleting one item and deleting the checked ones.
  void ForgetItem(const std::string& classId, const std::string& itemId, const std::string& statusText);
  void DeleteCheckedItems();
  void EnterSelectionMode();
  void LeaveSelectionMode();
  void UpdateDeleteButton(bool checked);
  void OnDownloadResult(int result, DownloadRecord& record);
  void OnTimerAllDone();
  dui::CTreeNodeUI* NodeOfCheckBox(dui::CControlUI* box) const;
  void SetPauseAllImage(bool pauseAll);

  DownloadDlgTraits m_traits;
  dui::CTreeViewUI* m_tree = nullptr;
  dui::CButtonUI* m_btnPauseAll = nullptr;
  dui::CButtonUI* m_btnDeleteAll = nullptr;
  dui::CControlUI* m_vLayNoDown = nullptr;
  dui::CButtonUI* m_btnDeleteCancel = nullptr;
  bool m_bNormalMode = true;
  bool m_bMouseTimer = false;
};
