/*
 * Restarts or scales the workload behind the selected pod and shows a restart's rollout as it is
 * printed. Choosing a pod derives the workload; the two flows copy it, hold the busy flag while
 * kubectl runs and report the outcome through snackBar. A successful restart then hands the same
 * workload to RolloutProgress::follow. There a ticket, raised by every stop(), lets late callbacks
 * and a resumed coroutine see that their run was replaced.
 */
#include "workload_ops/workload_actions.h"

#include "providers/app_provider.h"

namespace {

bool canRestart(const Workload &workload) {
    return workload.kind == QLatin1String("Deployment") ||
           workload.kind == QLatin1String("StatefulSet") ||
           workload.kind == QLatin1String("DaemonSet");
}

// The ellipsis comes on top of the limit: a line of 600 characters cut at 500 ends up 501 long.
QString cut(QString line, qsizetype chars) {
    if (line.size() > chars) {
        line.truncate(chars);
        line.append(QChar(0x2026));
    }
    return line;
}

// "deployment/web" as kubectl names it.
QString resourceOf(const Workload &workload) {
    return workload.kind.toLower() + QLatin1Char('/') + workload.name;
}

} // namespace

RolloutProgress::~RolloutProgress() {
    stop();
}

void RolloutProgress::stop() {
    ++m_ticket; // what the ended run still delivers is dropped
    // An id of zero means no run has been announced, so there is nothing to stop.
    if (m_runId != 0 && m_provider)
        m_provider->kubectlService().stop(m_runId);
    m_runId = 0;
    m_starting = false;
}

// The lines and the title stay as they were; they are replaced when the next follow() begins.
void RolloutProgress::close() {
    stop();
    m_active = false;
    m_partial.clear();
    Q_EMIT changed();
}

QCoro::Task<> RolloutProgress::follow(QPointer<AppProvider> provider, Workload workload) {
    stop();
    // Read after stop() has raised it, so the number belongs to this run and no longer matches any
    // earlier one.
    const quint64 ticket = m_ticket;
    const QPointer<RolloutProgress> self(this);
    m_provider = provider;
    m_active = true;
    // Covers the time between the request and the arrival of the run's id, so that isRunning() is
    // already true then.
    m_starting = true;
    m_succeeded = false;
    m_lines.clear();
    m_partial.clear();
    m_title = QStringLiteral("%1 in %2").arg(resourceOf(workload), workload.namespaceName);
    Q_EMIT changed();
    if (!provider || !provider->currentConfig()) {
        m_starting = false;
        addLine(QStringLiteral("No cluster selected"));
        Q_EMIT changed();
        co_return;
    }
    // Named, not temporaries of the awaited call: GCC 12 mishandles temporaries that live
    // across a co_await.
    std::function<void(quint64)> started = [self, ticket](quint64 id) {
        // The callback may arrive after this object is gone or after another follow() has begun;
        // either way the id must not overwrite the current state.
        if (!self || self->m_ticket != ticket)
            return;
        self->m_runId = id;
        self->m_starting = false;
        Q_EMIT self->changed();
    };
    std::function<void(QByteArray)> output = [self, ticket](const QByteArray &chunk) {
        if (self && self->m_ticket == ticket)
            self->append(chunk);
    };
    const CommandResult result = co_await provider->kubectlService().followRolloutStatus(
        workload.kind, workload.name, workload.namespaceName, std::move(started),
        std::move(output));
    // The pointer is tested first because m_ticket belongs to this object, which may have been
    // destroyed during the wait.
    if (!self || m_ticket != ticket)
        co_return;
    // kubectl's last words may lack a newline; without this they would stay in the buffer unseen.
    if (!m_partial.isEmpty())
        addLine(QString::fromUtf8(std::exchange(m_partial, {})));
    m_runId = 0;
    m_starting = false;
    m_succeeded = result.success;
    if (!result.success) {
        // An empty error still splits into one empty text, so a failure without a message adds a
        // blank line.
        const QStringList error = result.error.trimmed().split(QLatin1Char('\n'));
        for (const QString &line : error)
            addLine(line);
    }
    Q_EMIT changed();
}

// Joins chunks into lines: "a\nb" followed by "c\n" gives "a" and then "bc". Decoding waits for
// the whole line, so a UTF-8 character split between two chunks is put together first.
void RolloutProgress::append(const QByteArray &chunk) {
    m_partial.append(chunk);
    qsizetype start = 0;
    for (qsizetype end = m_partial.indexOf('\n'); end >= 0; end = m_partial.indexOf('\n', start)) {
        addLine(QString::fromUtf8(m_partial.mid(start, end - start)));
        start = end + 1;
    }
    m_partial.remove(0, start);
    // A line that never ends is shown in pieces rather than held without a bound.
    if (m_partial.size() > kMaxLineChars * 4)
        addLine(QString::fromUtf8(std::exchange(m_partial, {})));
    Q_EMIT changed();
}

