// A pod's manifest in the real YAML view: a stand-in kubectl prints the YAML of a pod with N
// containers (50 by default, each with its env, ports, probes, resources and mounts, and the
// pod's managedFields), and the home screen state's manifest is shown in a window (software
// renderer, drawn on the GUI thread). Prints the time from kubectl's answer to the rows drawn
// (target <= 100 ms), the longest GUI-thread stall on the way, and the lines.
#include "bench_app.h"
#include "manifest/pod_manifest.h"
#include "providers/app_provider.h"
#include "screens/home_screen_state.h"
#include "services/config_service.h"
#include "stand_in_kubectl.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(QuillmarPlugin)

namespace {

// The manifest for `-o yaml`, empty lists for every other get.
const char *kKubectl = R"SH(#!/bin/sh
case " $* " in
*" yaml "*) exec cat "$QUILLMAR_BENCH_MANIFEST" ;;
*" get "*) echo '{"apiVersion":"v1","kind":"List","items":[]}' ;;
*) echo "INFO ready" ;;
esac
)SH";

// The state property is required, so the window cannot be created unless the state is passed in as
// an initial property.
const char *kWindow = R"(
import QtQuick
import Quillmar

Window {
    id: root
    required property HomeScreenState state
    width: 1000
    height: 800
    visible: true
    ManifestView {
        anchors.fill: parent
        manifest: root.state.manifest
    }
}
)";

// One container entry of 34 lines. The number keeps names and ports distinct: 3 gives app-3 and
// containerPort 8003.
QByteArray containerYaml(int n) {
    const QByteArray name = "app-" + QByteArray::number(n);
    return "  - env:\n"
           "    - name: LOG_LEVEL\n"
           "      value: info\n"
           "    - name: POD_NAME\n"
           "      valueFrom:\n"
           "        fieldRef:\n"
           "          apiVersion: v1\n"
           "          fieldPath: metadata.name\n"
           "    image: registry.example/" +
           name +
           ":1.27 # pinned\n"
           "    imagePullPolicy: IfNotPresent\n"
           "    livenessProbe:\n"
           "      failureThreshold: 3\n"
           "      httpGet:\n"
           "        path: /healthz\n"
           "        port: 8080\n"
           "        scheme: HTTP\n"
           "      periodSeconds: 10\n"
           "    name: " +
           name +
           "\n"
           "    ports:\n"
           "    - containerPort: " +
           QByteArray::number(8000 + n) +
           "\n"
           "      name: http\n"
           "      protocol: TCP\n"
           "    resources:\n"
           "      limits:\n"
           "        cpu: 500m\n"
           "        memory: 256Mi\n"
           "      requests:\n"
           "        cpu: 100m\n"
           "        memory: 128Mi\n"
           "    terminationMessagePath: /dev/termination-log\n"
           "    volumeMounts:\n"
           "    - mountPath: /var/run/secrets/kubernetes.io/serviceaccount\n"
           "      name: kube-api-access\n"
           "      readOnly: true\n";
}

// The text has 38 fixed lines plus 50 for each container (34 in spec, 4 in each of the four
// managedFields entries), so the default 50 containers make 2,538 lines.
QByteArray manifestYaml(int containers) {
    QByteArray yaml = "apiVersion: v1\nkind: Pod\nmetadata:\n"
                      "  annotations:\n    prometheus.io/scrape: \"true\"\n"
                      "  creationTimestamp: \"2027-01-02T19:33:08Z\"\n"
                      "  managedFields:\n";
    // Every manager repeats a key for each container, so with 50 containers managedFields takes
    // 825 lines, its own key included.
    for (int m = 0; m < 4; ++m) {
        yaml += "  - apiVersion: v1\n    fieldsType: FieldsV1\n    fieldsV1:\n      f:spec:\n";
        for (int n = 0; n < containers; ++n)
            yaml += "        k:{\"name\":\"app-" + QByteArray::number(n) +
                    "\"}:\n          .: {}\n          f:image: {}\n          f:name: {}\n";
        yaml += "    manager: kube-controller-manager\n    operation: Update\n";
    }
    // Back at two spaces of indentation, these keys belong to metadata again, which ends the
    // managedFields list.
    yaml += "  name: big-pod\n  namespace: default\n  resourceVersion: \"1016\"\nspec:\n"
            "  containers:\n";
    for (int n = 0; n < containers; ++n)
        yaml += containerYaml(n);
    yaml += "status:\n  phase: Running\n";
    return yaml;
}

} // namespace

