#include "services/kubectl_service.h"

#include "models/resource_names.h"
#include "services/kubectl_listing.h"

#include "utils/exception.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>

#include <simdjson.h>

#include <algorithm>
#include <coroutine>
#include <vector>

namespace {

const QString kCommandFailure = QStringLiteral("Failed to execute kubectl command: ");
const QString kQuitting = QStringLiteral("Stopped: the application is quitting");
const QString kClusterChanged = QStringLiteral("Stopped: another cluster was selected");
// What kubectl says on standard error is kept up to this: enough for any message of its own.
constexpr qsizetype kMaxErrorBytes = 1024 * 1024;

using resource_names::Kind;

struct Named {
    Kind kind;
    std::optional<QString> name; // absent: not given
};

// The first name that breaks its kind's rule, as the message of a run that is refused. A
// namespace may be empty text (kubectl then takes the kubeconfig's own).
std::optional<QString> refusal(std::initializer_list<Named> names) {
    for (const Named &named : names) {
        if (!named.name || (named.kind == Kind::Namespace && named.name->isEmpty()))
            continue;
        if (auto problem = resource_names::problem(named.kind, *named.name))
            return QStringLiteral("Not run: ") + *problem;
    }
    return std::nullopt;
}

// Whether the operation names its namespace itself (or, for a raw path, needs none): whole
// elements only, "--namespace=dev" or "-ndev" do not count.
bool namesNamespace(const QStringList &arguments) {
    return arguments.contains(QStringLiteral("-n")) ||
           arguments.contains(QStringLiteral("--namespace")) ||
           arguments.contains(QStringLiteral("--raw")); // a raw path names its own
}

// Whether a failed listing's stderr is the API server's answer to a continue token that has
// expired (410 Gone, reason Expired), as kubectl prints it.
bool isExpiredList(const QByteArray &err) {
    return err.contains("Error from server (Expired)") || err.contains("Error from server (Gone)");
}

// A continue token is the server's own; one this long is not a token.
constexpr qsizetype kMaxContinueToken = 64 * 1024;

QString decode(const QByteArray &bytes) {
    // Replacement characters instead of refusing the run: one stray byte in a log must not
    // hide the whole log.
    return QString::fromUtf8(bytes);
}

QString displayLine(const QStringList &line) {
    QStringList words;
    words.reserve(line.size());
    for (const QString &word : line) {
        const bool quote = word.isEmpty() || std::any_of(word.cbegin(), word.cend(),
                                                         [](QChar c) { return c.isSpace(); });
        words.append(quote ? QLatin1Char('\'') + word + QLatin1Char('\'') : word);
    }
    return words.join(QLatin1Char(' '));
}

// A JSON string as Go's encoding/json writes it: HTML-sensitive characters and the two
// JavaScript line separators escaped too, so that the secret's bytes equal kubectl's own.
void appendGoJsonString(QByteArray &out, const QString &text) {
    out.append('"');
    const QByteArray utf8 = text.toUtf8();
    for (const char byte : utf8) {
        const auto c = static_cast<unsigned char>(byte);
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '<':
        case '>':
        case '&':
            out.append("\\u00").append(QByteArray::number(c, 16).rightJustified(2, '0'));
            break;
        default:
            if (c < 0x20)
                out.append("\\u00").append(QByteArray::number(c, 16).rightJustified(2, '0'));
            else
                out.append(byte);
        }
    }
    // U+2028 and U+2029 (E2 80 A8 / E2 80 A9 in UTF-8).
    out.replace("\xE2\x80\xA8", "\\u2028");
    out.replace("\xE2\x80\xA9", "\\u2029");
    out.append('"');
}

} // namespace

// One kubectl child under way. Owned by the registry and by the coroutine that waits for it;
// the coroutine removes it from the registry when it resumes.
struct KubectlService::Run {
    quint64 id = 0;
    KubectlService::RunKind kind = KubectlService::RunKind::Background;
    QString display;
    QProcess process;
    QTimer slowTimer;
    bool slow = false;
    std::optional<QString> endedBy; // set when the service ended the child
    std::coroutine_handle<> waiting;
    QMetaObject::Connection finished;
    QMetaObject::Connection failed;
    QByteArray out;          // standard output so far, with room for the JSON parser's padding
    qint64 outputLimit = -1; // the bytes of standard output kept; -1: all
    bool truncated = false;  // output went past the limit: the child was ended there
    QByteArray err;          // standard error so far, at most kMaxErrorBytes
    std::function<void(QByteArrayView)> collected; // sees each piece of `out` as it is kept

