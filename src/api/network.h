// Whether the machine has any network connection.
#pragma once

// True when an interface other than loopback is up with an address, or the desktop's
// network monitor reports a network. Any thread.
bool IsNetworkConnected();
