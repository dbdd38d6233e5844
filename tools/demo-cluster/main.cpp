// quillmar-demo-cluster: a small in-memory Kubernetes API server for the real kubectl.
#include "api_reply.h"
#include "api_server.h"
#include "cluster_state.h"
#include "http_server.h"
#include "kubeconfig_writer.h"
#include "seed_data.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

// Async-signal-safe: only write() here; the event loop does the rest.
void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

bool installSignalHandlers() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 &&
           ::sigaction(SIGINT, &action, nullptr) == 0;
}

void printError(const QString &text) {
    std::fprintf(stderr, "quillmar-demo-cluster: %s\n", qPrintable(text));
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillmar-demo-cluster"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A local, in-memory Kubernetes API server for trying Quillmar and kubectl without a "
        "cluster.\n"
        "Listens on 127.0.0.1 over plain HTTP without authentication, writes a kubeconfig that "
        "points\n"
        "at it, and serves namespaces, pods, pod logs and secrets. State is lost when it stops\n"
        "(SIGTERM or Ctrl+C).\n\n"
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
    parser.addOptions({portOption, kubeconfigOption, podsOption, verboseOption});
    parser.process(app);
    if (!parser.positionalArguments().isEmpty()) {
        printError(QStringLiteral("unexpected argument %1 (see --help)")
                       .arg(parser.positionalArguments().first()));
        return 2;
    }

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        printError(QStringLiteral("--port must be a number from 0 to 65535"));
        return 2;
    }
    const int podCount = parser.value(podsOption).toInt(&ok);
    if (!ok || podCount < 0 || podCount > 1000000) {
        printError(QStringLiteral("--pods must be a number from 0 to 1000000"));
        return 2;
    }
    const bool verbose = parser.isSet(verboseOption);

    if (!installSignalHandlers()) {
        printError(QStringLiteral("cannot install signal handlers"));
        return 1;
    }
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [] {
        char byte;
        [[maybe_unused]] const auto got = ::read(signalPipe[0], &byte, 1);
        QCoreApplication::quit();
    });

    ClusterState state(QDateTime::currentDateTimeUtc());
    seedCluster(state);
    addGeneratedPods(state, podCount);
    ApiServer api(state, [] { return QDateTime::currentDateTimeUtc(); });

    HttpServer server(
        [&api, verbose](const HttpRequest &request) {
            HttpResponse response = api.handle(request);
            if (verbose) {
                std::fprintf(stderr, "%s %s -> %d\n", request.method.constData(),
                             request.target.constData(), response.status);
            }
            return response;
        },
        [](int status, const QString &message) { return reply::status(status, message); });
    if (!server.listen(QHostAddress::LocalHost, quint16(port))) {
        printError(QStringLiteral("cannot listen on 127.0.0.1:%1: %2")
                       .arg(port)
                       .arg(server.errorString()));
        return 1;
    }

    const QString url = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    const QString kubeconfig =
        QDir::cleanPath(QDir::current().absoluteFilePath(parser.value(kubeconfigOption)));
    if (const QString error = writeKubeconfig(kubeconfig, url); !error.isEmpty()) {
        printError(QStringLiteral("cannot write the kubeconfig %1: %2").arg(kubeconfig, error));
        return 1;
    }
    std::fprintf(stderr, "quillmar-demo-cluster: kubeconfig written to %s\n",
                 qPrintable(kubeconfig));
    // The one stdout line: scripts and tests wait for it, so it comes after the kubeconfig exists.
    std::fprintf(stdout, "Quillmar demo cluster listening on %s\n", qPrintable(url));
    std::fflush(stdout);

    const int rc = app.exec();
    std::fprintf(stderr, "quillmar-demo-cluster: stopped\n");
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    return rc;
}
