#include "pod_process.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <vector>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr qsizetype readChunk = 32 * 1024;

void setNonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void runChild(const char *dir, char *const argv[], char *const envp[], int reportFd) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD, SIGQUIT})
        ::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (::chdir(dir) != 0) {
        const int error = errno;
        [[maybe_unused]] auto n = ::write(reportFd, &error, sizeof error);
        ::_exit(127);
    }
    // The command is looked up in the child's own PATH, as a container runtime does.
    environ = const_cast<char **>(envp);
    ::execvp(argv[0], argv);
    const int error = errno;
    [[maybe_unused]] auto n = ::write(reportFd, &error, sizeof error);
    ::_exit(127);
}

} // namespace

PodProcess::PodProcess(QObject *parent) : QObject(parent) {}

PodProcess::~PodProcess() {
    kill();
}

bool PodProcess::start(const Options &options) {
    m_error.clear();
    m_execErrno = 0;
    auto fail = [this](int error) {
        m_execErrno = error;
        m_error = QString::fromLocal8Bit(std::strerror(error));
        return false;
    };
    if (options.command.isEmpty())
        return fail(ENOENT);
    m_tty = options.tty;
    // Everything the child needs, prepared before fork: after it only plain calls.
    std::vector<QByteArray> argStore, envStore;
    for (const QString &arg : options.command)
        argStore.push_back(arg.toUtf8());
    for (const QString &item : options.environment)
        envStore.push_back(item.toUtf8());
    std::vector<char *> argv, envp;
    for (QByteArray &a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (QByteArray &e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const QByteArray dir = options.workingDirectory.toLocal8Bit();

    // The child reports a failed exec through this pipe; it closes unused on success.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return fail(errno);
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    pid_t pid;
    if (m_tty) {
        winsize size{};
        size.ws_col = (unsigned short)options.columns;
        size.ws_row = (unsigned short)options.rows;
        int master = -1;
        pid = ::forkpty(&master, nullptr, nullptr, &size);
        if (pid == 0)
            runChild(dir.constData(), argv.data(), envp.data(), report[1]);
        if (pid > 0) {
            ::fcntl(master, F_SETFD, FD_CLOEXEC);
            m_inputFd = m_outputFd = master;
        }
    } else {
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
            ::pipe2(err, O_CLOEXEC) != 0) {
            const int error = errno;
            for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1], report[0], report[1]}) {
                if (fd >= 0)
                    ::close(fd);
            }
            return fail(error);
        }
        pid = ::fork();
        if (pid == 0) {
            ::setsid(); // a group of its own, killed as one
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            runChild(dir.constData(), argv.data(), envp.data(), report[1]);
        }
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        if (pid > 0) {
            m_inputFd = in[1];
            m_outputFd = out[0];
            m_errorFd = err[0];
        } else {
            ::close(in[1]);
            ::close(out[0]);
            ::close(err[0]);
        }
    }
    ::close(report[1]);
    if (pid < 0) {
        const int error = errno;
        ::close(report[0]);
        return fail(error);
    }
    m_pid = pid;
    m_group = pid; // forkpty and setsid made it a session and group leader
    int childErrno = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &childErrno, sizeof childErrno);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == sizeof childErrno) {
        kill();
        return fail(childErrno);
    }

    for (int fd : {m_inputFd, m_outputFd, m_errorFd}) {
        if (fd >= 0)
            setNonBlocking(fd);
    }
    m_outputNotifier = new QSocketNotifier(m_outputFd, QSocketNotifier::Read, this);
    connect(m_outputNotifier, &QSocketNotifier::activated, this, [this] { readFrom(1); });
    if (m_errorFd >= 0) {
        m_errorNotifier = new QSocketNotifier(m_errorFd, QSocketNotifier::Read, this);
        connect(m_errorNotifier, &QSocketNotifier::activated, this, [this] { readFrom(2); });
    }
    m_inputNotifier = new QSocketNotifier(m_inputFd, QSocketNotifier::Write, this);
    m_inputNotifier->setEnabled(false);
    connect(m_inputNotifier, &QSocketNotifier::activated, this, &PodProcess::flushInput);
    m_reaper = new QTimer(this);
    connect(m_reaper, &QTimer::timeout, this, &PodProcess::checkExited);
    m_reaper->start(reapIntervalMs);
    return true;
}