    // Output past the limit ends the child (terminate, then kill): what it would still write
    // is not wanted.
    void takeOutput() {
        if (truncated) {
            process.readAllStandardOutput();
            return;
        }
        const qsizetype before = out.size();
        appendAvailableOutput(process, out);
        const qsizetype kept =
            outputLimit < 0 ? out.size() : std::min<qsizetype>(out.size(), outputLimit);
        if (collected && kept > before)
            collected(QByteArrayView(out).sliced(before, kept - before));
        if (outputLimit < 0 || out.size() <= outputLimit)
            return;
        out.resize(outputLimit);
        truncated = true;
        process.terminate();
        QTimer::singleShot(KubectlService::kStopGrace, &process, [p = &process] {
            if (p->state() != QProcess::NotRunning)
                p->kill();
        });
    }
    void takeError() {
        const QByteArray chunk = process.readAllStandardError();
        err.append(chunk.first(std::min(chunk.size(), kMaxErrorBytes - err.size())));
    }

    void disconnectAll() {
        QObject::disconnect(finished);
        QObject::disconnect(failed);
    }

    void resume() {
        if (const std::coroutine_handle<> handle = std::exchange(waiting, {}))
            handle.resume();
    }
};

// Waits until a run's child has ended: finished, or failed to start (which never emits
// finished). Resumes from the event loop, never from inside QProcess's own signal emission,
// because the awaiting coroutine destroys the QProcess right after it resumes. shutdown()
// resumes directly instead, after it has disconnected these signals.
class KubectlService::RunEnd {
public:
    explicit RunEnd(std::shared_ptr<KubectlService::Run> run) : m_run(std::move(run)) {}

    bool await_ready() const noexcept { return m_run->process.state() == QProcess::NotRunning; }

    void await_suspend(std::coroutine_handle<> awaiting) {
        KubectlService::Run &run = *m_run;
        run.waiting = awaiting;
        const std::weak_ptr<KubectlService::Run> weak = m_run;
        const auto resumeLater = [weak] {
            if (const auto run = weak.lock()) {
                run->disconnectAll();
                QTimer::singleShot(0, &run->process, [weak] {
                    if (const auto later = weak.lock())
                        later->resume();
                });
            }
        };
        run.finished =
            QObject::connect(&run.process, &QProcess::finished, &run.process, resumeLater);
        run.failed = QObject::connect(&run.process, &QProcess::errorOccurred, &run.process,
                                      [resumeLater](QProcess::ProcessError error) {
                                          if (error == QProcess::FailedToStart)
                                              resumeLater();
                                      });
    }

    void await_resume() const noexcept {}

private:
    std::shared_ptr<KubectlService::Run> m_run;
};

struct KubectlService::RawRun {
    std::optional<QString> failure; // the run did not happen: the failure form's message
    bool crashed = false;
    int exitCode = 0;
    QByteArray out;
    QByteArray err;
    QString crashText;
    bool truncated = false; // `out` stops at the run's output limit

    [[nodiscard]] bool succeeded() const { return !failure && !crashed && exitCode == 0; }

    [[nodiscard]] CommandResult result(bool withOutput) const {
        if (failure)
            return CommandResult::failure(*failure);
        CommandResult result;
        result.success = succeeded();
        if (withOutput)
            result.output = decode(out);
        result.truncated = truncated;
        result.error = decode(err);
        if (crashed) {
            // A crashed kubectl has no exit status; report it as a failure, never as success.
            result.exitCode = -1;
            if (result.error.isEmpty())
                result.error = kCommandFailure + crashText;
        } else {
            result.exitCode = exitCode;
        }
        return result;
    }
};

KubectlService::KubectlService()
    : m_now([] { return QDateTime::currentDateTimeUtc(); }),
      m_secretThroughFile(!QFileInfo::exists(QStringLiteral("/dev/stdin"))) {}

KubectlService::~KubectlService() {
    shutdown();
}

QStringList KubectlService::commandLine(const QStringList &arguments) const {
    QStringList line{QStringLiteral("kubectl")};
    if (m_kubeconfigPath)
        line << QStringLiteral("--kubeconfig") << *m_kubeconfigPath;
    if (m_namespace && !namesNamespace(arguments))
        line << QStringLiteral("-n") << *m_namespace;
    line += arguments;
    return line;
}

QList<KubectlService::SlowRun> KubectlService::slowRuns() const {
    QList<SlowRun> runs;
    for (const auto &[id, run] : m_runs) {
        if (run->slow)
            runs.append({id, run->display});
    }
    return runs;
}

void KubectlService::runBecameSlow(quint64 runId) {
    const auto found = m_runs.find(runId);
    if (found == m_runs.end() || found->second->endedBy)
        return;
    found->second->slow = true;
    if (m_slowRunsChanged)
        m_slowRunsChanged();
}

void KubectlService::endRun(Run &run, const QString &message) {
    if (run.endedBy || run.process.state() == QProcess::NotRunning)
        return;
    run.endedBy = message;
    run.process.terminate();
    // Not every child leaves on SIGTERM (and on Windows terminate() only asks politely).
    QTimer::singleShot(kStopGrace, &run.process, [process = &run.process] {
        if (process->state() != QProcess::NotRunning)
            process->kill();
    });
}

void KubectlService::stop(quint64 runId) {
    const auto found = m_runs.find(runId);
    if (found != m_runs.end())
        endRun(*found->second, kStoppedByUser);
}

