// Times `kubectl get pods -o json` against the demo cluster with many generated pods, and the
// app-side cost of the very same bytes (JSON → Pod records → list model), in one run, and
// prints their ratio. The app side must stay a small fraction of what kubectl itself costs.
#include "providers/list_models.h"
#include "services/kubectl_service.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// Takes the list by value, so sorting leaves the caller's order alone. An odd count gives the
// middle value, an even one the mean of the two middle ones: for 4 values, indexes 1 and 2. The
// list must not be empty; main ensures that by raising `--runs` to at least 1.
double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Returns the exit code, so main can report and leave in one statement.
int fail(const char *what) {
    std::fprintf(stderr, "kubectl bench: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    int pods = 5000;
    int runs = 5;
    const QStringList args = app.arguments();
    // Options are read as name and value pairs: `--pods 200 --runs 3` is visited at i = 1 and i =
    // 3. An unknown name is skipped together with its value, and a last name without a value is
    // ignored.
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--pods"))
            pods = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
    }

    // Declared before the server process, so it is destroyed after it: the kubeconfig and the
    // cache stay in place while the server runs.
    QTemporaryDir dir;
    if (!dir.isValid())
        return fail("cannot create a temporary directory");
    // Set before any process starts, because children inherit the environment as it is at their
    // start.
    qputenv("KUBECACHEDIR", dir.filePath(QStringLiteral("cache")).toLocal8Bit());
    const QString kubeconfig = dir.filePath(QStringLiteral("kubeconfig"));

    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral(QUILLMAR_DEMO_CLUSTER_EXE),
                 {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--kubeconfig"),
                  kubeconfig, QStringLiteral("--pods"), QString::number(pods)});
    QElapsedTimer startup;
    startup.start();
    const QDeadlineTimer deadline(60000);
    bool listening = false;
    // Waits in slices of at most a second, so that the deadline and an early exit of the server
    // are both noticed.
    while (!listening && !deadline.hasExpired() && server.state() != QProcess::NotRunning) {
        // Lines already buffered are taken first, since waiting reports only newly arrived data.
        if (!server.canReadLine() && !server.waitForReadyRead(1000))
            continue;
        listening =
            server.readLine().startsWith("Quillmar demo cluster listening on https://127.0.0.1:");
    }
    if (!listening)
        return fail("the demo cluster did not start");
    const double startupMs = double(startup.nsecsElapsed()) / 1e6;

    const QStringList kubectlArgs{QStringLiteral("--kubeconfig"), kubeconfig,
                                  QStringLiteral("-n"),           QStringLiteral("default"),
                                  QStringLiteral("get"),          QStringLiteral("pods"),
                                  QStringLiteral("-o"),           QStringLiteral("json")};
    // Gives the wall time in ms from process start to the last byte read, or -1 after a crash or a
    // non-zero exit code. It appends to `out`, so the caller passes an empty array.
    auto runKubectl = [&](QByteArray &out) -> double {
        QProcess kubectl;
        QElapsedTimer timer;
        timer.start();
        kubectl.start(QStringLiteral("kubectl"), kubectlArgs);
        kubectl.closeWriteChannel();
        // Drain while it runs, as the app's runner does, so a full pipe never stalls kubectl.
        while (!kubectl.waitForFinished(50))
            out += kubectl.readAllStandardOutput();
        // Picks up what arrived between the last read in the loop and the exit.
        out += kubectl.readAllStandardOutput();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        return kubectl.exitStatus() == QProcess::NormalExit && kubectl.exitCode() == 0 ? ms : -1;
    };

    // One untimed run fills kubectl's discovery cache, as in a session that is already running.
    QByteArray warmup;
    if (runKubectl(warmup) < 0)
        return fail("kubectl get pods failed");

    QList<double> kubectlMs, appMs, parseMs, ratios;
    qsizetype bytes = 0;
    qsizetype parsed = 0;
    // Taken once, so each run parses against the same time.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < runs; ++i) {
        QByteArray out;
        const double k = runKubectl(out);
        if (k < 0)
            return fail("kubectl get pods failed");
        bytes = out.size();

        PodListModel model;
        QElapsedTimer timer;
        timer.start();
        const QList<Pod> list = KubectlService::parsePods(out, now);
        // Read without stopping the timer, so the app time below covers both the parse and the
        // model reset.
        const qint64 parseNs = timer.nsecsElapsed();
        model.reset(list);
        const double a = double(timer.nsecsElapsed()) / 1e6;
        parsed = model.rowCount();

        kubectlMs.append(k);
        appMs.append(a);
        parseMs.append(double(parseNs) / 1e6);
        // Each ratio pairs the two times of one run: 2 ms against 400 ms gives 0.5 %. The median
        // is then taken over these ratios, not over the times.
        ratios.append(a / k * 100.0);
    }
    // Checks the last run's count; the default 5000 pods must give 5009 rows.
    if (parsed != pods + 9) // the seeded "default" namespace holds 9 pods of its own
        return fail("the parse did not give one record per pod");

    server.terminate();
    server.waitForFinished(15000);

    const double ratio = median(ratios);
    std::printf("demo cluster with %d generated pods: listening after %.0f ms\n", pods, startupMs);
    std::printf("kubectl get pods -o json (%lld pods, %.1f MB): median %.1f ms over %d runs (min "
                "%.1f, max %.1f)\n",
                static_cast<long long>(parsed), double(bytes) / 1e6, median(kubectlMs), runs,
                *std::min_element(kubectlMs.cbegin(), kubectlMs.cend()),
                *std::max_element(kubectlMs.cbegin(), kubectlMs.cend()));
    std::printf("app side on the same bytes (JSON -> Pod records -> model): median %.2f ms (min "
                "%.2f, max %.2f)\n",
                median(appMs), *std::min_element(appMs.cbegin(), appMs.cend()),
                *std::max_element(appMs.cbegin(), appMs.cend()));
    std::printf("  of which JSON -> records: median %.2f ms; model reset: the rest\n",
                median(parseMs));
    // Missing the target changes only the printed word; the exit code stays 0.
    std::printf("ratio app/kubectl: %.2f %% (target <= 1 %%) %s\n", ratio,
                ratio <= 1.0 ? "OK" : "OVER TARGET");
    return 0;
}
