// The pod rows' usage line in the home screen: a pod with usage reads "CPU: 250m  Mem: 128 MiB",
// one with a single figure shows that one, and one without any (not running, no metrics) shows
// no line at all (the model gives it no value, which the row must not draw as "NaN").
#include "app_harness.h"
#include "fake_kubectl_control.h"
#include "models/pod_metrics.h"

#include <QQuickItem>
#include <QTest>

#include <memory>

namespace {

PodUsage usage(const QString &name, std::optional<qint64> cpu, std::optional<qint64> memory) {
    PodUsage usage;
    usage.name = name;
    usage.namespaceName = QStringLiteral("default");
    usage.cpuMillis = cpu;
    usage.memoryBytes = memory;
    return usage;
}

QQuickItem *usageLine(AppHarness &app, const QString &pod) {
    QQuickItem *row = app.item(QStringLiteral("podRow_") + pod);
    return row ? row->findChild<QQuickItem *>(QStringLiteral("usageText")) : nullptr;
}

} // namespace

class TstPodUsageRows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void usageLineShowsWhatIsKnown() {
        FakeKubectl kubectl;
        kubectl.respond({QStringLiteral("namespaces")},
                        namespacesJson({QStringLiteral("default")}));
        kubectl.respond({QStringLiteral("pods")},
                        podsJson({podJson(QStringLiteral("web-1"), QStringLiteral("default")),
                                  podJson(QStringLiteral("web-2"), QStringLiteral("default")),
                                  podJson(QStringLiteral("web-3"), QStringLiteral("default"))}));
        AppHarness app(clusterYaml({QStringLiteral("alpha")}));
        QTRY_COMPARE(app.page(), QStringLiteral("home"));
        // Wide and tall enough for the three rows side by side with the details.
        app.window()->resize(1400, 900);
        QTRY_COMPARE(app.window()->height(), 900);
        QVERIFY(app.settle());
        QTRY_VERIFY(app.item(QStringLiteral("podRow_web-3")));
        for (const char *pod : {"web-1", "web-2", "web-3"})
            QVERIFY2(usageLine(app, QLatin1String(pod)) &&
                         !usageLine(app, QLatin1String(pod))->isVisible(),
                     pod);

        auto map = std::make_shared<PodUsageMap>();
        (*map)[QStringLiteral("default")][QStringLiteral("web-1")] =
            usage(QStringLiteral("web-1"), 250, qint64(128) * 1024 * 1024);
        (*map)[QStringLiteral("default")][QStringLiteral("web-2")] =
            usage(QStringLiteral("web-2"), std::nullopt, qint64(5) * 1024 * 1024 + 512 * 1024);
        app.provider()->podModel()->setUsage(map);

        QTRY_VERIFY(usageLine(app, QStringLiteral("web-1"))->isVisible());
        QCOMPARE(usageLine(app, QStringLiteral("web-1"))->property("text").toString(),
                 QStringLiteral("CPU: 250m  Mem: 128 MiB"));
        QVERIFY(usageLine(app, QStringLiteral("web-2"))->isVisible());
        QCOMPARE(usageLine(app, QStringLiteral("web-2"))->property("text").toString(),
                 QStringLiteral("Mem: 5.5 MiB"));
        QVERIFY(!usageLine(app, QStringLiteral("web-3"))->isVisible());
        app.screenshot(QStringLiteral("pod-usage-rows"));
    }
};

QTEST_MAIN(TstPodUsageRows)
#include "tst_pod_usage_rows.moc"