void KubectlService::stopListings() {
    for (const auto &[id, run] : m_runs) {
        if (run->kind == RunKind::Listing || run->kind == RunKind::Watch ||
            run->kind == RunKind::Poll || run->kind == RunKind::Forward)
            endRun(*run, kClusterChanged);
    }
}

void KubectlService::shutdown() {
    m_shutDown = true;
    finishParses();
    std::vector<std::shared_ptr<Run>> runs;
    for (const auto &[id, run] : m_runs)
        runs.push_back(run);
    if (runs.empty())
        return;
    // The event loop may not turn again (quit, destruction): end the children here and wait
    // for them, then resume their coroutines directly.
    for (const auto &run : runs) {
        run->disconnectAll();
        run->slowTimer.stop();
        if (run->process.state() != QProcess::NotRunning) {
            if (!run->endedBy)
                run->endedBy = kQuitting;
            run->process.terminate();
        }
    }
    QDeadlineTimer grace(kStopGrace);
    for (const auto &run : runs) {
        if (run->process.state() != QProcess::NotRunning &&
            !run->process.waitForFinished(int(std::max<qint64>(grace.remainingTime(), 1)))) {
            run->process.kill();
            run->process.waitForFinished(int(kStopGrace.count()));
        }
    }
    for (const auto &run : runs)
        run->resume();
}

void KubectlService::finishParses() {
    // A coroutine awaiting a parse is resumed by its future watcher's call-out event. Once the
    // parse is done, delivering that event here resumes it now, before the owner goes away.
    while (!m_parses.isEmpty()) {
        QList<QFuture<void>> parses = std::exchange(m_parses, {});
        for (QFuture<void> &parse : parses)
            parse.waitForFinished();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::FutureCallOut);
    }
}

QCoro::Task<KubectlService::RawRun>
KubectlService::run(QStringList arguments, RunKind kind, QByteArray input,
                    std::function<void(quint64)> started, std::function<void(QByteArray)> sink,
                    qint64 outputLimit, std::function<void(QByteArray)> errorSink,
                    std::function<void(QByteArrayView)> collected) {
    RawRun raw;
    if (m_shutDown) {
        raw.failure = kQuitting;
        co_return raw;
    }
    // The selected namespace came from the cluster's listing.
    if (auto refused =
            namesNamespace(arguments) ? std::nullopt : refusal({{Kind::Namespace, m_namespace}})) {
        raw.failure = std::move(refused);
        co_return raw;
    }
    std::shared_ptr<Run> entry;
    bool wasSlow = false;
    try {
        // The common options are read now, before the child starts; later changes of the
        // fields do not touch this run.
        const QStringList line = commandLine(arguments);
        entry = std::make_shared<Run>();
        entry->id = m_nextRunId++;
        entry->kind = kind;
        entry->outputLimit = outputLimit;
        entry->collected = std::move(collected);
        const bool offered = kind == RunKind::Listing || kind == RunKind::Command;
        if (offered)
            entry->display = displayLine(line);
        m_runs.emplace(entry->id, entry);
        QProcess &process = entry->process;
        process.setProgram(line.first());
        process.setArguments(line.mid(1));
        if (input.isNull())
            process.setStandardInputFile(QProcess::nullDevice());
        // Standard output is taken as it arrives, a pipe's worth at a time, into the one buffer
        // that is parsed: no copy of a whole listing (150 MB for 20,000 pods) on the GUI thread.
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &process,
                         [weak = std::weak_ptr<Run>(entry), sink] {
                             const auto run = weak.lock();
                             if (!run)
                                 return;
                             if (!sink) {
                                 run->takeOutput();
                                 return;
                             }
                             // Once the service has ended the run (stop, quit), what kubectl
                             // still writes is dropped.
                             QByteArray chunk = run->process.readAllStandardOutput();
                             if (!run->endedBy && !chunk.isEmpty())
                                 sink(std::move(chunk));
                         });
        QObject::connect(&process, &QProcess::readyReadStandardError, &process,
                         [weak = std::weak_ptr<Run>(entry), errorSink] {
                             const auto run = weak.lock();
                             if (!run)
                                 return;
                             if (!errorSink) {
                                 run->takeError();
                                 return;
                             }
                             QByteArray chunk = run->process.readAllStandardError();
                             if (!run->endedBy && !chunk.isEmpty())
                                 errorSink(std::move(chunk));
                         });
        if (started)
            started(entry->id);
        process.start(input.isNull() ? QIODevice::ReadOnly : QIODevice::ReadWrite);
        if (!input.isNull()) {
            process.write(input);
            process.closeWriteChannel();
        }
        if (offered) {
            entry->slowTimer.setSingleShot(true);
            QObject::connect(&entry->slowTimer, &QTimer::timeout, &entry->slowTimer,
                             [this, id = entry->id] { runBecameSlow(id); });
            entry->slowTimer.start(m_slowThreshold);
        }
        // No time limit: a long log or a slow cluster is waited for; the user can stop it.
        co_await RunEnd(entry);
        entry->slowTimer.stop();
        wasSlow = entry->slow;
        m_runs.erase(entry->id);
        if (process.error() == QProcess::FailedToStart) {
            raw.failure = kCommandFailure + process.errorString();
        } else if (entry->endedBy) {
            raw.failure = *entry->endedBy;
            if (!sink) {
                entry->takeOutput();
                raw.out = std::move(entry->out);
            }
        } else {
            if (sink) {
                if (QByteArray rest = process.readAllStandardOutput(); !rest.isEmpty())
                    sink(std::move(rest));
            } else {
                entry->takeOutput();
                raw.out = std::move(entry->out);
            }
            if (errorSink) {
                if (QByteArray rest = process.readAllStandardError(); !rest.isEmpty())
                    errorSink(std::move(rest));
            } else {
                entry->takeError();
                raw.err = std::move(entry->err);
            }
            // Ended at its output limit: what came is the answer, not a failure.
            raw.truncated = entry->truncated;
            raw.crashed = !raw.truncated && process.exitStatus() == QProcess::CrashExit;
            raw.crashText = process.errorString();
            raw.exitCode = raw.truncated ? 0 : process.exitCode();
        }
    } catch (...) {
        raw = RawRun{};
        raw.failure = kCommandFailure + currentExceptionText();
        if (entry)
            m_runs.erase(entry->id);
    }
    if (wasSlow && m_slowRunsChanged)
        m_slowRunsChanged();
    co_return raw;
}

