// quillmar-demo-cluster: a small in-memory Kubernetes API server for the real kubectl.
#include "api_reply.h"
#include "api_server.h"
#include "churn.h"
#include "cluster_state.h"
#include "http_server.h"
#include "kubeconfig_writer.h"
#include "seed_data.h"
#include "tls_identity.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <limits>
#include <optional>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Turns the command line into a running server. It checks the options, fills a ClusterState with
// pods, makes a token and a certificate, listens, writes the kubeconfig and then waits in the Qt
// event loop. Each request passes from HttpServer through a lambda to ApiServer, while Churn is
// given the same state to change. The order matters: the port must be bound before the kubeconfig
// can name it, and the kubeconfig must exist before the line on stdout. signalPipe is global
// because a signal handler gets no user data: [1] is the handler's end, [0] the event loop's.
int signalPipe[2] = {-1, -1};

// Async-signal-safe: only write() here; the event loop does the rest.
void onSignal(int) {
    // The value means nothing; the arrival of a byte is the whole message. The result of write()
    // is dropped because a handler has no way to report it.
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// Creates signalPipe before either handler is set, so a signal never finds the descriptors still
// at -1. Must succeed before main() builds its notifier on signalPipe[0].
bool installSignalHandlers() {
    // SOCK_CLOEXEC keeps both ends from leaking into programs this process starts.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, many system calls that a signal interrupts are resumed instead of failing
    // with EINTR.
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 &&
           ::sigaction(SIGINT, &action, nullptr) == 0;
}

// Descriptors connections may use: the soft limit, raised as far as allowed, less a margin for
// everything else the server opens.
int connectionDescriptors() {
    // Works in three steps: read the limit, try to raise the soft one, then turn what is in force
    // into an int with the margin taken off.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 900;
    if (limit.rlim_cur < limit.rlim_max) {
        // A process may raise its own soft limit up to the hard one without privileges. The result
        // of setrlimit() is not needed: the limit is read again afterwards, so a refused raise
        // just leaves the old value to work with.
        limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? rlim_t(65536) : limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    const rlim_t margin = 64;
    // Capping at 1048576 here keeps the casts to int below from overflowing.
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > rlim_t(1) << 20)
        return 1 << 20;
    // A limit of 1024 gives 960 connections. A limit of 128 or less is halved instead, so 100
    // gives 50: rlim_t is unsigned, and taking 64 from a smaller number would wrap to a huge one.
    return limit.rlim_cur > margin * 2 ? int(limit.rlim_cur - margin) : int(limit.rlim_cur / 2);
}

// Goes to stderr, as stdout is kept for the single line that scripts wait for.
void printError(const QString &text) {
    std::fprintf(stderr, "quillmar-demo-cluster: %s\n", qPrintable(text));
}

} // namespace

