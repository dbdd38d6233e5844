#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class QSocketNotifier;
class QTimer;

// A command run for `kubectl exec`: under a pseudo-terminal when the client asked for a TTY
// (stdout and stderr are then one), with pipes otherwise. The child gets a small environment of
// its own (nothing of the server's), starts in the pod's scratch directory and dies with this
// object: its whole process group is killed and reaped, and it is killed by the kernel too if
// the server itself dies first.
class PodProcess : public QObject {
    Q_OBJECT

public:
    struct Options {
        QStringList command;
        QString workingDirectory;
        QStringList environment; // "NAME=value"
        bool tty = false;
        int columns = 80;
        int rows = 24;
    };

    explicit PodProcess(QObject *parent = nullptr);
    ~PodProcess() override;

    // Starts the command; false when it could not run (see errorString(), execErrno()).
    [[nodiscard]] bool start(const Options &options);
    [[nodiscard]] QString errorString() const { return m_error; }
    // errno of the failed start: ENOENT when the command is not found.
    [[nodiscard]] int execErrno() const { return m_execErrno; }
    [[nodiscard]] bool isRunning() const { return m_pid > 0; }

    // Input for the child's stdin, kept while the child does not read it.
    void write(const QByteArray &bytes);
    void closeInput();
    [[nodiscard]] qsizetype pendingInput() const { return m_input.size(); }
    void resize(int columns, int rows);
    // Stops reading the child's output (the client is behind), or goes on.
    void setOutputPaused(bool paused);
    // Kills the command now (its group too) and reaps it; nothing is emitted after this.
    void stop();

    // How often the child's end is looked for: a command that exits while a background job it
    // started keeps the terminal open still ends the exec.
    static constexpr int reapIntervalMs = 50;

Q_SIGNALS:
    void output(int channel, const QByteArray &bytes); // 1 stdout, 2 stderr
    void inputDrained();
    // The command ended: its exit code (128 + signal when killed), after its last output.
    void exited(int code);

private:
    void readFrom(int channel);
    void flushInput();
    void checkExited();
    void closeFds();
    void kill();

    qint64 m_pid = -1;   // until reaped
    qint64 m_group = -1; // until killed
    QString m_error;
    int m_execErrno = 0;
    int m_inputFd = -1;  // the terminal's master, or the stdin pipe
    int m_outputFd = -1; // the master again, or the stdout pipe
    int m_errorFd = -1;  // the stderr pipe (no TTY)
    bool m_tty = false;
    bool m_inputClosing = false;
    bool m_paused = false;
    QByteArray m_input;
    QSocketNotifier *m_outputNotifier = nullptr;
    QSocketNotifier *m_errorNotifier = nullptr;
    QSocketNotifier *m_inputNotifier = nullptr;
    QTimer *m_reaper = nullptr;
};
