// A virtual X server of our own: Xvfb started with -displayfd, which makes it pick a free
// display number itself and write it to us once it accepts connections (no race with other
// servers starting at the same time), and with -noreset: by default the server resets itself
// when its last client disconnects, and drops a client that is connecting at that moment.
// own_display runs every GL test on one; vevra-bench starts one when there is no display.
//
// The server is a child that dies with this process however it ends (PR_SET_PDEATHSIG), so a
// process killed by a timeout leaves no server behind.
#pragma once

#include <sys/types.h>

#include <string>

// Forks a child that dies with this process; returns its id, 0 in the child, -1 when fork
// failed.
pid_t forkTied();

// Starts the server and waits until it accepts connections. Returns its process id and sets
// `display` to its name (":N"), or returns -1 with the reason in `error`.
pid_t startVirtualDisplay(std::string& display, std::string& error);

// Asks the server to end and waits for it; kills it when it does not end soon.
void endVirtualDisplay(pid_t server);
