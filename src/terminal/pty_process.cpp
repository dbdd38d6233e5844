#include "terminal/pty_process.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// Terminal sizes beyond this are a caller's mistake, not a window.
constexpr int maxCells = 4096;
// What is still in the terminal after the child has gone, read at most once more.
constexpr qsizetype drainLimit = 1024 * 1024;
// Without a pidfd, how often the child is polled for its end.
constexpr int exitPollMs = 50;

int clampCells(int n) {
    return std::clamp(n, 1, maxCells);
}

void sleepMs(int ms) {
    timespec ts{0, long(ms) * 1000000L};
    while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
    }
}

void signalGroup(pid_t pid, int sig) {
    // The child leads its own session and process group: the group takes what the shell
    // started in the foreground with it.
    ::kill(-pid, sig);
    ::kill(pid, sig);
}

} // namespace

PtyProcess::PtyProcess(QObject *parent) : QObject(parent) {}

PtyProcess::~PtyProcess() {
    delete m_readNotifier;
    delete m_writeNotifier;
    delete m_exitNotifier;
    m_readNotifier = m_writeNotifier = m_exitNotifier = nullptr;
    if (m_pid > 0 && !m_reaped) {
        // A short grace so that the program can end cleanly, then SIGKILL, which the kernel
        // carries out at once: the wait after it is brief.
        signalGroup(m_pid, SIGHUP);
        signalGroup(m_pid, SIGTERM);
        int status = 0;
        pid_t r = 0;
        for (int i = 0; i < 40 && r == 0; ++i) {
            r = ::waitpid(m_pid, &status, WNOHANG);
            if (r == 0)
                sleepMs(5);
        }
        if (r == 0) {
            signalGroup(m_pid, SIGKILL);
            while (::waitpid(m_pid, &status, 0) == -1 && errno == EINTR) {
            }
        }
        m_reaped = true;
    }
    closeMaster();
    if (m_pidfd >= 0)
        ::close(m_pidfd);
}

bool PtyProcess::start(const QStringList &argv, int cols, int rows) {
    if (m_pid > 0) {
        m_errorString = QStringLiteral("already started");
        return false;
    }
    if (argv.isEmpty() || argv.first().isEmpty()) {
        m_errorString = QStringLiteral("no program to run");
        return false;
    }

    // Everything the child needs is made before fork(): after it, only async-signal-safe calls.
    std::vector<QByteArray> args;
    args.reserve(size_t(argv.size()));
    for (const QString &a : argv)
        args.push_back(a.toLocal8Bit());
    std::vector<char *> cargs;
    for (QByteArray &a : args)
        cargs.push_back(a.data());
    cargs.push_back(nullptr);

    std::vector<QByteArray> env;
    for (char **e = environ; e && *e; ++e) {
        const QByteArray entry(*e);
        // The terminal's own size comes from TIOCSWINSZ, not from inherited variables.
        if (entry.startsWith("TERM=") || entry.startsWith("COLUMNS=") || entry.startsWith("LINES="))
            continue;
        env.push_back(entry);
    }
    env.push_back(QByteArrayLiteral("TERM=xterm-256color"));
    std::vector<char *> cenv;
    for (QByteArray &e : env)
        cenv.push_back(e.data());
    cenv.push_back(nullptr);

    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(clampCells(cols));
    ws.ws_row = static_cast<unsigned short>(clampCells(rows));

    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) {
        m_errorString = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (pid == 0) {
        // The child: default signal handling and mask (ignored signals survive exec), no file
        // of ours beyond the terminal.
        for (int s = 1; s < NSIG; ++s)
            ::signal(s, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::close_range(3, ~0U, 0);
        ::execvpe(cargs[0], cargs.data(), cenv.data());
        ::_exit(127);
    }

    m_pid = pid;
    m_master = master;
    ::fcntl(m_master, F_SETFD, ::fcntl(m_master, F_GETFD) | FD_CLOEXEC);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);

    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &PtyProcess::onReadable);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &PtyProcess::flushPending);

    // A pidfd becomes readable when the child ends, even while a grandchild keeps the terminal
    // open; older kernels get a poll instead.
    m_pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (m_pidfd >= 0) {
        ::fcntl(m_pidfd, F_SETFD, FD_CLOEXEC);
        m_exitNotifier = new QSocketNotifier(m_pidfd, QSocketNotifier::Read, this);
        connect(m_exitNotifier, &QSocketNotifier::activated, this, &PtyProcess::checkChild);
    } else {
        m_exitPoll = new QTimer(this);
        m_exitPoll->setInterval(exitPollMs);
        connect(m_exitPoll, &QTimer::timeout, this, &PtyProcess::checkChild);
        m_exitPoll->start();
    }
    return true;
}

