// The metrics API's PodMetricsList as any bytes, and quantities as any text: read whole or an
// item at a time, with or without room for the parser's padding, the same pods come out; every
// kept name passes its rule, the containers are bounded, each pod's sums are its containers';
// a quantity in units and in thousandths agree on their rounding.

#include "fuzz_check.h"

#include "models/pod_usage_table.h"
#include "models/quantity.h"
#include "models/resource_names.h"
#include "services/kubectl_service.h"
#include "utils/exception.h"

#include <limits>
#include <optional>

namespace {

struct Outcome {
    std::optional<PodUsageMap> usage;
    QString failure;
};

Outcome parse(const QByteArray &json) {
    Outcome outcome;
    try {
        outcome.usage = KubectlService::parsePodMetrics(json);
    } catch (const Exception &e) {
        outcome.failure = e.toString();
    }
    return outcome;
}

void checkQuantity(std::string_view text) {
    const auto units = quantity::value(text);
    const auto millis = quantity::milliValue(text);
    FUZZ_CHECK(units.has_value() == millis.has_value());
    if (!units)
        return;
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    FUZZ_CHECK(*units >= -kMax && *millis >= -kMax);
    // Both round away from zero: the units are the thousandths rounded up again.
    if (*millis != kMax && *millis != -kMax) {
        const qint64 magnitude = *millis < 0 ? -*millis : *millis;
        const qint64 up = magnitude / 1000 + (magnitude % 1000 != 0 ? 1 : 0);
        FUZZ_CHECK(*units == (*millis < 0 ? -up : up));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (size <= quantity::kMaxLength + 8)
        checkQuantity(std::string_view(bytes.constData(), size_t(bytes.size())));

    QByteArray padded = bytes;
    padded.reserve(bytes.size() + 64); // parsed in place
    const Outcome whole = parse(bytes);
    const Outcome inPlace = parse(padded);
    FUZZ_CHECK(whole.failure == inPlace.failure);
    FUZZ_CHECK(whole.usage.has_value() == whole.failure.isEmpty());
    if (!whole.usage)
        return 0;
    FUZZ_CHECK(*whole.usage == *inPlace.usage);
    for (auto ns = whole.usage->cbegin(); ns != whole.usage->cend(); ++ns) {
        FUZZ_CHECK(resource_names::isValid(resource_names::Kind::Namespace, ns.key()));
        for (auto it = ns->cbegin(); it != ns->cend(); ++it) {
            const PodUsage &pod = *it;
            FUZZ_CHECK(pod.name == it.key() && pod.namespaceName == ns.key());
            FUZZ_CHECK(resource_names::isValid(resource_names::Kind::Pod, pod.name));
            FUZZ_CHECK(pod.containers.size() <= KubectlService::kMaxMetricsContainers);
            std::optional<qint64> cpu;
            std::optional<qint64> memory;
            for (const ContainerUsage &c : pod.containers) {
                FUZZ_CHECK(resource_names::isValid(resource_names::Kind::Container, c.name));
                FUZZ_CHECK(c.cpuMillis.value_or(0) >= 0 && c.memoryBytes.value_or(0) >= 0);
                if (c.cpuMillis)
                    cpu = cpu.value_or(0) + std::min(*c.cpuMillis, qint64(1) << 60);
                if (c.memoryBytes)
                    memory = memory.value_or(0) + std::min(*c.memoryBytes, qint64(1) << 60);
            }
            FUZZ_CHECK(cpu.has_value() == pod.cpuMillis.has_value());
            FUZZ_CHECK(memory.has_value() == pod.memoryBytes.has_value());
            if (cpu)
                FUZZ_CHECK(std::min(*cpu, qint64(1) << 60) == *pod.cpuMillis);
            if (memory)
                FUZZ_CHECK(std::min(*memory, qint64(1) << 60) == *pod.memoryBytes);
        }
    }
    // Matched to rows of every other reported pod (and one that is not reported): each row
    // gets its pod's figures, and the table finds every reported pod, walked in any order.
    UsageKeys keys;
    qsizetype reported = 0;
    for (auto ns = whole.usage->cbegin(); ns != whole.usage->cend(); ++ns) {
        for (auto it = ns->cbegin(); it != ns->cend(); ++it) {
            if (reported++ % 2 == 0)
                keys.rows.push_back({++keys.lastSerial, ns.key(), it.key()});
        }
    }
    keys.rows.push_back({++keys.lastSerial, QStringLiteral("default"), QStringLiteral("\x7f")});
    const UsageMatch match = matchUsage(*whole.usage, keys);
    FUZZ_CHECK(match.rows.size() == keys.rows.size() && match.table);
    FUZZ_CHECK(match.table->size() == size_t(reported));
    for (size_t i = 0; i < keys.rows.size(); ++i) {
        const PodUsage *pod =
            findUsage(*whole.usage, keys.rows[i].namespaceName, keys.rows[i].name);
        const UsageFigures want = pod ? UsageFigures::of(*pod) : UsageFigures{};
        FUZZ_CHECK(match.rows[i].first == keys.rows[i].serial && match.rows[i].second == want);
    }
    size_t hint = 0;
    for (auto ns = whole.usage->cbegin(); ns != whole.usage->cend(); ++ns) {
        for (auto it = ns->cbegin(); it != ns->cend(); ++it)
            FUZZ_CHECK(match.table->find(ns.key(), it.key(), hint) == UsageFigures::of(*it));
    }
    return 0;
}