void PodProcess::readFrom(int channel) {
    const int fd = channel == 1 ? m_outputFd : m_errorFd;
    QSocketNotifier *notifier = channel == 1 ? m_outputNotifier : m_errorNotifier;
    if (fd < 0 || m_paused)
        return;
    QByteArray buffer(readChunk, Qt::Uninitialized);
    const ssize_t n = ::read(fd, buffer.data(), size_t(buffer.size()));
    if (n > 0) {
        buffer.truncate(n);
        Q_EMIT output(channel, buffer);
        return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    // End of output (EIO on a terminal whose other side is closed): stop watching it.
    if (notifier)
        notifier->setEnabled(false);
}

void PodProcess::write(const QByteArray &bytes) {
    if (m_inputFd < 0 || m_inputClosing)
        return;
    m_input.append(bytes);
    flushInput();
}

void PodProcess::flushInput() {
    while (!m_input.isEmpty() && m_inputFd >= 0) {
        const ssize_t n = ::write(m_inputFd, m_input.constData(), size_t(m_input.size()));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN)
                m_input.clear(); // the child is gone; its end is seen by the reaper
            break;
        }
        m_input.remove(0, n);
    }
    if (m_inputNotifier)
        m_inputNotifier->setEnabled(!m_input.isEmpty());
    if (m_input.isEmpty()) {
        if (m_inputClosing && !m_tty && m_inputFd >= 0) {
            if (m_inputNotifier) {
                m_inputNotifier->setEnabled(false);
                m_inputNotifier->deleteLater();
                m_inputNotifier = nullptr;
            }
            ::close(m_inputFd);
            m_inputFd = -1;
        }
        Q_EMIT inputDrained();
    }
}

void PodProcess::closeInput() {
    if (m_inputClosing)
        return;
    m_inputClosing = true;
    if (m_tty) {
        // A terminal has no end of input of its own: the line discipline's EOF character.
        m_inputClosing = false;
        write(QByteArray(1, '\x04'));
        m_inputClosing = true;
        return;
    }
    flushInput();
}

void PodProcess::resize(int columns, int rows) {
    if (!m_tty || m_outputFd < 0)
        return;
    winsize size{};
    size.ws_col = (unsigned short)std::clamp(columns, 1, 1000);
    size.ws_row = (unsigned short)std::clamp(rows, 1, 1000);
    ::ioctl(m_outputFd, TIOCSWINSZ, &size);
}

void PodProcess::setOutputPaused(bool paused) {
    m_paused = paused;
    if (m_outputNotifier)
        m_outputNotifier->setEnabled(!paused);
    if (m_errorNotifier)
        m_errorNotifier->setEnabled(!paused);
}

void PodProcess::checkExited() {
    if (m_pid <= 0)
        return;
    int status = 0;
    const pid_t done = ::waitpid(pid_t(m_pid), &status, WNOHANG);
    if (done == 0)
        return;
    m_reaper->stop();
    m_pid = -1;
    // What the command wrote before it ended is still in the pipes or the terminal.
    for (int channel : {1, 2}) {
        const int fd = channel == 1 ? m_outputFd : m_errorFd;
        if (fd < 0)
            continue;
        QByteArray buffer(readChunk, Qt::Uninitialized);
        for (int i = 0; i < 64; ++i) { // bounded: a background job may keep writing
            const ssize_t n = ::read(fd, buffer.data(), size_t(buffer.size()));
            if (n <= 0)
                break;
            Q_EMIT output(channel, buffer.left(n));
        }
    }
    int code = 0;
    if (done > 0 && WIFEXITED(status))
        code = WEXITSTATUS(status);
    else if (done > 0 && WIFSIGNALED(status))
        code = 128 + WTERMSIG(status);
    kill(); // what the command left behind in its group goes with it
    Q_EMIT exited(code);
}

void PodProcess::stop() {
    kill();
}

void PodProcess::closeFds() {
    // This may run inside one of the notifiers' own signals: off now, deleted later.
    for (QSocketNotifier *notifier : {m_outputNotifier, m_errorNotifier, m_inputNotifier}) {
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
    m_outputNotifier = m_errorNotifier = m_inputNotifier = nullptr;
    for (int *fd : {&m_inputFd, &m_outputFd, &m_errorFd}) {
        if (*fd >= 0 && !(fd != &m_inputFd && *fd == m_inputFd))
            ::close(*fd);
    }
    m_inputFd = m_outputFd = m_errorFd = -1;
}

void PodProcess::kill() {
    if (m_group > 0) {
        ::kill(-pid_t(m_group), SIGKILL); // its group: the shell and what it started
        m_group = -1;
    }
    if (m_pid > 0) {
        const pid_t pid = pid_t(m_pid);
        ::kill(pid, SIGKILL);
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }
    if (m_reaper)
        m_reaper->stop();
    closeFds();
}
