// The UI-thread contract, checked in every build (the test build included, whatever
// NDEBUG says): windows, the toolkit and the browser handler are used from the UI
// thread only. A call from another thread is a bug that corrupts state silently, so it
// is reported and the process stops there.
#pragma once

namespace win {

// True on the UI thread, and on every thread while no UI thread is bound yet (the
// parsers and models of the toolkit are used without a display, from tests and tools).
bool MayTouchUi();
// Reports "<where> called off the UI thread" to the log and to standard error, then aborts.
[[noreturn]] void UiThreadViolation(const char* where);

}  // namespace win

// At the entry of a function that only the UI thread may call.
#define QALM_CHECK_UI_THREAD()                                     \
  do {                                                             \
    if (!::win::MayTouchUi()) ::win::UiThreadViolation(__func__); \
  } while (false)