PtyProcess::ReadEnd PtyProcess::readMaster(qsizetype budget, qsizetype *got) {
    if (m_master < 0)
        return ReadEnd::Closed;
    QByteArray chunk;
    char buf[16384];
    ReadEnd end = ReadEnd::Budget;
    while (chunk.size() < budget) {
        const auto want = size_t(std::min<qsizetype>(qsizetype(sizeof buf), budget - chunk.size()));
        const ssize_t n = ::read(m_master, buf, want);
        if (n > 0) {
            chunk.append(buf, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            end = ReadEnd::Empty;
            break;
        }
        // EIO (or 0): nobody holds the terminal's other end any more, and all it wrote has
        // been read. The child's end is reported by the pidfd or the poll.
        if (m_readNotifier)
            m_readNotifier->setEnabled(false);
        end = ReadEnd::Closed;
        break;
    }
    if (got)
        *got = chunk.size();
    if (!chunk.isEmpty())
        Q_EMIT output(chunk);
    return end;
}

void PtyProcess::onReadable() {
    qsizetype got = 0;
    const ReadEnd end = readMaster(m_readChunkLimit, &got);
    if (!m_reaped)
        return;
    // The child has gone: its last words come before its end, in the same bounded chunks.
    // Only a grandchild that keeps the terminal open and writes on can leave more than the
    // drain limit (or an empty terminal that is not closed): it is cut off here.
    m_drainLeft -= got;
    if (end == ReadEnd::Budget && m_drainLeft > 0)
        return;
    finish();
}

void PtyProcess::write(const QByteArray &bytes) {
    if (m_master < 0 || bytes.isEmpty())
        return;
    if (m_pending.size() + bytes.size() > maxPendingWrite)
        return;
    m_pending.append(bytes);
    flushPending();
}

void PtyProcess::flushPending() {
    while (!m_pending.isEmpty() && m_master >= 0) {
        const ssize_t n = ::write(m_master, m_pending.constData(), size_t(m_pending.size()));
        if (n > 0) {
            m_pending.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        m_pending.clear(); // the terminal is gone
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(!m_pending.isEmpty());
}

void PtyProcess::resize(int cols, int rows) {
    if (m_master < 0)
        return;
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(clampCells(cols));
    ws.ws_row = static_cast<unsigned short>(clampCells(rows));
    ::ioctl(m_master, TIOCSWINSZ, &ws);
}

void PtyProcess::terminate() {
    if (!isRunning() || m_terminating)
        return;
    m_terminating = true;
    signalGroup(m_pid, SIGHUP);
    signalGroup(m_pid, SIGTERM);
    m_killTimer = new QTimer(this);
    m_killTimer->setSingleShot(true);
    connect(m_killTimer, &QTimer::timeout, this, [this] {
        if (isRunning())
            signalGroup(m_pid, SIGKILL);
    });
    m_killTimer->start(m_killGraceMs);
}

void PtyProcess::checkChild() {
    if (m_pid <= 0 || m_reaped)
        return;
    int status = 0;
    const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
    if (r == m_pid)
        reap(status);
}

void PtyProcess::reap(int status) {
    m_reaped = true;
    m_status = status;
    m_drainLeft = drainLimit;
    if (m_exitNotifier)
        m_exitNotifier->setEnabled(false);
    if (m_exitPoll)
        m_exitPoll->stop();
    if (m_killTimer)
        m_killTimer->stop();
    if (m_master < 0) {
        finish();
        return;
    }
    if (m_readNotifier)
        m_readNotifier->setEnabled(true);
    onReadable();
}

void PtyProcess::finish() {
    if (m_finished)
        return;
    m_finished = true;
    closeMaster();
    if (WIFSIGNALED(m_status))
        Q_EMIT finished(WTERMSIG(m_status), true);
    else
        Q_EMIT finished(WEXITSTATUS(m_status), false);
}

void PtyProcess::closeMaster() {
    // Possibly inside one of their own signals: they go once it has returned, disabled before
    // their descriptor is closed.
    for (QSocketNotifier *n : {m_readNotifier, m_writeNotifier}) {
        if (n) {
            n->setEnabled(false);
            n->deleteLater();
        }
    }
    m_readNotifier = m_writeNotifier = nullptr;
    m_pending.clear();
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
}