QCoro::Task<CommandResult> KubectlService::executeCommand(QStringList arguments, RunKind kind,
                                                          QByteArray input,
                                                          std::function<void(quint64)> started) {
    const RawRun raw =
        co_await run(std::move(arguments), kind, std::move(input), std::move(started));
    co_return raw.result(true);
}

QString KubectlService::pagePath(const QString &collection, const QString &token) {
    if (token.isEmpty())
        return collection + QStringLiteral("?limit=") + QString::number(kFirstPageSize);
    return collection + QStringLiteral("?limit=") + QString::number(kListPageSize) +
           QStringLiteral("&continue=") + QString::fromLatin1(QUrl::toPercentEncoding(token));
}

// (No braced list inside a co_await expression: GCC 12 cannot keep its array in the frame.)
template <typename T>
QCoro::Task<KubectlService::Listing<T>> KubectlService::listPages(QString collection, QString what,
                                                                  StillWanted wanted, QDateTime now,
                                                                  PageSink<T> sink) {
    Listing<T> listing;
    listing.collection = collection;
    QString token;
    bool restarted = false;
    bool restart = true; // the next page begins the list
    for (int page = 0;; ++page) {
        // A server that never ends its list is not followed for ever.
        if (page == kMaxListPages)
            throw Exception(QLatin1String("Failed to get ") + what +
                            QLatin1String(": the server's list did not end after ") +
                            QString::number(kMaxListPages) + QLatin1String(" pages"));
        QStringList arguments{QLatin1String("get"), QLatin1String("--raw"),
                              pagePath(collection, token)};
        RawRun raw = co_await run(std::move(arguments), RunKind::Listing);
        if (!raw.succeeded()) {
            // The token outlived the server's history: the list starts again, once.
            if (!token.isEmpty() && !restarted && isExpiredList(raw.err)) {
                restarted = true;
                restart = true;
                token.clear();
                listing.items.clear();
                page = -1;
                continue;
            }
            throw Exception(QLatin1String("Failed to get ") + what + QLatin1String(": ") +
                            raw.result(false).error);
        }
        QFuture<WorkerParse<ListPage<T>>> parse;
        if constexpr (std::is_same_v<T, Pod>)
            parse = parsePodPageInBackground(std::move(raw.out), now);
        else
            parse = parseNamespacePageInBackground(std::move(raw.out));
        WorkerParse<ListPage<T>> parsed = co_await tracked(std::move(parse));
        if (parsed.failure)
            throw Exception(QLatin1String("Failed to parse ") + what + QLatin1String(": ") +
                            *parsed.failure);
        ListMeta meta = std::move(parsed.items.meta);
        // Every page of a list carries the list's one version; the first page's is kept.
        if (std::exchange(restart, false)) {
            listing.resourceVersion = meta.resourceVersion;
            if (sink)
                sink(std::move(parsed.items.items), meta, true);
            else
                listing.items = std::move(parsed.items.items);
        } else if (sink) {
            sink(std::move(parsed.items.items), meta, false);
        } else {
            listing.items.append(std::move(parsed.items.items));
        }
        token = std::move(meta.continueToken);
        if (token.isEmpty() || (wanted && !wanted()))
            co_return listing;
        if (token.size() > kMaxContinueToken)
            throw Exception(QLatin1String("Failed to get ") + what +
                            QLatin1String(": the server's continue token is too long"));
    }
}

