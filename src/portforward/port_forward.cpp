#include "portforward/port_forward.h"

#include "models/command_result.h"
#include "services/kubectl_service.h"

#include <QPointer>
#include <QRegularExpression>

PortForward::PortForward(KubectlService &service, QString pod, QString ns,
                         std::optional<int> localPort, int remotePort, QObject *parent)
    : QObject(parent), m_service(&service), m_pod(std::move(pod)), m_namespace(std::move(ns)),
      m_requestedLocal(localPort), m_remotePort(remotePort) {}

PortForward::~PortForward() {
    // The service ends the child and waits for it; what the run hands back then finds this
    // object gone (the callbacks hold it weakly).
    if (m_started && !hasEnded())
        m_service->stop(m_runId);
}

QString PortForward::address() const {
    return m_state == State::Active ? QStringLiteral("127.0.0.1:%1").arg(m_localPort) : QString();
}

void PortForward::start() {
    if (std::exchange(m_started, true))
        return;
    run(); // runs on by itself; reports through changed()
}

void PortForward::stop() {
    if (!m_started || hasEnded() || std::exchange(m_stopRequested, true))
        return;
    m_service->stop(m_runId);
}

QCoro::Task<> PortForward::run() {
    // The callbacks hold this object weakly: it may go while kubectl still ends. (Named, not
    // written in the co_await expression: GCC 12 destroys such temporaries twice.)
    const QPointer<PortForward> self(this);
    std::function<void(quint64)> started = [self](quint64 id) {
        if (self)
            self->m_runId = id;
    };
    std::function<void(QByteArray)> output = [self](QByteArray chunk) {
        if (self)
            self->takeOutput(chunk);
    };
    std::function<void(QByteArray)> errorOutput = [self](QByteArray chunk) {
        if (self)
            self->takeError(chunk);
    };
    KubectlService *service = m_service;
    const CommandResult result = co_await service->portForward(
        m_pod, m_namespace, m_requestedLocal, m_remotePort, std::move(started), std::move(output),
        std::move(errorOutput));
    if (self)
        self->finish(result);
}

std::optional<int> PortForward::reportedPort(QByteArrayView line, int remotePort) {
    // Only the address asked for: a forward that listens elsewhere is not this one.
    static const QRegularExpression form(
        QStringLiteral("^Forwarding from 127\\.0\\.0\\.1:([0-9]{1,5}) -> ([0-9]{1,5})\\r?$"));
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(line));
    if (!match.hasMatch() || match.captured(2).toInt() != remotePort)
        return std::nullopt;
    const int port = match.captured(1).toInt();
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

QString PortForward::shownText(const QByteArray &bytes) {
    QString text = QString::fromUtf8(bytes);
    for (QChar &c : text) {
        if ((c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) &&
            c != QLatin1Char('\n') && c != QLatin1Char('\t'))
            c = QChar::ReplacementCharacter;
    }
    return text.trimmed();
}

void PortForward::takeOutput(const QByteArray &chunk) {
    // After the address, kubectl only says "Handling connection for PORT" per connection.
    if (m_state != State::Starting)
        return;
    qsizetype from = 0;
    while (from < chunk.size()) {
        const qsizetype end = chunk.indexOf('\n', from);
        const QByteArrayView piece =
            QByteArrayView(chunk).sliced(from, (end < 0 ? chunk.size() : end) - from);
        from = end < 0 ? chunk.size() : end + 1;
        if (!m_skipping) {
            if (m_line.size() + piece.size() > kMaxLineBytes) {
                m_line.clear();
                m_skipping = true;
            } else {
                m_line.append(piece);
            }
        }
        if (end < 0)
            return;
        const bool skipped = std::exchange(m_skipping, false);
        const QByteArray line = std::exchange(m_line, {});
        if (skipped)
            continue;
        if (const auto port = reportedPort(line, m_remotePort);
            port && (!m_requestedLocal || *port == *m_requestedLocal)) {
            m_localPort = *port;
            m_state = State::Active;
            Q_EMIT changed();
            return;
        }
    }
}

void PortForward::takeError(const QByteArray &chunk) {
    m_error.append(chunk);
    if (m_error.size() > kMaxErrorBytes) {
        // The newest lines are the ones that say what happened last; start at a line's start.
        m_error.remove(0, m_error.size() - kMaxErrorBytes);
        if (const qsizetype lineStart = m_error.indexOf('\n');
            lineStart >= 0 && lineStart + 1 < m_error.size())
            m_error.remove(0, lineStart + 1);
    }
    QString text = shownText(m_error);
    if (text == m_errorText)
        return;
    m_errorText = std::move(text);
    Q_EMIT changed();
}

void PortForward::finish(const CommandResult &result) {
    if (m_stopRequested) {
        m_state = State::Stopped;
    } else {
        m_state = State::Failed;
        if (m_errorText.isEmpty()) {
            // Not run at all (a refused name, no kubectl), or ended without a word.
            m_errorText = !result.error.isEmpty()
                              ? shownText(result.error.toUtf8())
                              : QStringLiteral("kubectl port-forward ended (exit code %1)")
                                    .arg(result.exitCode);
        }
    }
    Q_EMIT changed();
}
