/*
 * Builds a deterministic pod list in memory and serializes it to JSON bytes. The entry point calls
 * the pod builder once per index, and that builder nests the results of the container, status and
 * volume helpers inside each pod object. No state is shared and nothing is random: each varying
 * value comes from the index, mostly through a remainder, or from the time passed in, so equal
 * arguments give equal bytes. The remainders have different periods, which spreads namespaces,
 * apps, nodes and states over the list in different combinations.
 */
#include "pod_json_generator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace {

// The mount name here must stay equal to the volume name in volumes(), because a pod's mounts
// refer to its volumes by name.
QJsonObject container(const QString &name, const QString &image, int port) {
    QJsonArray env;
    env.append(QJsonObject{{"name", "LOG_LEVEL"}, {"value", "info"}});
    return QJsonObject{
        {"env", env},
        {"image", image},
        {"imagePullPolicy", "IfNotPresent"},
        {"name", name},
        {"ports",
         QJsonArray{QJsonObject{{"containerPort", port}, {"name", "http"}, {"protocol", "TCP"}}}},
        {"resources", QJsonObject{{"requests", QJsonObject{{"cpu", "100m"}, {"memory", "128Mi"}}}}},
        {"terminationMessagePath", "/dev/termination-log"},
        {"terminationMessagePolicy", "File"},
        {"volumeMounts",
         QJsonArray{QJsonObject{{"mountPath", "/var/run/secrets/kubernetes.io/serviceaccount"},
                                {"name", "kube-api-access-x7q2z"},
                                {"readOnly", true}}}},
    };
}

// The restart count also picks the repeated character of the container ID: 'a' plus restarts % 6
// stays within the hex digits a to f, so 3 restarts give 64 times 'd'. The ready flag fills both
// "ready" and "started", while the state is "running" either way.
QJsonObject containerStatus(const QString &name, const QString &image, bool ready, int restarts,
                            const QString &started) {
    return QJsonObject{
        {"containerID", "containerd://" + QString(64, QLatin1Char('a' + restarts % 6))},
        {"image", image},
        {"imageID", image + "@sha256:" + QString(64, QLatin1Char('3'))},
        {"lastState", QJsonObject{}},
        {"name", name},
        {"ready", ready},
        {"restartCount", restarts},
        {"started", ready},
        {"state", QJsonObject{{"running", QJsonObject{{"startedAt", started}}}}},
    };
}

// Takes no index, so every pod carries the same single volume, with the token and the root
// certificate as its two projected sources.
QJsonArray volumes() {
    const QJsonObject token{
        {"serviceAccountToken", QJsonObject{{"expirationSeconds", 3607}, {"path", "token"}}}};
    const QJsonObject rootCa{
        {"configMap",
         QJsonObject{{"items", QJsonArray{QJsonObject{{"key", "ca.crt"}, {"path", "ca.crt"}}}},
                     {"name", "kube-root-ca.crt"}}}};
    const QJsonObject apiAccess{
        {"name", "kube-api-access-x7q2z"},
        {"projected", QJsonObject{{"defaultMode", 420}, {"sources", QJsonArray{token, rootCa}}}}};
    return QJsonArray{apiAccess};
}

