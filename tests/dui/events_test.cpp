// Window messages routed to controls: hot/pushed/focus state and the notifications
// they produce, fed straight into a paint manager without a display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dui/container.h"
#include "dui/dialog_builder.h"
#include "dui/paint_manager.h"
#include "win/diag.h"
#include "win/window.h"

namespace dui {
namespace {

using win::MAKELPARAM;

// Recorder stores each notification as "type:sender name", using "-" when there is no sender. It
// also keeps a copy of the last message, so its lParam can be checked after the message handler
// has returned.
class Recorder : public INotifyUI {
 public:
  void Notify(TNotifyUI& msg) override {
    seen.push_back(msg.sType + ":" + (msg.pSender ? msg.pSender->GetName() : std::string("-")));
    last = msg;
    // The hook runs after the entry is recorded, so a sender that the hook removes is already
    // named in seen.
    if (onNotify) onNotify(msg);
  }
  std::vector<std::string> seen;
  TNotifyUI last;
  std::function<void(TNotifyUI&)> onNotify;
};

// The skin puts btnA, btnB and lbPlain side by side at x 0-100, 100-200 and 200-300, all at y
// 0-40. ctx fills y 40-80 and vlList stretches over y 80-200. Only the two buttons are made
// clickable; lbPlain stays a plain control.
class Events : public ::testing::Test {
 protected:
  void SetUp() override {
    CDialogBuilder builder;
    pm_.AttachDialog(builder.Create(
        R"(<Window size="300,200"><VerticalLayout name="root">
             <HorizontalLayout height="40">
               <Control name="btnA" width="100"/><Control name="btnB" width="100"/><Control name="lbPlain" width="100"/>
             </HorizontalLayout>
             <Control name="ctx" height="40" menu="true"/>
             <VerticalLayout name="vlList" vscrollbar="true"/>
           </VerticalLayout></Window>)",
        nullptr, &pm_));
    a_ = pm_.FindControl("btnA");
    b_ = pm_.FindControl("btnB");
    a_->SetClickable(true);
    b_->SetClickable(true);
    pm_.AddNotifier(&rec_);
    pm_.UpdateLayout();
    // The first layout already sent windowinit (see WindowInitIsSentOnceAfterTheFirstLayout), so
    // the list is cleared to keep each test's expectations to its own messages.
    rec_.seen.clear();
  }
  // MAKELPARAM packs x into the low word and y into the high word, and w carries key-state flags
  // such as MK_LBUTTON. The handler's result is discarded.
  void Send(win::UINT msg, int x, int y, win::WPARAM w = 0) {
    win::LRESULT r = 0;
    pm_.MessageHandler(msg, w, MAKELPARAM(x, y), r);
  }
  void Key(win::UINT msg, win::WPARAM vk) {
    win::LRESULT r = 0;
    pm_.MessageHandler(msg, vk, 0, r);
  }

