// Work for the browser framework's UI thread, which is the GTK main thread.
#pragma once

#include <functional>

namespace web {

// Runs task on the UI thread from the main loop, after the caller returns. Any thread.
void PostTask(std::function<void()> task);
// True on the thread that runs the GTK main loop (the one that initialised the context).
bool CurrentlyOnUiThread();

}  // namespace web
