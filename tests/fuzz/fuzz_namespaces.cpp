// kubectl's namespace listing as any bytes: the three ways into the parser agree.

#include "listing_parse.h"

#include "services/kubectl_service.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    (void)fuzz::parsedAllWays<Namespace>(
        data, size, [](const auto &json) { return KubectlService::parseNamespaces(json); });
    return 0;
}
