/*
 * Runs the whole QML application inside a test process and builds the canned JSON and YAML that
 * its tests feed in. The constructor writes the config, sets a provider factory aimed at temporary
 * directories, then loads Main.qml, and every later lookup starts from the window that load
 * produced. State is read through QML properties, from window to router to router state to
 * provider, while items are found by objectName. Tests act with click or hover, then call settle
 * before checking results.
 */
#include "app_harness.h"

#include "qml/provider_scope.h"
#include "services/config_service.h"

#include <QCoroQml>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QQuickStyle>
#include <QSet>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// A statically linked QML plugin has to be referenced like this, or the linker may drop it and
// `import Quillmar` fails.
Q_IMPORT_QML_PLUGIN(QuillmarPlugin)

namespace {
// Pre-order search, so a parent wins over its descendants. With visibleOnly, a hidden match is not
// returned, but the search still goes on below it.
QObject *findIn(QObject *root, const QString &name, bool visibleOnly) {
    if (!root)
        return nullptr;
    if (root->objectName() == name) {
        auto *item = qobject_cast<QQuickItem *>(root);
        if (!visibleOnly || (item && item->isVisible()))
            return root;
    }
    for (QObject *child : root->children()) {
        if (QObject *found = findIn(child, name, visibleOnly))
            return found;
    }
    // An item's visual children can have a different QObject parent, or none, so the loop above
    // misses them. Those it did reach are skipped.
    if (auto *item = qobject_cast<QQuickItem *>(root)) {
        for (QQuickItem *child : item->childItems()) {
            if (child->parent() == root)
                continue; // already searched
            if (QObject *found = findIn(child, name, visibleOnly))
                return found;
        }
    }
    return nullptr;
}
// Gathers every match instead of the first. Both trees are walked without a parent check, so
// `seen` is what keeps an item reachable by two routes from being listed twice.
void collect(QObject *root, const QString &name, QSet<QObject *> &seen, QList<QQuickItem *> &out) {
    if (!root || seen.contains(root))
        return;
    seen.insert(root);
    if (root->objectName() == name) {
        if (auto *item = qobject_cast<QQuickItem *>(root))
            out.append(item);
    }
    for (QObject *child : root->children())
        collect(child, name, seen, out);
    if (auto *item = qobject_cast<QQuickItem *>(root)) {
        for (QQuickItem *child : item->childItems())
            collect(child, name, seen, out);
    }
}
} // namespace

QList<QQuickItem *> AppHarness::items(const QString &objectName) const {
    QSet<QObject *> seen;
    QList<QQuickItem *> out;
    if (m_window)
        collect(m_window->contentItem(), objectName, seen, out);
    return out;
}

AppHarness::AppHarness(const QByteArray &configYaml) {
    // Runs once per process, however many harnesses the tests create. The style must be chosen
    // before any QML that imports Qt Quick Controls is loaded.
    static bool once = [] {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        QCoro::Qml::registerTypes();
        return true;
    }();
    Q_UNUSED(once);
    // The test is for null, not empty: an empty but non-null array still creates an empty
    // config.yaml. The file closes at the end of this block, so its content is on disk before the
    // app loads.
    if (!configYaml.isNull()) {
        QFile file(m_work.filePath(QStringLiteral("config.yaml")));
        if (file.open(QIODevice::WriteOnly))
            file.write(configYaml);
    }
    const QString work = m_work.path();
    const QString docs = m_docs.path();
    ProviderScope::setFactory([work, docs] {
        return new AppProvider(
            std::make_unique<ConfigService>([work] { return work; }, [docs] { return docs; }));
    });
    controller.waitUntilReadyToShow(
        {QSize(600, 700), true, QStringLiteral("Quillmar - Kubernetes Management")}, [this] {
            controller.show();
            controller.focus();
        });
    m_engine = std::make_unique<QQmlApplicationEngine>();
    WindowController::install(m_engine.get(), &controller);
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    m_engine->load(QUrl(QStringLiteral("qrc:/Quillmar/qml/Main.qml")));
    // A failed load leaves no root objects and m_window stays null, which the lookups answer with
    // null or an empty result.
    if (!m_engine->rootObjects().isEmpty())
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
    // The factory serves only this harness's load; clearing it keeps these directories from
    // leaking into a later one.
    ProviderScope::setFactory({});
}

