#include "pod_metrics.h"

#include "api_reply.h"
#include "api_server.h"
#include "json_writer.h"

#include <QtMath>

namespace pod_metrics {

namespace {

quint64 mix(quint64 h, QStringView text) {
    for (const QChar c : text) {
        h ^= c.unicode();
        h *= 1099511628211ULL; // FNV-1a
    }
    h ^= 0xff;
    return h * 1099511628211ULL;
}

quint64 mix(quint64 h, quint64 value) {
    h ^= value + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    return h ^ (h >> 33);
}

bool runs(const ContainerRecord &container) {
    return !container.terminated && container.waitingReason.isEmpty();
}

double wave(double seconds, double period, double phase) {
    return qSin(2 * M_PI * seconds / period + phase);
}

constexpr qint64 kMi = 1024; // in KiB

} // namespace

Usage usageOf(const PodRecord &pod, const ContainerRecord &container, const QDateTime &now,
              quint64 seed) {
    const quint64 h = mix(mix(mix(mix(14695981039346656037ULL, seed), pod.namespaceName), pod.name),
                          container.name);
    const double t = double(now.toMSecsSinceEpoch()) / 1000.0;
    const double phase = double(h % 1000) / 1000.0 * 2 * M_PI;
    const double period = 240.0 + double((h >> 10) % 600);
    // Noise that changes every five seconds: two polls rarely see the same figure.
    const quint64 noise = mix(h, quint64(now.toMSecsSinceEpoch() / 5000));

    double millicores = 0;
    double mebibytes = 0;
    if (pod.name.startsWith(QLatin1String("api-server-")) &&
        pod.namespaceName == QLatin1String("default") && &container == &pod.containers.first()) {
        millicores = 1750 + 200 * wave(t, 180, phase) + double(noise % 120);
        mebibytes = 420 + 30 * wave(t, 900, phase);
    } else if (pod.name == QLatin1String("worker-queue-0") &&
               pod.namespaceName == QLatin1String("default") &&
               container.name == QLatin1String("worker")) {
        millicores = 60 + 20 * wave(t, period, phase) + double(noise % 15);
        // 93 % to 98 % of its 256 Mi limit.
        mebibytes = 256 * (0.955 + 0.025 * wave(t, 600, phase)) + double(noise % 3) * 0.1;
    } else {
        const double base = 4 + double((h >> 20) % 150);
        millicores =
            base + 0.4 * base * wave(t, period, phase) + double(noise % (quint64(base) / 6 + 1));
        mebibytes = 16 + double((h >> 32) % 240) + 6 * wave(t, 1800, phase);
    }
    Usage usage;
    usage.nanocores = qint64(std::max(millicores, 0.5) * 1e6) + qint64(noise % 1000000);
    usage.kibibytes = qint64(std::max(mebibytes, 1.0) * double(kMi)) + qint64((noise >> 20) % 1024);
    return usage;
}

namespace {

void appendPod(QByteArray &out, const PodRecord &pod, const QDateTime &now, quint64 seed) {
    out.append("{\"metadata\":{\"name\":");
    json::appendString(out, pod.name);
    out.append(",\"namespace\":");
    json::appendString(out, pod.namespaceName);
    out.append(",\"creationTimestamp\":\"").append(json::timestamp(now).toLatin1());
    out.append("\"},\"timestamp\":\"").append(json::timestamp(now).toLatin1());
    out.append("\",\"window\":\"15.012s\",\"containers\":[");
    bool first = true;
    for (const ContainerRecord &container : pod.containers) {
        if (!runs(container))
            continue;
        const Usage usage = usageOf(pod, container, now, seed);
        if (!std::exchange(first, false))
            out.append(',');
        out.append("{\"name\":");
        json::appendString(out, container.name);
        out.append(",\"usage\":{\"cpu\":\"").append(QByteArray::number(usage.nanocores));
        out.append("n\",\"memory\":\"").append(QByteArray::number(usage.kibibytes));
        out.append("Ki\"}}");
    }
    out.append("]}");
}

bool reported(const PodRecord &pod) {
    return pod.phase == QLatin1String("Running") &&
           std::any_of(pod.containers.cbegin(), pod.containers.cend(), runs);
}

} // namespace

QByteArray renderList(const QList<const PodRecord *> &pods, const QDateTime &now, quint64 seed) {
    QByteArray out("{\"kind\":\"PodMetricsList\",\"apiVersion\":\"metrics.k8s.io/v1beta1\","
                   "\"metadata\":{},\"items\":[");
    out.reserve(64 + pods.size() * 330);
    bool first = true;
    for (const PodRecord *pod : pods) {
        if (!reported(*pod))
            continue;
        if (!std::exchange(first, false))
            out.append(',');
        appendPod(out, *pod, now, seed);
    }
    out.append("]}");
    return out;
}

QByteArray renderPod(const PodRecord &pod, const QDateTime &now, quint64 seed) {
    QByteArray out;
    if (reported(pod))
        appendPod(out, pod, now, seed);
    return out;
}

} // namespace pod_metrics

// /apis/metrics.k8s.io/v1beta1/…: pods, of all namespaces or of one, or one pod; a server started
// without the API answers 404 as a cluster without a metrics server does.
HttpResponse ApiServer::podMetrics(const QList<QString> &segments, bool get) const {
    if (!m_metricsServed)
        return reply::noSuchPath();
    const qsizetype n = segments.size();
    if (n == 3) {
        if (!get)
            return reply::methodNotAllowed();
        return reply::json(
            "{\"kind\":\"APIResourceList\",\"apiVersion\":\"v1\",\"groupVersion\":"
            "\"metrics.k8s.io/v1beta1\",\"resources\":[{\"name\":\"pods\",\"singularName\":\"\","
            "\"namespaced\":true,\"kind\":\"PodMetrics\",\"verbs\":[\"get\",\"list\"]}]}");
    }
    const bool all = n == 4 && segments[3] == QLatin1String("pods");
    const bool inNamespace = (n == 6 || n == 7) && segments[3] == QLatin1String("namespaces") &&
                             segments[5] == QLatin1String("pods");
    if (!all && !inNamespace)
        return reply::noSuchPath();
    if (!get)
        return reply::methodNotAllowed();
    const QDateTime now = m_clock();
    if (n == 7) {
        const PodRecord *pod = m_state.findPod(segments[4], segments[6]);
        const QByteArray one =
            pod ? pod_metrics::renderPod(*pod, now, m_metricsSeed) : QByteArray();
        if (one.isEmpty())
            return reply::status(
                404, QStringLiteral("podmetrics.metrics.k8s.io \"%1\" not found").arg(segments[6]),
                {}, segments[6], QStringLiteral("pods"));
        return reply::json(one);
    }
    const std::optional<QString> ns = all ? std::nullopt : std::optional<QString>(segments[4]);
    return reply::json(pod_metrics::renderList(m_state.pods(ns), now, m_metricsSeed));
}