  CPaintManagerUI pm_;
  Recorder rec_;
  CControlUI* a_ = nullptr;
  CControlUI* b_ = nullptr;
};

// Only the two failed lookups write diagnostics: btnA is found but is not a container, and btnGone
// does not exist. That gives exactly two lines, in call order. The sink is reset before the
// asserts so that later output cannot reach the captured vector.
TEST_F(Events, TypedLookupsLogMissingControls) {
  std::vector<std::string> lines;
  win::SetDiagnosticSink([&](win::DiagLevel, std::string_view text) { lines.emplace_back(text); });
  EXPECT_EQ(pm_.FindControlAs<CContainerUI>("vlList"), pm_.FindControl("vlList"));
  EXPECT_EQ(pm_.FindControlAs<CControlUI>("btnA"), a_);
  EXPECT_EQ(pm_.FindControlAs<CContainerUI>("btnA"), nullptr);
  EXPECT_EQ(pm_.FindControlAs<CControlUI>("btnGone"), nullptr);
  win::SetDiagnosticSink(nullptr);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("'btnA' of the expected class (it is a Control)"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("no control named 'btnGone'"), std::string::npos) << lines[1];
}

// The notifier is added before the dialog is attached. The second layout, forced by NeedUpdate,
// must not send windowinit again.
TEST_F(Events, WindowInitIsSentOnceAfterTheFirstLayout) {
  CPaintManagerUI pm;
  Recorder rec;
  pm.AddNotifier(&rec);
  CDialogBuilder builder;
  pm.AttachDialog(builder.Create(R"(<Window size="10,10"><Control name="only"/></Window>)", nullptr, &pm));
  pm.UpdateLayout();
  pm.NeedUpdate();
  pm.UpdateLayout();
  EXPECT_EQ(rec.seen, (std::vector<std::string>{"windowinit:only"}));
}

// (50,20) lies inside btnA. The release at (52,21) is still inside it, so it clicks. Focus moves
// on the press, which is why setfocus comes before click.
TEST_F(Events, PressAndReleaseOverAClickableControlClicks) {
  Send(win::WM_MOUSEMOVE, 50, 20);
  EXPECT_EQ(pm_.GetHot(), a_);
  EXPECT_TRUE(a_->GetButtonState() & UISTATE_HOT);
  Send(win::WM_LBUTTONDOWN, 50, 20, win::MK_LBUTTON);
  EXPECT_TRUE(a_->GetButtonState() & UISTATE_PUSHED);
  EXPECT_EQ(pm_.GetFocus(), a_);
  Send(win::WM_LBUTTONUP, 52, 21);
  EXPECT_FALSE(a_->GetButtonState() & UISTATE_PUSHED);
  EXPECT_EQ(rec_.seen, (std::vector<std::string>{"setfocus:btnA", "click:btnA"}));

  // Moving onto the neighbour moves the hot state.
  Send(win::WM_MOUSEMOVE, 150, 20);
  EXPECT_FALSE(a_->GetButtonState() & UISTATE_HOT);
  EXPECT_TRUE(b_->GetButtonState() & UISTATE_HOT);
  // Leaving the window clears the hot control whatever coordinates are passed.
  Send(win::WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(pm_.GetHot(), nullptr);
  EXPECT_FALSE(b_->GetButtonState() & UISTATE_HOT);
}

// After the press, dragging to (250,150) leaves btnA holding the capture but no longer pushed, and
// coming back to (60,20) pushes it again. Releasing over btnB, clicking lbPlain, and clicking a
// disabled btnA must each produce no click.
TEST_F(Events, ReleasingElsewhereOrOverPlainControlsDoesNotClick) {
  Send(win::WM_LBUTTONDOWN, 50, 20);
  Send(win::WM_MOUSEMOVE, 250, 150, win::MK_LBUTTON);  // dragged off: no longer pushed
  EXPECT_FALSE(a_->GetButtonState() & UISTATE_PUSHED);
  EXPECT_TRUE(a_->GetButtonState() & UISTATE_CAPTURED);
  Send(win::WM_MOUSEMOVE, 60, 20, win::MK_LBUTTON);  // back over it
  EXPECT_TRUE(a_->GetButtonState() & UISTATE_PUSHED);
  Send(win::WM_MOUSEMOVE, 150, 20, win::MK_LBUTTON);
  Send(win::WM_LBUTTONUP, 150, 20);  // released over another button
  Send(win::WM_LBUTTONDOWN, 250, 20);
  Send(win::WM_LBUTTONUP, 250, 20);  // a plain control takes no clicks
  a_->SetEnabled(false);
  Send(win::WM_LBUTTONDOWN, 50, 20);
  Send(win::WM_LBUTTONUP, 50, 20);
  // rfind with position 0 only matches at the start, so this fails exactly for entries that begin
  // with "click"; focus entries are allowed.
  for (const auto& s : rec_.seen) EXPECT_EQ(s.rfind("click", 0), std::string::npos) << s;
}

// Space and Return each click the focused button. Tab from btnB wraps back to btnA, so lbPlain and
// ctx are not reached by Tab here.
TEST_F(Events, KeysFocusAndContextMenu) {
  a_->SetFocus();
  Key(win::WM_KEYDOWN, win::VK_SPACE);
  Key(win::WM_KEYDOWN, win::VK_TAB);
  EXPECT_EQ(pm_.GetFocus(), b_);
  Key(win::WM_KEYDOWN, win::VK_RETURN);
  Key(win::WM_KEYDOWN, win::VK_TAB);  // wraps around
  EXPECT_EQ(pm_.GetFocus(), a_);
  // (20,60) lies in ctx. The right press focuses it, and the release sends menu with the release
  // point (25,61) in lParam.
  Send(win::WM_RBUTTONDOWN, 20, 60);
  Send(win::WM_RBUTTONUP, 25, 61);
  EXPECT_EQ(rec_.seen, (std::vector<std::string>{"setfocus:btnA", "click:btnA", "killfocus:btnA", "setfocus:btnB",
                                                 "click:btnB", "killfocus:btnB", "setfocus:btnA", "killfocus:btnA",
                                                 "setfocus:ctx", "menu:ctx"}));
  EXPECT_EQ(win::GET_X_LPARAM(rec_.last.lParam), 25);
  EXPECT_EQ(win::GET_Y_LPARAM(rec_.last.lParam), 61);
}

// vlList starts at y 80, so with 30-pixel rows y 95 hits row0 (80-110). The click handler removes
// row0 while its own click is being delivered. The test expects one click, 19 rows left, and no
// focus or pushed control still pointing at the removed row.
TEST_F(Events, AControlRemovedByItsOwnClickIsDestroyedAfterTheMessage) {
  auto* list = dynamic_cast<CContainerUI*>(pm_.FindControl("vlList"));
  for (int i = 0; i < 20; ++i) {
    CControlUI* row = list->AddNew<CControlUI>();
    row->SetName("row" + std::to_string(i));
    row->SetFixedHeight(30);
    row->SetClickable(true);
  }
  pm_.UpdateLayout();
  int clicked = 0;
  rec_.onNotify = [&](TNotifyUI& msg) {
    if (msg.sType != kNotifyClick) return;
    ++clicked;
    list->Remove(msg.pSender);  // the sender goes away inside its own notification
  };
  Send(win::WM_MOUSEMOVE, 10, 95);
  Send(win::WM_LBUTTONDOWN, 10, 95);
  Send(win::WM_LBUTTONUP, 10, 95);
  EXPECT_EQ(clicked, 1);
  EXPECT_EQ(list->GetCount(), 19);
  EXPECT_EQ(pm_.FindControl("row0"), nullptr);
  EXPECT_EQ(pm_.GetFocus(), nullptr);
  EXPECT_EQ(pm_.GetPushed(), nullptr);
  // Rows are only repositioned by a layout. After it, row1 takes the 80-110 slot under the
  // pointer.
  pm_.UpdateLayout();
  // The next row moved up under the pointer and reacts normally.
  Send(win::WM_MOUSEMOVE, 11, 95);
  EXPECT_EQ(pm_.GetHot(), pm_.FindControl("row1"));

  // The wheel over a row scrolls its list.
  Send(win::WM_MOUSEWHEEL, 10, 95, static_cast<win::WPARAM>(win::MAKEWPARAM(0, -2 * win::WHEEL_DELTA)));
  EXPECT_EQ(list->GetScrollPos().cy, 2 * list->GetScrollLineSize());
}

}  // namespace
}  // namespace dui