int main(int argc, char **argv) {
    // The handlers below write plain locals that the wait loop reads. This needs no locking only
    // because frames are drawn on the GUI thread too.
    bench::renderOnGuiThread();
    QGuiApplication app(argc, argv);
    int containers = 50;
    const QStringList args = app.arguments();
    // The index must be above 0 to skip the program name, and a value must follow, or the default
    // stays. Text that is not a number becomes 0, a manifest without containers.
    if (const qsizetype at = args.indexOf(QStringLiteral("--containers"));
        at > 0 && at + 1 < args.size())
        containers = args[at + 1].toInt();

    const StandInKubectl kubectl(kKubectl);
    const QString dir = kubectl.dir();
    const QString file = dir + QStringLiteral("/manifest.yaml");
    const QByteArray yaml = manifestYaml(containers);
    {
        // The inner scope closes the file, which flushes it, before the script can be asked to
        // print it. A short write ends the run.
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(yaml) != yaml.size())
            return 1;
    }
    // Child processes inherit the environment as it is when they start, so this has to precede the
    // manifest request.
    qputenv("QUILLMAR_BENCH_MANIFEST", file.toUtf8());

    AppProvider provider(
        std::make_unique<ConfigService>([dir] { return dir; }, [dir] { return dir; }));
    QCoro::waitFor(provider.initialize());
    HomeScreenState state;
    state.setProvider(&provider);
    QQmlApplicationEngine engine;
    // Declared after the engine and the state, so it is destroyed before both and its bindings
    // never outlive what they read.
    const std::unique_ptr<QObject> window = bench::createWindow(engine, kWindow, state);
    if (!window)
        return 1;
    auto *quickWindow = qobject_cast<QQuickWindow *>(window.get());
    QEventLoop loop;
    const auto runFor = [&loop](int ms) {
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    // Lets the window's start-up work pass before the stall meter exists, so it is not counted.
    runFor(200);

    Pod pod;
    pod.name = QStringLiteral("big-pod");
    pod.namespaceName = QStringLiteral("default");
    pod.status = QStringLiteral("Running");
    state.selectPod(pod);
    PodManifest *manifest = state.manifest();

    bench::StallMeter stalls;
    QElapsedTimer clock;
    // kubectl's answer is in when the rows begin to be made from it (its text split into lines
    // just before: under a millisecond here): from there to the first frame drawn after the
    // rows are in.
    qint64 answered = -1;
    // Nanoseconds on the clock, with -1 for not yet.
    qint64 drawn = -1;
    bool rowsIn = false;
    // Only the first reset counts; later ones leave the start where it is.
    QObject::connect(manifest, &QAbstractItemModel::modelAboutToBeReset, [&] {
        if (answered < 0)
            answered = clock.nsecsElapsed();
    });
    // A change without text, or one before any reset, does not open the gate for the frame
    // handler.
    QObject::connect(manifest, &PodManifest::changed, [&] {
        if (answered >= 0 && manifest->hasText())
            rowsIn = true;
    });
    // Frames swapped before the rows are in, such as those of the empty view, are passed over.
    QObject::connect(quickWindow, &QQuickWindow::frameSwapped, [&] {
        if (rowsIn && drawn < 0)
            drawn = clock.nsecsElapsed();
    });
    // Started after the handlers are connected and before the request, so no signal is missed and
    // none reads a clock that is not running.
    clock.start();
    manifest->setActive(true);
    manifest->show(PodManifest::Yaml);
    // Each turn runs the event loop for about a millisecond, which lets the signals arrive; after
    // 60 s the wait ends with drawn still -1.
    while (drawn < 0 && clock.elapsed() < 60'000)
        runFor(1);
    // The meter stays on for these 300 ms, so work just after the first frame counts as well.
    runFor(300);
    stalls.stop();
    // Past this check the start is known too: drawn is set only once rowsIn is true, and that
    // needs answered.
    if (drawn < 0) {
        std::printf("manifest: not shown within 60 s\n");
        return 1;
    }
    // The lines and size are those of the whole generated YAML, while the row count comes from the
    // model after folding.
    std::printf("manifest: %d containers, %lld lines (%.0f KB), %d rows shown (managedFields "
                "folded)\n",
                containers, static_cast<long long>(yaml.count('\n')), double(yaml.size()) / 1024.0,
                manifest->count());
    // Nanoseconds to milliseconds: a difference of 42,000,000 prints as 42.0.
    std::printf("manifest: kubectl's answer to the rows drawn %.1f ms (target: <= 100 ms)\n",
                double(drawn - answered) / 1e6);
    std::printf("manifest: longest GUI-thread stall from the ask until drawn %.1f ms\n",
                stalls.worstMs());
    return 0;
}