QCoro::Task<KubectlService::Listing<Pod>>
KubectlService::listPods(std::optional<QString> ns, StillWanted wanted, PageSink<Pod> sink) {
    if (const auto refused = refusal({{Kind::Namespace, ns}}))
        throw Exception(QStringLiteral("Failed to get pods: ") + *refused);
    // (No co_await inside a conditional expression: GCC 12 destroys its temporaries twice.)
    QString listed;
    if (ns && !ns->isEmpty())
        listed = *ns;
    else
        listed = co_await contextNamespace();
    QString collection = QStringLiteral("/api/v1/namespaces/") + listed + QStringLiteral("/pods");
    QString what = QStringLiteral("pods");
    QDateTime now = m_now();
    Listing<Pod> pods = co_await listPages<Pod>(std::move(collection), std::move(what),
                                                std::move(wanted), std::move(now), std::move(sink));
    co_return pods;
}

QCoro::Task<KubectlService::Listing<Namespace>>
KubectlService::listNamespaces(StillWanted wanted, PageSink<Namespace> sink) {
    QString collection = QStringLiteral("/api/v1/namespaces");
    QString what = QStringLiteral("namespaces");
    QDateTime unused;
    Listing<Namespace> namespaces =
        co_await listPages<Namespace>(std::move(collection), std::move(what), std::move(wanted),
                                      std::move(unused), std::move(sink));
    co_return namespaces;
}

QCoro::Task<QList<Pod>> KubectlService::getPodsList(std::optional<QString> ns, StillWanted wanted) {
    PageSink<Pod> whole; // (named: no temporaries in a co_await expression, see listPages)
    Listing<Pod> pods = co_await listPods(std::move(ns), std::move(wanted), std::move(whole));
    co_return std::move(pods.items);
}

QCoro::Task<QList<Namespace>> KubectlService::getNamespacesList(StillWanted wanted) {
    PageSink<Namespace> whole;
    Listing<Namespace> namespaces = co_await listNamespaces(std::move(wanted), std::move(whole));
    co_return std::move(namespaces.items);
}

QString KubectlService::watchPath(const QString &collection, const QString &resourceVersion,
                                  int timeoutSeconds) {
    return collection + QStringLiteral("?watch=1&resourceVersion=") +
           QString::fromLatin1(QUrl::toPercentEncoding(resourceVersion)) +
           QStringLiteral("&allowWatchBookmarks=true&timeoutSeconds=") +
           QString::number(timeoutSeconds);
}

bool KubectlService::isExpired(const QString &error) {
    return isExpiredList(error.toUtf8());
}

bool KubectlService::isForbidden(const QString &error) {
    return error.contains(QLatin1String("(Forbidden)")) ||
           error.contains(QLatin1String("forbidden:"));
}

QCoro::Task<CommandResult> KubectlService::watch(QString collection, QString resourceVersion,
                                                 std::function<void(quint64)> started,
                                                 std::function<void(QByteArray)> output) {
    // The version came from the cluster: it is a number as the API server writes it.
    static const QRegularExpression versionForm(QStringLiteral("^[0-9A-Za-z._-]{1,64}$"));
    if (!versionForm.match(resourceVersion).hasMatch())
        co_return CommandResult::failure(QStringLiteral("Not run: the list's resourceVersion is "
                                                        "not a version"));
    QStringList arguments{QStringLiteral("get"), QStringLiteral("--raw"),
                          watchPath(collection, resourceVersion, kWatchSeconds)};
    if (!output)
        output = [](QByteArray) {};
    const RawRun raw = co_await run(std::move(arguments), RunKind::Watch, {}, std::move(started),
                                    std::move(output));
    co_return raw.result(false);
}

QCoro::Task<QString> KubectlService::contextNamespace() {
    if (m_contextNamespace)
        co_return *m_contextNamespace;
    const std::optional<QString> kubeconfig = m_kubeconfigPath;
    // Read from the kubeconfig alone (no request reaches the cluster); "-n" does not change it.
    QStringList arguments{QStringLiteral("config"), QStringLiteral("view"),
                          QStringLiteral("--minify"), QStringLiteral("-o"),
                          QStringLiteral("jsonpath={..namespace}")};
    RawRun raw = co_await run(std::move(arguments), RunKind::Background, {}, {}, {}, 4096);
    const CommandResult result = raw.result(true);
    // One context is left after --minify; whatever else a file holds is not a namespace.
    const QString first =
        result.success ? result.output.trimmed().section(QLatin1Char(' '), 0, 0) : QString();
    const QString ns = first.isEmpty() || resource_names::problem(Kind::Namespace, first)
                           ? QStringLiteral("default")
                           : first;
    // Kept for this kubeconfig (unless another was chosen meanwhile): kubectl would list the
    // same namespace until it changes, and a failed read is not tried again for every listing.
    if (m_kubeconfigPath == kubeconfig)
        m_contextNamespace = ns;
    co_return ns;
}

