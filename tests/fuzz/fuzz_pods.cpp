// kubectl's pod listing as any bytes: the three ways into the parser, the page's reading and the
// item-by-item reading agree, and every pod it returns obeys the record's own rules; the list's
// own metadata (a page's continue token) reads the same padded or not, whole or item by item,
// and never as a negative count; every kernel of the cutter finds the same end of the bytes'
// first value.

#include "listing_parse.h"

#include "services/json_scan.h"
#include "services/kubectl_listing.h"
#include "services/kubectl_service.h"

#include <QDateTime>
#include <QHash>
#include <QTimeZone>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QDateTime now(QDate(2024, 1, 15), QTime(10, 30, 45), QTimeZone::utc());
    const auto parsed = fuzz::parsedAllWays<Pod>(
        data, size, [&](const auto &json) { return KubectlService::parsePods(json, now); });
    fuzz::checkItemByItem<Pod>(
        data, size, parsed, [&](const QByteArray &json) { return parsePodsItemByItem(json, now); });
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const char *text = reinterpret_cast<const char *>(data);
        size > 0 && (text[0] == '{' || text[0] == '[') &&
        jsonscan::available(jsonscan::Kernel::Avx2))
        FUZZ_CHECK(jsonscan::composite(text, text + size, jsonscan::Kernel::Portable) ==
                   jsonscan::composite(text, text + size, jsonscan::Kernel::Avx2));
    QByteArray padded = bytes;
    padded.reserve(bytes.size() + 64);
    // A page's reading gives the records of parsePods, and the same metadata from either buffer
    // and from the item-by-item reading.
    std::optional<ListMeta> meta;
    const QByteArray *const forms[] = {&bytes, &padded};
    for (const QByteArray *form : forms) {
        try {
            const ListPage<Pod> page = parsePodPage(*form, now);
            FUZZ_CHECK(std::holds_alternative<QList<Pod>>(parsed) &&
                       page.items == std::get<QList<Pod>>(parsed));
            FUZZ_CHECK(!meta || *meta == page.meta);
            meta = page.meta;
        } catch (const Exception &) {
            FUZZ_CHECK(std::holds_alternative<QString>(parsed));
        }
    }
    if (meta) {
        FUZZ_CHECK(meta->remainingItemCount.value_or(0) >= 0);
        ListMeta pieces;
        if (parsePodsItemByItem(bytes, now, &pieces))
            FUZZ_CHECK(pieces == *meta);
    }
    const auto *pods = std::get_if<QList<Pod>>(&parsed);
    if (!pods)
        return 0;
    for (const Pod &pod : *pods) {
        FUZZ_CHECK(!pod.age.isEmpty());
        bool hasAppContainer = false;
        bool defaultIsAppContainer = false;
        for (const ContainerInfo &container : pod.containers) {
            if (!container.init) {
                hasAppContainer = true;
                defaultIsAppContainer |= container.name == pod.defaultContainer;
            }
        }
        // The default container is an app container of the pod, and there is one when it has any.
        if (pod.defaultContainer.isEmpty())
            FUZZ_CHECK(!hasAppContainer || defaultIsAppContainer);
        else
            FUZZ_CHECK(defaultIsAppContainer);
        // Declared ports are ports of a known protocol, of a declared container, at most
        // kMaxPerContainer a container (containers of one name, which no cluster admits, share
        // their names' count).
        QHash<QString, qsizetype> portsOf;
        QHash<QString, qsizetype> containersNamed;
        for (const ContainerInfo &container : pod.containers)
            ++containersNamed[container.name];
        for (const ContainerPort &port : pod.ports) {
            FUZZ_CHECK(port.containerPort >= 1 && port.containerPort <= 65535);
            FUZZ_CHECK(port.protocol == QLatin1String("TCP") ||
                       port.protocol == QLatin1String("UDP") ||
                       port.protocol == QLatin1String("SCTP"));
            FUZZ_CHECK(port.name.size() <= 63);
            FUZZ_CHECK(containersNamed.value(port.container) > 0);
            FUZZ_CHECK(++portsOf[port.container] <=
                       ContainerPort::kMaxPerContainer * containersNamed.value(port.container));
        }
        // Init containers come first.
        bool seenApp = false;
        for (const ContainerInfo &container : pod.containers) {
            FUZZ_CHECK(!(seenApp && container.init));
            seenApp |= !container.init;
        }
    }
    return 0;
}
