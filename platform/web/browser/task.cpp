// Posted tasks go through the window layer's queue, so they keep their order with
// posted window messages.
#include "web/task.h"

#include "win/message.h"

namespace web {

void PostTask(std::function<void()> task) { win::PostTask(std::move(task)); }

bool CurrentlyOnUiThread() { return win::IsUiThread(); }

}  // namespace web