QCoro::Task<PodEvents> KubectlService::getPodEvents(QString podName, std::optional<QString> ns) {
    // The name goes into a field selector, where a ',' or '=' would add terms of its own.
    if (const auto refused = refusal({{Kind::Pod, podName}, {Kind::Namespace, ns}}))
        throw Exception(QStringLiteral("Failed to get events: ") + *refused);
    QStringList arguments{QStringLiteral("get"), QStringLiteral("events")};
    if (ns)
        arguments << QStringLiteral("-n") << *ns;
    arguments << QStringLiteral("--field-selector")
              << QStringLiteral("involvedObject.name=") + podName << QStringLiteral("-o")
              << QStringLiteral("json");
    RawRun raw = co_await run(std::move(arguments), RunKind::Background);
    if (!raw.succeeded())
        throw Exception(QStringLiteral("Failed to get events: ") + raw.result(false).error);
    // Parsed on a worker like the listings: a pod may have a flood of events.
    WorkerParse<PodEvents> parsed =
        co_await tracked(parsePodEventsInBackground(std::move(raw.out), m_now()));
    if (parsed.failure)
        throw Exception(QStringLiteral("Failed to parse events: ") + *parsed.failure);
    co_return std::move(parsed.items);
}

QString KubectlService::metricsPath(const QString &ns) {
    return QStringLiteral("/apis/metrics.k8s.io/v1beta1/namespaces/") + ns +
           QStringLiteral("/pods");
}

bool KubectlService::isAbsentApi(const QString &error) {
    return error.contains(QLatin1String("(NotFound)")) ||
           error.contains(QLatin1String("the server could not find the requested resource")) ||
           error.contains(QLatin1String("404 page not found"));
}

QCoro::Task<PodMetricsResult> KubectlService::getPodMetrics(std::optional<QString> ns,
                                                            std::function<void(quint64)> started) {
    using Outcome = PodMetricsResult::Outcome;
    PodMetricsResult result;
    if (const auto refused = refusal({{Kind::Namespace, ns}})) {
        result.error = *refused;
        co_return result;
    }
    QString listed;
    if (ns && !ns->isEmpty())
        listed = *ns;
    else
        listed = co_await contextNamespace();
    QStringList arguments{QStringLiteral("get"), QStringLiteral("--raw"), metricsPath(listed)};
    RawRun raw = co_await run(std::move(arguments), RunKind::Poll, {}, std::move(started), {},
                              kMaxMetricsBytes);
    if (!raw.succeeded() || raw.truncated) {
        const CommandResult failed = raw.result(false);
        result.error = raw.truncated ? QStringLiteral("the answer is larger than %1 MB")
                                           .arg(kMaxMetricsBytes / (1024 * 1024))
                                     : failed.error;
        if (!raw.failure && isAbsentApi(failed.error))
            result.outcome = Outcome::Absent;
        else if (!raw.failure && isForbidden(failed.error))
            result.outcome = Outcome::Forbidden;
        co_return result;
    }
    WorkerParse<SharedPodUsage> parsed =
        co_await tracked(parsePodMetricsInBackground(std::move(raw.out)));
    if (parsed.failure) {
        result.error = QStringLiteral("Failed to parse pod metrics: ") + *parsed.failure;
        co_return result;
    }
    result.outcome = Outcome::Read;
    result.usage = std::move(parsed.items);
    for (const auto &pods : *result.usage)
        result.pods += pods.size();
    co_return result;
}

QCoro::Task<CommandResult> KubectlService::deletePod(QString podName, QString ns) {
    if (const auto refused = refusal({{Kind::Pod, podName}, {Kind::Namespace, ns}}))
        co_return CommandResult::failure(*refused);
    // After "--" a name is a name even if it reads like an option ("--all" deletes every pod).
    QStringList arguments{QStringLiteral("delete"), QStringLiteral("pod"),
                          QStringLiteral("-n"),     ns,
                          QStringLiteral("--"),     podName};
    co_return co_await executeCommand(std::move(arguments), RunKind::Background);
}

QCoro::Task<CommandResult>
KubectlService::followRolloutStatus(QString kind, QString name, QString ns,
                                    std::function<void(quint64 runId)> started,
                                    std::function<void(QByteArray chunk)> output) {
    auto arguments = workloadArguments(WorkloadOp::RolloutStatus, kind, name, ns);
    if (const auto *refused = std::get_if<QString>(&arguments))
        co_return CommandResult::failure(*refused);
    if (!output)
        output = [](QByteArray) {};
    const RawRun raw = co_await run(std::get<QStringList>(std::move(arguments)), RunKind::Watch, {},
                                    std::move(started), std::move(output));
    co_return raw.result(false);
}