AppHarness::~AppHarness() {
    // Every load the app started ends before the provider goes.
    (void)settle();
    // Destroys the QML tree while the controller and both temporary directories, being members,
    // still exist. No event loop may run afterwards, so pending deleteLater calls are carried out
    // by hand.
    m_engine.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

AppProvider *AppHarness::provider() const {
    QObject *state = routerState();
    return state ? state->property("provider").value<AppProvider *>() : nullptr;
}

QObject *AppHarness::routerState() const {
    QObject *router = m_window ? m_window->property("router").value<QObject *>() : nullptr;
    return router ? router->property("routerState").value<QObject *>() : nullptr;
}

QString AppHarness::page() const {
    QObject *state = routerState();
    return state ? state->property("page").toString() : QString();
}

FilePicker *AppHarness::filePicker() const {
    return m_window ? m_window->property("filePicker").value<FilePicker *>() : nullptr;
}

QObject *AppHarness::homeState() const {
    QQuickItem *home = item(QStringLiteral("homeScreen"));
    return home ? home->property("homeState").value<QObject *>() : nullptr;
}

QObject *AppHarness::object(const QString &objectName) const {
    return m_window ? findIn(m_window->contentItem(), objectName, false) : nullptr;
}

// Looks only at the first object with that name; if that is not a QQuickItem the result is null,
// even when a later one is.
QQuickItem *AppHarness::item(const QString &objectName) const {
    return qobject_cast<QQuickItem *>(object(objectName));
}

// isVisible() also reflects the ancestors, so an item inside a hidden parent does not count.
QQuickItem *AppHarness::visibleItem(const QString &objectName) const {
    return m_window ? qobject_cast<QQuickItem *>(findIn(m_window->contentItem(), objectName, true))
                    : nullptr;
}

// The item must not be null. Its centre is mapped to scene coordinates, which are the window's: an
// item 100 wide at scene x 20 is clicked at x 70.
void AppHarness::click(QQuickItem *item) {
    QTest::qWait(30); // let positioners place an item that just became visible
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
}

void AppHarness::hover(QQuickItem *item) {
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseMove(m_window, centre.toPoint());
    QTest::qWait(30);
}

// Two pixels in from the bottom-right corner, (598, 698) in a 600x700 window, so the pointer stays
// inside it.
void AppHarness::hoverAway() {
    QTest::mouseMove(m_window, QPoint(m_window->width() - 2, m_window->height() - 2));
}

// Needs six idle polls in a row, 25 ms apart, so about 125 ms of quiet; one loading poll restarts
// the count. A missing provider counts as idle. qWait runs the event loop, which lets the loads
// progress. A timeout of 0 returns false without polling.
bool AppHarness::settle(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    int quiet = 0;
    while (!deadline.hasExpired()) {
        AppProvider *p = provider();
        if (p && p->isLoading())
            quiet = 0;
        else if (++quiet >= 6)
            return true;
        QTest::qWait(25);
    }
    return false;
}

QString AppHarness::screenshot(const QString &name) {
    QDir().mkpath(QStringLiteral(QUILLMAR_SCREENSHOT_DIR));
    const QString path =
        QStringLiteral(QUILLMAR_SCREENSHOT_DIR "/") + name + QStringLiteral(".png");
    if (m_window)
        m_window->grabWindow().save(path);
    return path;
}

// Names go in unescaped, so they must not contain quotes or backslashes.
QByteArray namespacesJson(const QStringList &names) {
    QByteArrayList items;
    for (const QString &name : names)
        items.append(
            QStringLiteral(R"({"metadata": {"name": "%1"}, "status": {"phase": "Active"}})")
                .arg(name)
                .toUtf8());
    return "{\"items\": [" + items.join(",") + "]}";
}

// All restarts go on the first container, so the pod's sum equals `restarts`. With ready 1, total
// 2, restarts 3, c0 is ready with 3 and c1 is not ready with 0. A total of 0 gives no container
// statuses, and the restarts are lost.
QByteArray podJson(const QString &name, const QString &ns, const QString &phase, int ready,
                   int total, int restarts) {
    QByteArrayList containers;
    for (int i = 0; i < total; ++i)
        containers.append(QStringLiteral(R"({"name": "c%1", "ready": %2, "restartCount": %3})")
                              .arg(i)
                              .arg(i < ready ? QStringLiteral("true") : QStringLiteral("false"))
                              .arg(i == 0 ? restarts : 0)
                              .toUtf8());
    return QStringLiteral(R"({"metadata": {"name": "%1", "namespace": "%2",
        "creationTimestamp": "2026-03-10T11:00:00Z"}, "spec": {"containers": []},
        "status": {"phase": "%3", "hostIP": "10.0.0.7", "containerStatuses": [%4]}})")
        .arg(name, ns, phase, QString::fromUtf8(containers.join(",")))
        .toUtf8();
}

QByteArray podsJson(const QList<QByteArray> &items) {
    QByteArrayList list(items.begin(), items.end());
    return "{\"items\": [" + list.join(",") + "]}";
}

// An empty list is written as [] because a bare key would read as null in YAML. The name "alpha"
// gets the path /tmp/alpha.kubeconfig, but no such file is created here.
QByteArray clusterYaml(const QStringList &names) {
    if (names.isEmpty())
        return "kube-configs: []\n";
    QByteArray yaml = "kube-configs:\n";
    for (const QString &name : names)
        yaml += "  - name: \"" + name.toUtf8() + "\"\n    path: \"/tmp/" + name.toUtf8() +
                ".kubeconfig\"\n";
    return yaml;
}
