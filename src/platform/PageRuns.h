// Page runs in one process. On the desktop every page (menus, race, score board) is a
// process of its own that the previous one starts. A host that can run only one process
// (the browser) runs them one after the other instead: starting "a new instance" queues
// its command line and ends the current run; the entry then starts the next run with it.
#pragma once

#include "platform/Text.h"

namespace os {

// Whether this host runs every page in this one process.
bool pageRunsInProcess();

// Called by the entry after a page run returned: true when a next run was queued. Its
// command line is then the one os::commandLine answers, and the values the ended run
// handed over are the ones os::takeOver answers. Always false on the desktop.
bool startNextPageRun();

namespace detail {
// The instance start of a one-process host: keeps the command line for the next run and
// asks the running page's main window to close, as the new instance's handshake would.
bool queuePageRun(WStringView commandLine);
// The current run's command line (the host's first one before any queued run).
const WString& currentPageRunLine();
}  // namespace detail

}  // namespace os