// Returns 2 for a mistake on the command line, 1 when starting fails, otherwise the event loop's
// result. The order of the locals counts: they are destroyed in reverse, so churn goes before
// server, server before api, and api before scratch and state, which it was given.
int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillmar-demo-cluster"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A local, in-memory Kubernetes API server for trying Quillmar and kubectl without a "
        "cluster.\n"
        "Listens on 127.0.0.1 over HTTPS (a certificate of its own, made at start), writes a\n"
        "kubeconfig (mode 0600) that points at it with that certificate and a random bearer token\n"
        "that every request must carry, and serves namespaces, pods, pod logs and secrets. State\n"
        "is lost when it stops (SIGTERM or Ctrl+C).\n\n"
        "Example:\n"
        "  quillmar-demo-cluster --kubeconfig /tmp/demo.kubeconfig &\n"
        "  kubectl --kubeconfig /tmp/demo.kubeconfig get pods -A"));
    parser.addHelpOption();
    const QCommandLineOption portOption(
        QStringLiteral("port"),
        QStringLiteral("TCP port on 127.0.0.1; 0 picks a free port (default)."),
        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption kubeconfigOption(
        QStringLiteral("kubeconfig"),
        QStringLiteral("Where to write the kubeconfig (default: ./quillmar-demo.kubeconfig)."),
        QStringLiteral("PATH"), QStringLiteral("quillmar-demo.kubeconfig"));
    const QCommandLineOption podsOption(
        QStringLiteral("pods"),
        QStringLiteral("Also generate N pods in the namespace \"default\" (load tests)."),
        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption verboseOption(
        QStringLiteral("verbose"),
        QStringLiteral("Print each request line and status on stderr (never bodies)."));
    // Taken from a default-constructed Limits, so the defaults shown by --help are the ones
    // HttpServer itself declares.
    const HttpServer::Limits defaults;
    const QCommandLineOption headerTimeoutOption(
        QStringLiteral("header-timeout-ms"),
        QStringLiteral("Time a request has from its first byte to the end of its header."),
        QStringLiteral("MS"), QString::number(defaults.headerTimeoutMs));
    const QCommandLineOption idleTimeoutOption(
        QStringLiteral("idle-timeout-ms"),
        QStringLiteral("Time after which a connection without a request, or a body or reply that "
                       "does not move, is closed."),
        QStringLiteral("MS"), QString::number(defaults.idleTimeoutMs));
    const QCommandLineOption maxConnectionsOption(
        QStringLiteral("max-connections"),
        QStringLiteral("Connections served at once; the oldest idle one makes room for a new one."),
        QStringLiteral("N"), QString::number(defaults.maxConnections));
    const QCommandLineOption churnOption(
        QStringLiteral("churn"),
        QStringLiteral("Change pods on their own, RATE changes a second (0: never): created, "
                       "deleted, ready or not, restarted, crash-looping, across namespaces."),
        QStringLiteral("RATE"), QStringLiteral("0"));
    const QCommandLineOption logRateOption(
        QStringLiteral("log-rate"),
        QStringLiteral("Adds monitoring/log-flood-0, whose log grows by RATE lines a second."),
        QStringLiteral("RATE"), QStringLiteral("0"));
    const QCommandLineOption seedOption(
        QStringLiteral("seed"),
        QStringLiteral(
            "Seed of the churn and of the pods' usage: the same seed, the same changes."),
        QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption historyOption(
        QStringLiteral("history"),
        QStringLiteral("Changes of pods, and of namespaces, kept for watches and paged lists; "
                       "older versions get 410 Gone."),
        QStringLiteral("N"), QStringLiteral("10000"));
    const QCommandLineOption noMetricsOption(
        QStringLiteral("no-metrics"),
        QStringLiteral("Serve no metrics API (metrics.k8s.io answers 404, as a cluster without a "
                       "metrics server). Otherwise pod usage moves with time, after --seed."));
    parser.addOptions({portOption, kubeconfigOption, podsOption, verboseOption, headerTimeoutOption,
                       idleTimeoutOption, maxConnectionsOption, churnOption, seedOption,
                       historyOption, noMetricsOption, logRateOption});
    // Ends the program by itself for --help and for unknown options, so the code below sees only
    // options that were declared above.
    parser.process(app);
    if (!parser.positionalArguments().isEmpty()) {
        printError(QStringLiteral("unexpected argument %1 (see --help)")
                       .arg(parser.positionalArguments().first()));
        return 2;
    }

    // A whole number from `low` to `high`; nullopt once the user has been told what is wrong.
    auto number = [&parser](const QCommandLineOption &option, int low,
                            int high) -> std::optional<int> {
        bool ok = false;
        // Parsed as 64 bits so that a value too large for an int is caught by the range check
        // instead of wrapping: 3000000000 is refused. Text that is no number, or an empty value,
        // leaves ok false.
        const qlonglong value = parser.value(option).toLongLong(&ok);
        if (ok && value >= low && value <= high)
            return int(value);
        printError(QStringLiteral("--%1 must be a number from %2 to %3")
                       .arg(option.names().constFirst())
                       .arg(low)
                       .arg(high));
        return std::nullopt;
    };
    constexpr int most = std::numeric_limits<int>::max();
    // All the numbers are read before any result is tested, so one run reports each bad one:
    // --port 70000 --history 0 prints two messages.
    const auto port = number(portOption, 0, 65535);
    const auto podCount = number(podsOption, 0, 1000000);
    const auto headerTimeout = number(headerTimeoutOption, 1, most);
    const auto idleTimeout = number(idleTimeoutOption, 1, most);
    const auto maxConnections = number(maxConnectionsOption, 1, most);
    const auto seed = number(seedOption, 0, most);
    const auto history = number(historyOption, 1, 10000000);
    const auto logRate = number(logRateOption, 0, 100000);
    bool rateOk = false;
    // Unlike the other rates this may be a fraction: 0.5 means one change every two seconds.
    const double churnRate = parser.value(churnOption).toDouble(&rateOk);
    // The range is written as a negation so that NaN, for which both comparisons are false, is
    // refused too.
    if (!rateOk || !(churnRate >= 0 && churnRate <= 100000)) {
        printError(QStringLiteral("--churn must be a number from 0 to 100000"));
        return 2;
    }
    if (!port || !podCount || !headerTimeout || !idleTimeout || !maxConnections || !seed ||
        !history || !logRate)
        return 2;
    const bool verbose = parser.isSet(verboseOption);
    HttpServer::Limits limits;
    limits.headerTimeoutMs = *headerTimeout;
    limits.idleTimeoutMs = *idleTimeout;
    // Connections must never use up the descriptors: accept() failing leaves clients hanging.
    limits.maxConnections = std::min(*maxConnections, connectionDescriptors());

    if (!installSignalHandlers()) {
        printError(QStringLiteral("cannot install signal handlers"));
        return 1;
    }
    // A signal that arrives while the server is still starting is not lost: its byte stays in the
    // socket until app.exec() runs and the notifier fires.
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [] {
        char byte;
        // The byte has to be taken out, or the descriptor would stay readable and the notifier
        // would fire again and again.
        [[maybe_unused]] const auto got = ::read(signalPipe[0], &byte, 1);
        QCoreApplication::quit();
    });

    ClusterState state(QDateTime::currentDateTimeUtc());
    // The starting pods go in before startHistory(), so they belong to the state that watches
    // begin from rather than to the changes that follow it.
    seedCluster(state);
    addGeneratedPods(state, *podCount);
    addFloodPod(state, *logRate);
    state.startHistory(); // as an API server that just started: watches begin here
    state.setHistoryCapacity(*history);
    // Made once per run and used twice, by the ApiServer that checks it and in the kubeconfig. A
    // kubeconfig from an earlier run therefore stops working after a restart.
    const QByteArray token = newBearerToken();
    // Exec's per-pod scratch directories; removed at exit, after every shell has ended (the
    // server and its connections go first).
    QTemporaryDir scratch(QDir::temp().filePath(QStringLiteral("quillmar-demo-pods-XXXXXX")));
    if (!scratch.isValid()) {
        printError(
            QStringLiteral("cannot make a scratch directory: %1").arg(scratch.errorString()));
        return 1;
    }
    ApiServer api(
        state, [] { return QDateTime::currentDateTimeUtc(); }, token);
    api.setScratchRoot(scratch.path());
    // Takes the same seed as the churn below, so a single --seed fixes both.
    api.setPodMetrics(!parser.isSet(noMetricsOption), quint64(*seed));

    // The first callback answers a parsed request; the second builds a reply from just a status
    // and a message, with no request at hand.
    HttpServer server(
        [&api, verbose](const HttpRequest &request) {
            HttpResponse response = api.handle(request);
            // Printed as soon as the handler returns, so the line for a followed log or a watch
            // appears when it starts, not when it ends.
            if (verbose) {
                std::fprintf(stderr, "%s %s -> %d\n", request.method.constData(),
                             request.target.constData(), response.status);
            }
            return response;
        },
        [](int status, const QString &message) { return reply::status(status, message); });
    server.setLimits(limits);
    const TlsIdentity identity = makeTlsIdentity();
    // Both are needed: a certificate with its key, and a TLS backend that Qt can load. The message
    // names the one that failed.
    if (!identity.error.isEmpty() || !QSslSocket::supportsSsl()) {
        printError(QStringLiteral("cannot serve TLS: %1")
                       .arg(identity.error.isEmpty() ? QStringLiteral("no TLS backend in Qt")
                                                     : identity.error));
        return 1;
    }
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(identity.certificatePem, QSsl::Pem));
    // QSslKey is told the algorithm and does not detect it, so makeTlsIdentity() must go on
    // producing an elliptic-curve key; another kind would load as a null key.
    tls.setPrivateKey(QSslKey(identity.privateKeyPem, QSsl::Ec, QSsl::Pem));
    // Clients are not asked for a certificate; they identify themselves with the bearer token.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    // Set before listen(), so that the first connection already gets TLS.
    server.setTlsConfiguration(tls);
    if (!server.listen(QHostAddress::LocalHost, quint16(*port))) {
        printError(QStringLiteral("cannot listen on 127.0.0.1:%1: %2")
                       .arg(*port)
                       .arg(server.errorString()));
        return 1;
    }

    // Asks the server for its port instead of using the option, as with --port 0 the system has
    // chosen one.
    const QString url = QStringLiteral("https://127.0.0.1:%1").arg(server.port());
    // A relative path is resolved against the current directory and an absolute one is kept, so
    // the path printed below is always complete.
    const QString kubeconfig =
        QDir::cleanPath(QDir::current().absoluteFilePath(parser.value(kubeconfigOption)));
    // Comes after listen(), which settles the port in the URL. A start that fails earlier leaves
    // an existing kubeconfig untouched.
    if (const QString error = writeKubeconfig(kubeconfig, url, identity.certificatePem, token);
        !error.isEmpty()) {
        printError(QStringLiteral("cannot write the kubeconfig %1: %2").arg(kubeconfig, error));
        return 1;
    }
    std::fprintf(stderr, "quillmar-demo-cluster: kubeconfig written to %s\n",
                 qPrintable(kubeconfig));
    // The one stdout line: scripts and tests wait for it, so it comes after the kubeconfig exists.
    std::fprintf(stdout, "Quillmar demo cluster listening on %s\n", qPrintable(url));
    // When stdout is a pipe it is block-buffered, and without the flush a waiting script would not
    // see the line until the server exits.
    std::fflush(stdout);

    // Declared after the server, so it is destroyed first and cannot change pods while the rest is
    // taken down.
    Churn churn(state, churnRate, quint64(*seed), [] { return QDateTime::currentDateTimeUtc(); });
    churn.start();

    // Blocks until quit() is called by the signal notifier, which makes the result 0.
    const int rc = app.exec();
    std::fprintf(stderr, "quillmar-demo-cluster: stopped\n");
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    return rc;
}
