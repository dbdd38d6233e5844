#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

class KubectlService;
struct CommandResult;

// One local port forwarded to a pod's port by a kubectl port-forward run of the service (a
// registered run: it ends with stop(), with the cluster, at quit, and with this object). The
// state follows what kubectl says: Starting until it reports the address it listens on, Active
// from then on, Failed with kubectl's own words when it ends by itself, Stopped once it has ended
// after stop(). The service must outlive the object.
class PortForward : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString pod READ pod CONSTANT)
    Q_PROPERTY(QString namespaceName READ namespaceName CONSTANT)
    Q_PROPERTY(int remotePort READ remotePort CONSTANT)
    Q_PROPERTY(State state READ state NOTIFY changed)
    // The port kubectl listens on (0 until Active; kept after the end).
    Q_PROPERTY(int localPort READ localPort NOTIFY changed)
    // "127.0.0.1:PORT" once Active, else empty.
    Q_PROPERTY(QString address READ address NOTIFY changed)
    // What kubectl said on standard error (plain text, its last kMaxErrorBytes), or why the
    // forward did not run. An Active forward may have one too: a connection it could not carry.
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    enum class State { Starting, Active, Failed, Stopped };
    Q_ENUM(State)

    // kubectl's standard error is kept up to this, its newest lines; a line of standard output
    // longer than kMaxLineBytes is no report of an address and is skipped.
    static constexpr qsizetype kMaxErrorBytes = 4096;
    static constexpr qsizetype kMaxLineBytes = 1024;

    // `localPort` absent: any free port, which kubectl chooses and reports.
    PortForward(KubectlService &service, QString pod, QString ns, std::optional<int> localPort,
                int remotePort, QObject *parent = nullptr);
    // Ends the run if it is still going.
    ~PortForward() override;

    // Starts kubectl; once only.
    void start();
    // Ends kubectl; the state becomes Stopped when it has ended.
    Q_INVOKABLE void stop();

    [[nodiscard]] const QString &pod() const { return m_pod; }
    [[nodiscard]] const QString &namespaceName() const { return m_namespace; }
    [[nodiscard]] const std::optional<int> &requestedLocalPort() const { return m_requestedLocal; }
    [[nodiscard]] int remotePort() const { return m_remotePort; }
    [[nodiscard]] State state() const { return m_state; }
    [[nodiscard]] int localPort() const { return m_localPort; }
    [[nodiscard]] QString address() const;
    [[nodiscard]] const QString &errorText() const { return m_errorText; }
    [[nodiscard]] bool hasEnded() const {
        return m_state == State::Failed || m_state == State::Stopped;
    }

    // The local port in kubectl's line "Forwarding from 127.0.0.1:PORT -> REMOTE" (without its
    // line break), when that line reports a forward to `remotePort`; else nothing.
    [[nodiscard]] static std::optional<int> reportedPort(QByteArrayView line, int remotePort);
    // kubectl's words made fit to show: decoded as UTF-8 (bad bytes replaced), control
    // characters other than line breaks and tabs replaced, blank ends trimmed.
    [[nodiscard]] static QString shownText(const QByteArray &bytes);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> run();
    void takeOutput(const QByteArray &chunk);
    void takeError(const QByteArray &chunk);
    void finish(const CommandResult &result);

    KubectlService *m_service;
    QString m_pod;
    QString m_namespace;
    std::optional<int> m_requestedLocal;
    int m_remotePort;
    State m_state = State::Starting;
    int m_localPort = 0;
    QString m_errorText;
    QByteArray m_error;      // standard error's last kMaxErrorBytes
    QByteArray m_line;       // standard output's unfinished line, while Starting
    bool m_skipping = false; // within a line past kMaxLineBytes
    quint64 m_runId = 0;
    bool m_started = false;
    bool m_stopRequested = false;
};
