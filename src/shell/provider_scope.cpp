#include "shell/provider_scope.h"

namespace {
ProviderScope::Factory &factory() {
    static ProviderScope::Factory f;
    return f;
}
} // namespace

ProviderScope::~ProviderScope() = default;

void ProviderScope::setFactory(Factory f) {
    factory() = std::move(f);
}

AppProvider *ProviderScope::provider() {
    if (!m_provider) {
        AppProvider *created = factory() ? factory()() : nullptr;
        if (!created) {
            created = new AppProvider;
            created->setLive(true); // the lists follow the cluster unless the user says Off
        }
        created->setParent(this);
        QJSEngine::setObjectOwnership(created, QJSEngine::CppOwnership);
        m_provider = created;
        created->initialize(); // runs on by itself; the router follows its notifications
    }
    return m_provider;
}