// Control characters go before the cut, so they do not count towards the length. Past kMaxLines
// the oldest lines are dropped.
void RolloutProgress::addLine(QString line) {
    // Control characters (a carriage return, escapes) have no place in a plain line.
    line.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    m_lines.append(cut(std::move(line), kMaxLineChars));
    if (m_lines.size() > kMaxLines)
        m_lines.remove(0, m_lines.size() - kMaxLines);
}

WorkloadActions::WorkloadActions(QObject *parent) : QObject(parent) {
    connect(m_rollout, &RolloutProgress::changed, this, &WorkloadActions::changed);
}

void WorkloadActions::setProvider(AppProvider *provider) {
    if (m_provider == provider)
        return;
    m_provider = provider;
    Q_EMIT changed();
}

QVariant WorkloadActions::podVariant() const {
    return m_pod ? QVariant::fromValue(*m_pod) : QVariant();
}

void WorkloadActions::setPodVariant(const QVariant &pod) {
    setPod(pod.canConvert<Pod>() ? std::optional<Pod>(pod.value<Pod>()) : std::nullopt);
}

void WorkloadActions::setPod(const std::optional<Pod> &pod) {
    std::optional<Workload> workload = pod ? workloadOf(*pod) : std::nullopt;
    if (workload && !canRestart(*workload))
        workload.reset();
    // The pod is stored even when nothing is announced, so podCount() works with the latest record
    // while a refresh of the same pod raises no signal.
    const bool same = m_workload == workload && m_pod.has_value() == pod.has_value() &&
                      (!pod || m_pod->name == pod->name);
    m_pod = pod;
    if (same)
        return;
    m_workload = std::move(workload);
    Q_EMIT changed();
}

bool WorkloadActions::canScale() const {
    return m_workload && m_workload->kind != QLatin1String("DaemonSet");
}

int WorkloadActions::podCount() const {
    if (!m_workload || !m_pod || !m_provider)
        return 0;
    return int(m_provider->workloadPodsOf(*m_pod).size());
}

void WorkloadActions::setBusy(bool busy) {
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT changed();
}

// Five lines become the first three and an ellipsis, joined by spaces; the joined text is then cut
// at 300 characters.
QString WorkloadActions::shortText(const QString &text) {
    QStringList lines = text.trimmed().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.size() > 3)
        lines = lines.mid(0, 3) << QString(QChar(0x2026));
    QString out = lines.join(QLatin1Char(' '));
    out.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    return cut(std::move(out), 300);
}

void WorkloadActions::restart() {
    // A QCoro task starts at once and runs on when the returned object is dropped, so the result
    // can be ignored here.
    restartFlow();
}

void WorkloadActions::scale(int replicas) {
    scaleFlow(replicas);
}

QCoro::Task<> WorkloadActions::restartFlow() {
    if (!m_workload || m_busy)
        co_return;
    // Copied because the selection may change during the wait; the message and the rollout must
    // still be about the workload that was restarted.
    const Workload workload = *m_workload;
    const QPointer<WorkloadActions> self(this);
    const QPointer<AppProvider> provider = m_provider;
    const QString failed = QStringLiteral("Failed to restart %1: ").arg(resourceOf(workload));
    if (!clusterSelected(provider, failed))
        co_return;
    // Set before the wait, so a second restart or scale asked for meanwhile returns at the check
    // above.
    setBusy(true);
    const CommandResult result = co_await provider->kubectlService().restartWorkload(
        workload.kind, workload.name, workload.namespaceName);
    if (!self)
        co_return;
    setBusy(false);
    if (!tell(result, failed, resourceOf(workload) + QStringLiteral(" restarted")))
        co_return;
    if (provider)
        m_rollout->follow(provider, workload);
}

QCoro::Task<> WorkloadActions::scaleFlow(int replicas) {
    // canScale() is false without a workload, which makes the dereference below valid.
    if (!canScale() || m_busy)
        co_return;
    const Workload workload = *m_workload;
    const QPointer<WorkloadActions> self(this);
    const QPointer<AppProvider> provider = m_provider;
    const QString failed = QStringLiteral("Failed to scale %1: ").arg(resourceOf(workload));
    if (!clusterSelected(provider, failed))
        co_return;
    setBusy(true);
    const CommandResult result = co_await provider->kubectlService().scaleWorkload(
        workload.kind, workload.name, workload.namespaceName, replicas);
    if (!self)
        co_return;
    setBusy(false);
    tell(result, failed, resourceOf(workload) + QStringLiteral(" scaled"));
}

bool WorkloadActions::clusterSelected(const QPointer<AppProvider> &provider,
                                      const QString &failed) {
    if (provider && provider->currentConfig())
        return true;
    Q_EMIT snackBar(failed + QStringLiteral("No cluster selected"), QStringLiteral("error"));
    return false;
}

bool WorkloadActions::tell(const CommandResult &result, const QString &failed,
                           const QString &done) {
    if (!result.success) {
        Q_EMIT snackBar(failed + shortText(result.error), QStringLiteral("error"));
        return false;
    }
    // Blank output falls back to the prepared text, such as "deployment/web scaled".
    const QString said = shortText(result.output);
    Q_EMIT snackBar(said.isEmpty() ? done : said, QStringLiteral("success"));
    return true;
}