// Index 41, for example, gives namespace team-6, app service-1 and name service-1-5d8f7cc4-xxx15.
QJsonObject pod(int index, const QDateTime &now) {
    const QString ns = QStringLiteral("team-%1").arg(index % 7);
    const QString app = QStringLiteral("service-%1").arg(index % 40);
    // Adding at most 96 keeps the result at eight hex digits, from 5d8f7c9b to 5d8f7cfb. The
    // periods 40 and 97 share no factor, so an app and hash pair, and with it the owner's name,
    // recurs only after 3,880 pods.
    const QString hash = QStringLiteral("%1").arg(0x5d8f7c9b + index % 97, 0, 16);
    // The app and hash are filled in together, then the index is written in base 36 and padded on
    // the left with 'x' to five characters: 36 becomes xxx10.
    const QString name =
        QStringLiteral("%1-%2-%3").arg(app, hash).arg(index, 5, 36, QLatin1Char('x'));
    // Ages step by 37 seconds and wrap below ten days: index 23351 is 863,987 seconds old, index
    // 23352 only 24. The text ends in "Z" only if the time passed in is UTC.
    const QString created = now.addSecs(-(index * 37 % 864000)).toString(Qt::ISODate);
    const QString image = QStringLiteral("registry.example.com/%1:1.%2.3").arg(app).arg(index % 9);
    // Every eleventh pod, starting with index 0, is not ready. The phase below follows its own
    // period of 23, so index 23 is Pending and ready, while index 11 is Running and not ready.
    const bool ready = index % 11 != 0;
    // Only the Ready condition varies, and it uses the same flag as the container status so that
    // the two agree. Condition statuses are the strings "True" and "False", not JSON booleans.
    const QJsonArray conditions{
        QJsonObject{{"lastTransitionTime", created}, {"status", "True"}, {"type", "Initialized"}},
        QJsonObject{{"lastTransitionTime", created},
                    {"status", ready ? "True" : "False"},
                    {"type", "Ready"}},
        QJsonObject{{"lastTransitionTime", created}, {"status", "True"}, {"type", "PodScheduled"}},
    };
    const QString node = QStringLiteral("worker-%1").arg(index % 12);
    // The third number matches the node's number, and the last stays between 10 and 209.
    const QString hostIP = QStringLiteral("10.0.%1.%2").arg(index % 12).arg(10 + index % 200);
    // 250 and 251 share no factor, so pod addresses repeat only from index 62,750 on, and both
    // numbers stay below 256.
    const QString podIP = QStringLiteral("10.244.%1.%2").arg(index % 250).arg(index % 251);
    // The uid holds the index modulo 10,000, so indexes 2345 and 12345 share one, while
    // resourceVersion keeps rising with the index.
    return QJsonObject{
        {"apiVersion", "v1"},
        {"kind", "Pod"},
        {"metadata",
         QJsonObject{
             {"annotations", QJsonObject{{"kubectl.kubernetes.io/restartedAt", created}}},
             {"creationTimestamp", created},
             {"generateName", QStringLiteral("%1-%2-").arg(app, hash)},
             {"labels", QJsonObject{{"app.kubernetes.io/name", app},
                                    {"app.kubernetes.io/part-of", "shop"},
                                    {"pod-template-hash", hash}}},
             {"name", name},
             {"namespace", ns},
             {"ownerReferences",
              QJsonArray{QJsonObject{{"apiVersion", "apps/v1"},
                                     {"blockOwnerDeletion", true},
                                     {"controller", true},
                                     {"kind", "ReplicaSet"},
                                     {"name", QStringLiteral("%1-%2").arg(app, hash)},
                                     {"uid", "6f1c2a9e-8d3b-4c7a-9e21-0b5d4f3a2c1e"}}}},
             {"resourceVersion", QString::number(100000 + index)},
             {"uid", QStringLiteral("a1b2c3d4-%1-4e5f-8a9b-0c1d2e3f4a5b")
                         .arg(index % 10000, 4, 10, QLatin1Char('0'))},
         }},
        {"spec",
         QJsonObject{
             {"containers", QJsonArray{container(app, image, 8080)}},
             {"dnsPolicy", "ClusterFirst"},
             {"enableServiceLinks", true},
             {"nodeName", node},
             {"preemptionPolicy", "PreemptLowerPriority"},
             {"priority", 0},
             {"restartPolicy", "Always"},
             {"schedulerName", "default-scheduler"},
             {"securityContext", QJsonObject{}},
             {"serviceAccount", "default"},
             {"serviceAccountName", "default"},
             {"terminationGracePeriodSeconds", 30},
             {"volumes", volumes()},
         }},
        {"status",
         QJsonObject{
             {"conditions", conditions},
             {"containerStatuses",
              QJsonArray{containerStatus(app, image, ready, index % 5, created)}},
             {"hostIP", hostIP},
             {"phase", index % 23 == 0 ? "Pending" : "Running"},
             {"podIP", podIP},
             {"podIPs", QJsonArray{QJsonObject{{"ip", podIP}}}},
             {"qosClass", "Burstable"},
             {"startTime", created},
         }},
    };
}

} // namespace

// The whole tree exists before any byte is written, so memory use grows with the pod count. A
// count of zero or less skips the loop and yields a valid list with empty "items".
QByteArray generatePodListJson(int podCount, const QDateTime &now) {
    QJsonArray items;
    for (int i = 0; i < podCount; ++i)
        items.append(pod(i, now));
    const QJsonObject list{
        {"apiVersion", "v1"},
        {"items", items},
        {"kind", "List"},
        {"metadata", QJsonObject{{"resourceVersion", ""}}},
    };
    // QJsonDocument writes object keys sorted and indents by four spaces, as kubectl does.
    return QJsonDocument(list).toJson(QJsonDocument::Indented);
}
