#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <sys/types.h>

class QSocketNotifier;
class QTimer;

// One program under a pseudo-terminal: kubectl keeps a TTY only when its stdin is one. The
// program runs from an argv (execvp, no shell in between) as the leader of its own session with
// TERM=xterm-256color. Output is read from the non-blocking master in bounded chunks per
// event-loop turn, so a flood cannot starve the GUI; the child is always reaped, its end
// reported once by finished(), and the destructor leaves neither an orphan nor a zombie.
class PtyProcess : public QObject {
    Q_OBJECT

public:
    explicit PtyProcess(QObject *parent = nullptr);
    ~PtyProcess() override;

    PtyProcess(const PtyProcess &) = delete;
    PtyProcess &operator=(const PtyProcess &) = delete;

    // Starts argv[0] (looked up on PATH) with a terminal of cols x rows. False (and
    // errorString()) when the terminal or the process could not be made; a program that is not
    // found ends with code 127 through finished(). One start per object.
    bool start(const QStringList &argv, int cols, int rows);

    // Queued behind earlier writes while the program does not read; at most maxPendingWrite
    // bytes wait, beyond that input is dropped (a stuck program cannot make us grow unbounded).
    void write(const QByteArray &bytes);
    // The terminal's size in cells: the kernel tells the program (SIGWINCH).
    void resize(int cols, int rows);
    // SIGHUP and SIGTERM to the program's process group now, SIGKILL after the grace period.
    // Never waits: finished() follows once the child is reaped.
    void terminate();

    [[nodiscard]] bool isRunning() const { return m_pid > 0 && !m_reaped; }
    [[nodiscard]] pid_t pid() const { return m_pid; }
    [[nodiscard]] QString errorString() const { return m_errorString; }
    // How long terminate() waits before SIGKILL (tests shorten it).
    void setKillGraceMs(int ms) { m_killGraceMs = ms; }
    // Bytes read from the master per event-loop turn at most.
    void setReadChunkLimit(qsizetype bytes) { m_readChunkLimit = bytes; }

    static constexpr qsizetype maxPendingWrite = 1024 * 1024;

Q_SIGNALS:
    void output(const QByteArray &bytes);
    // code: the exit code, or the signal's number when crashed (ended by a signal).
    void finished(int code, bool crashed);

private:
    // Why a read stopped: its budget was used (more may wait), nothing was waiting, or no one
    // holds the terminal's other end any more.
    enum class ReadEnd { Budget, Empty, Closed };

    ReadEnd readMaster(qsizetype budget, qsizetype *got = nullptr);
    void onReadable();
    void flushPending();
    void checkChild();
    void reap(int status);
    void finish();
    void closeMaster();

    pid_t m_pid = -1;
    int m_master = -1;
    int m_pidfd = -1;
    bool m_reaped = false;
    bool m_finished = false;
    int m_status = 0;
    qsizetype m_drainLeft = 0;
    bool m_terminating = false;
    int m_killGraceMs = 1500;
    qsizetype m_readChunkLimit = 64 * 1024;
    QByteArray m_pending;
    QString m_errorString;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QSocketNotifier *m_exitNotifier = nullptr;
    QTimer *m_exitPoll = nullptr;
    QTimer *m_killTimer = nullptr;
};
