#include "platform/termination_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <array>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The write end of the pipe from the signal handler to the event loop. A signal handler may
// only do async-signal-safe things: writing one byte is one.
int g_signalWriteEnd = -1;

void forwardSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalWriteEnd, &byte, 1);
}

} // namespace

void onTerminationSignals(std::function<void()> handler) {
    std::array<int, 2> ends{};
    if (g_signalWriteEnd >= 0 ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0)
        return;
    g_signalWriteEnd = ends[0];
    auto *notifier =
        new QSocketNotifier(ends[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [fd = ends[1], handler = std::move(handler)] {
                         char bytes[16];
                         [[maybe_unused]] const ssize_t read = ::read(fd, bytes, sizeof bytes);
                         handler();
                     });
    struct sigaction action = {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}
