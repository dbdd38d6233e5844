// kubectl's namespace listing as any bytes: the three ways into the parser and the
// item-by-item reading agree.

#include "listing_parse.h"

#include "services/kubectl_listing.h"
#include "services/kubectl_service.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const auto parsed = fuzz::parsedAllWays<Namespace>(
        data, size, [](const auto &json) { return KubectlService::parseNamespaces(json); });
    fuzz::checkItemByItem<Namespace>(
        data, size, parsed, [](const QByteArray &json) { return parseNamespacesItemByItem(json); });
    return 0;
}