QStringList KubectlService::logsArguments(const QString &podName, const std::optional<QString> &ns,
                                          const LogOptions &options, LogsMode mode) {
    QStringList arguments{QStringLiteral("logs")};
    if (ns)
        arguments << QStringLiteral("-n") << *ns;
    if (options.container)
        arguments << QStringLiteral("-c") << *options.container;
    if (mode == LogsMode::Follow) {
        arguments << QStringLiteral("-f")
                  << QStringLiteral("--tail=%1").arg(options.tailLines.value_or(1000));
    } else {
        // The usual fetch keeps kubectl's two-word form of its first release; one that reaches
        // back by time takes every line of that time.
        if (options.tailLines)
            arguments << QStringLiteral("--tail=%1").arg(*options.tailLines);
        else if (!options.since && !options.sinceTime)
            arguments << QStringLiteral("--tail") << QStringLiteral("1000");
        // One byte more than is kept: a log of exactly the bound is not taken for a cut one.
        arguments << QStringLiteral("--limit-bytes=%1").arg(options.limitBytes + 1);
        // A stream that ended is not followed.
        if (options.previous)
            arguments << QStringLiteral("--previous");
    }
    if (options.timestamps)
        arguments << QStringLiteral("--timestamps");
    if (options.since)
        arguments << QStringLiteral("--since=") + *options.since;
    if (options.sinceTime)
        arguments << QStringLiteral("--since-time=") + *options.sinceTime;
    arguments << QStringLiteral("--") << podName;
    return arguments;
}

QCoro::Task<CommandResult> KubectlService::getLogs(QString podName, std::optional<QString> ns,
                                                   LogOptions options,
                                                   std::function<void(quint64)> started,
                                                   LogProgress progress) {
    if (const auto refused = refusal(
            {{Kind::Pod, podName}, {Kind::Namespace, ns}, {Kind::Container, options.container}}))
        co_return CommandResult::failure(*refused);
    QStringList arguments = logsArguments(podName, ns, options, LogsMode::Fetch);
    std::function<void(QByteArrayView)> collected;
    if (progress)
        collected = [progress, bytes = qint64(0), lines = qint64(0)](QByteArrayView piece) mutable {
            bytes += piece.size();
            lines += std::count(piece.begin(), piece.end(), '\n');
            progress(bytes, lines);
        };
    // The runner holds to the bound too, for a server or a kubectl that does not.
    RawRun raw = co_await run(std::move(arguments), RunKind::Background, {}, std::move(started), {},
                              options.limitBytes, {}, std::move(collected));
    if (raw.failure == kStoppedByUser) {
        // What arrived is kept, up to its last whole line.
        CommandResult stopped;
        stopped.success = true;
        stopped.exitCode = 0;
        stopped.stopped = true;
        stopped.output = decode(raw.out.first(raw.out.lastIndexOf('\n') + 1));
        co_return stopped;
    }
    co_return raw.result(true);
}

QStringList KubectlService::podTextArguments(const QString &podName,
                                             const std::optional<QString> &ns, PodTextKind kind) {
    QStringList arguments;
    if (kind == PodTextKind::Yaml)
        arguments << QStringLiteral("get") << QStringLiteral("pod");
    else
        arguments << QStringLiteral("describe") << QStringLiteral("pod");
    if (ns)
        arguments << QStringLiteral("-n") << *ns;
    if (kind == PodTextKind::Yaml)
        arguments << QStringLiteral("-o") << QStringLiteral("yaml");
    arguments << QStringLiteral("--") << podName;
    return arguments;
}

QCoro::Task<CommandResult> KubectlService::getPodText(QString podName, std::optional<QString> ns,
                                                      PodTextKind kind) {
    if (const auto refused = refusal({{Kind::Pod, podName}, {Kind::Namespace, ns}}))
        co_return CommandResult::failure(*refused);
    const RawRun raw = co_await run(podTextArguments(podName, ns, kind), RunKind::Background, {},
                                    {}, {}, kMaxManifestBytes);
    co_return raw.result(true);
}

