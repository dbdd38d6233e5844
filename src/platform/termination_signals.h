#pragma once

#include <functional>

// SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C in the terminal, `kill`) end the application
// the normal way instead of killing it on the spot: `handler` runs on the GUI thread's event
// loop, where it is safe to quit, so that the kubectl processes still running (followed logs
// among them) are ended on the way out. Once per process; the event loop must be running for
// the handler to run.
void onTerminationSignals(std::function<void()> handler);
