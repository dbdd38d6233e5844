#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class PtyProcess;
class TerminalScreen;

// A program under a terminal and its screen, joined: the program's output feeds the screen, the
// screen's answers and the user's keys go to the program, and a resize reaches both. The
// screen outlives the program: once it ends, what it wrote stays readable beside its exit text.
// Every property notifies through changed().
class TerminalSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList argv READ argv WRITE setArgv NOTIFY changed)
    Q_PROPERTY(bool running READ isRunning NOTIFY changed)
    Q_PROPERTY(bool ended READ hasEnded NOTIFY changed)
    Q_PROPERTY(int exitCode READ exitCode NOTIFY changed)
    Q_PROPERTY(bool crashed READ crashed NOTIFY changed)
    Q_PROPERTY(QString exitText READ exitText NOTIFY changed)

public:
    explicit TerminalSession(QObject *parent = nullptr);
    explicit TerminalSession(const QStringList &argv, QObject *parent = nullptr);
    ~TerminalSession() override;

    [[nodiscard]] QStringList argv() const { return m_argv; }
    // Before start() only.
    void setArgv(const QStringList &argv);

    // Starts the program with the screen's current size. False when it could not be started
    // (the session has then ended, exitText says why).
    Q_INVOKABLE bool start();
    // The program is asked to end (then killed after a grace); finished follows.
    Q_INVOKABLE void terminate();
    void resize(int cols, int rows);

    [[nodiscard]] TerminalScreen *screen() const { return m_screen; }
    [[nodiscard]] PtyProcess *process() const { return m_process; }

    [[nodiscard]] bool isRunning() const { return m_started && !m_ended; }
    [[nodiscard]] bool hasEnded() const { return m_ended; }
    [[nodiscard]] int exitCode() const { return m_exitCode; }
    [[nodiscard]] bool crashed() const { return m_crashed; }
    [[nodiscard]] QString exitText() const { return m_exitText; }

    // Reads how a program ended: the last bytes it wrote (at most outputTailLimit; `complete`
    // when that is all it wrote) and its exit code. A text says better than the code what
    // happened; none keeps the usual exit text. Asked only when the program exited (not when it
    // was ended by a signal); set before start().
    using ExitReader =
        std::function<std::optional<QString>(const QByteArray &tail, bool complete, int code)>;
    void setExitReader(ExitReader reader) { m_exitReader = std::move(reader); }
    static constexpr qsizetype outputTailLimit = 8192;

Q_SIGNALS:
    void changed();
    // Once, when the program has ended (or failed to start).
    void finished(int code, bool crashed);

private:
    void onFinished(int code, bool crashed);
    void keepTail(const QByteArray &bytes);

    QStringList m_argv;
    TerminalScreen *m_screen = nullptr;
    PtyProcess *m_process = nullptr;
    bool m_started = false;
    bool m_ended = false;
    int m_exitCode = 0;
    bool m_crashed = false;
    QString m_exitText;
    ExitReader m_exitReader;
    QByteArray m_outputTail;
    qint64 m_outputBytes = 0;
};