QStringList KubectlService::customCommandArguments(const QString &command) {
    QString text = command;
    // Only the lower-case word with its space is the tool's name; "Kubectl" or a bare
    // "kubectl" stay words of the command.
    if (text.startsWith(QStringLiteral("kubectl ")))
        text = text.mid(8).trimmed();
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QCoro::Task<CommandResult> KubectlService::executeCustomCommand(QString command) {
    co_return co_await executeCommand(customCommandArguments(command), RunKind::Command);
}

QByteArray KubectlService::dockerConfigJson(const QString &server, const QString &username,
                                            const QString &password, const QString &email) {
    // {"auths":{SERVER:{"username","password","email","auth"}}}, empty fields left out, as
    // kubectl's own structure is marshalled ("omitempty").
    QByteArray entry;
    const auto add = [&entry](const char *key, const QString &value) {
        if (value.isEmpty())
            return;
        entry.append(entry.isEmpty() ? "" : ",").append('"').append(key).append("\":");
        appendGoJsonString(entry, value);
    };
    add("username", username);
    add("password", password);
    add("email", email);
    add("auth", QString::fromLatin1((username + QLatin1Char(':') + password).toUtf8().toBase64()));
    QByteArray json("{\"auths\":{");
    appendGoJsonString(json, server);
    json.append(":{").append(entry).append("}}}");
    return json;
}

QCoro::Task<CommandResult> KubectlService::createDockerRegistrySecret(QString name, QString server,
                                                                      QString username,
                                                                      QString password,
                                                                      QString email,
                                                                      std::optional<QString> ns) {
    // kubectl's create commands take no "--" before the name (it counts the names before it),
    // so the name's check is what keeps it a name.
    if (const auto refused = refusal({{Kind::Secret, name}, {Kind::Namespace, ns}})) {
        password.fill(QLatin1Char('\0'));
        co_return CommandResult::failure(*refused);
    }
    // The password never goes on the command line (any local user can read that while kubectl
    // runs): the generic form makes the same secret from the JSON fed on standard input.
    QByteArray json = dockerConfigJson(server, username, password, email);
    password.fill(QLatin1Char('\0'));
    const QString fromFile = QStringLiteral("--from-file=.dockerconfigjson=");
    QStringList arguments{QStringLiteral("create"), QStringLiteral("secret"),
                          QStringLiteral("generic"),
                          QStringLiteral("--type=kubernetes.io/dockerconfigjson")};
    std::unique_ptr<QTemporaryFile> file;
    QByteArray input; // null: standard input closed
    if (m_secretThroughFile) {
        // Created readable by its owner only, and removed as soon as kubectl has ended.
        file = std::make_unique<QTemporaryFile>();
        if (!file->open() || file->write(json) != json.size() || !file->flush()) {
            json.fill('\0');
            co_return CommandResult::failure(kCommandFailure + file->errorString());
        }
        file->close();
        arguments << fromFile + file->fileName();
        json.fill('\0');
    } else {
        arguments << fromFile + QStringLiteral("/dev/stdin");
        input = std::exchange(json, {});
    }
    if (ns)
        arguments << QStringLiteral("-n") << *ns;
    arguments << name;
    const CommandResult result =
        co_await executeCommand(std::move(arguments), RunKind::Command, input);
    input.fill('\0');
    co_return result;
}

QCoro::Task<CommandResult> KubectlService::createNamespace(QString name) {
    // No "--" here either (see the secret); and the name of a new namespace is never empty.
    if (const auto problem = resource_names::problem(Kind::Namespace, name))
        co_return CommandResult::failure(QStringLiteral("Not run: ") + *problem);
    QStringList arguments{QStringLiteral("create"), QStringLiteral("namespace"), name};
    co_return co_await executeCommand(std::move(arguments), RunKind::Command);
}

// A streaming run: registered, ended and waited for like run(), but its standard output goes to
// `output` as it arrives instead of being collected.
QCoro::Task<CommandResult>
KubectlService::followLogs(QString podName, std::optional<QString> ns, LogOptions options,
                           std::function<void(quint64 runId)> started,
                           std::function<void(QByteArray chunk)> output) {
    if (const auto refused = refusal(
            {{Kind::Pod, podName}, {Kind::Namespace, ns}, {Kind::Container, options.container}}))
        co_return CommandResult::failure(*refused);
    QStringList arguments = logsArguments(podName, ns, options, LogsMode::Follow);
    if (!output)
        output = [](QByteArray) {};
    const RawRun raw = co_await run(std::move(arguments), RunKind::Background, {},
                                    std::move(started), std::move(output));
    co_return raw.result(false);
}

QStringList KubectlService::portForwardArguments(const QString &podName,
                                                 const std::optional<QString> &ns,
                                                 std::optional<int> localPort, int remotePort) {
    // "pod/NAME" can never read as an option, and the address keeps the port off the network:
    // kubectl's default would also listen on [::1], reported as a second line.
    QStringList arguments{QStringLiteral("port-forward"), QStringLiteral("pod/") + podName};
    if (ns && !ns->isEmpty())
        arguments << QStringLiteral("-n") << *ns;
    arguments << (localPort ? QString::number(*localPort) : QString()) + QLatin1Char(':') +
                     QString::number(remotePort)
              << QStringLiteral("--address") << QStringLiteral("127.0.0.1");
    return arguments;
}

std::optional<QString> KubectlService::portProblem(const QString &what, int port) {
    if (port >= 1 && port <= 65535)
        return std::nullopt;
    return QStringLiteral("the %1 port %2 is not a port from 1 to 65535").arg(what).arg(port);
}

QCoro::Task<CommandResult> KubectlService::portForward(
    QString podName, std::optional<QString> ns, std::optional<int> localPort, int remotePort,
    std::function<void(quint64)> started, std::function<void(QByteArray)> output,
    std::function<void(QByteArray)> errorOutput) {
    if (const auto refused = refusal({{Kind::Pod, podName}, {Kind::Namespace, ns}}))
        co_return CommandResult::failure(*refused);
    std::optional<QString> badPort = portProblem(QStringLiteral("remote"), remotePort);
    if (!badPort && localPort)
        badPort = portProblem(QStringLiteral("local"), *localPort);
    if (badPort)
        co_return CommandResult::failure(QStringLiteral("Not run: ") + *badPort);
    QStringList arguments = portForwardArguments(podName, ns, localPort, remotePort);
    QByteArray noInput;
    if (!output)
        output = [](QByteArray) {};
    if (!errorOutput)
        errorOutput = [](QByteArray) {};
    const RawRun raw =
        co_await run(std::move(arguments), RunKind::Forward, std::move(noInput), std::move(started),
                     std::move(output), -1, std::move(errorOutput));
    co_return raw.result(false);
}
