#pragma once

#include "pod_process.h"
#include "spdy_session.h"

#include <QStringList>
#include <QTimer>

// `kubectl exec` over SPDY with the v4.channel.k8s.io protocol, as the kubelet serves it: the
// client opens its streams (error, then stdin, stdout, stderr, resize as asked), the command
// starts once all are there, its output goes to stdout/stderr, stdin and resize messages go to
// it, and at its end the error stream carries the v4 Status (success, or NonZeroExitCode with
// the code) before everything closes. A command that cannot start (not found, as in an image
// without a shell) gets the runtime's failure as an InternalError Status.
class ExecSession : public SpdySession {
    Q_OBJECT

public:
    struct Options {
        QStringList command;
        QString container;
        QString workingDirectory;
        QStringList environment;
        bool stdinWanted = false;
        bool stdoutWanted = true;
        bool stderrWanted = true;
        bool tty = false;
        bool hasShell = true; // false: no executable exists in this container
    };

    explicit ExecSession(Options options, QObject *parent = nullptr);

    // How long the client has to open its streams, as the kubelet waits.
    static constexpr int streamWaitMs = 30000;
    // With a terminal, how long the command waits for the client's first size: kubectl sends
    // it right after the streams, and a shell started before it would take 80x24 for its first
    // prompt and answers.
    static constexpr int sizeWaitMs = 2000;
    // A resize message longer than this is not one.
    static constexpr qsizetype maxResizeLine = 256;

protected:
    bool streamOpened(quint32 id, const spdy::Frame &synStream) override;
    void streamData(quint32 id, const QByteArray &data) override;
    void streamClosed(quint32 id, bool reset) override;
    void connectionEnded() override;
    void outputUnblocked() override;
    [[nodiscard]] qsizetype heldInput() const override;

private:
    void startIfReady();
    void run();
    void onOutput(int channel, const QByteArray &bytes);
    void onExited(int code);
    void endWith(const QByteArray &status);
    void applyResize(const QByteArray &line);

    Options m_options;
    quint32 m_error = 0, m_stdin = 0, m_stdout = 0, m_stderr = 0, m_resize = 0;
    QByteArray m_resizeBuffer;
    int m_columns = 0, m_rows = 0; // the last size asked for, applied at start
    QByteArray m_earlyInput;       // stdin that came before the command started
    bool m_earlyInputEnded = false;
    PodProcess *m_process = nullptr;
    bool m_started = false;
    bool m_ended = false;
    QTimer m_streamWait;
    QTimer m_sizeWait;
    bool m_sizeWaitOver = false;
};
