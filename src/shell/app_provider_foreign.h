#pragma once

#include "providers/app_provider.h"
#include "providers/list_models.h"

#include <QQmlEngine>

// The core links QtCore only, so its classes carry no QML macros; they are made known to the
// "Quillmar" module here. AppProvider instances come from ProviderScope (one per application).
struct AppProviderForeign {
    Q_GADGET
    QML_FOREIGN(AppProvider)
    QML_NAMED_ELEMENT(AppProvider)
    QML_UNCREATABLE("The application's AppProvider comes from ProviderScope")
};

struct PodListModelForeign {
    Q_GADGET
    QML_FOREIGN(PodListModel)
    QML_NAMED_ELEMENT(PodListModel)
    QML_UNCREATABLE("Owned by AppProvider")
};

struct NamespaceListModelForeign {
    Q_GADGET
    QML_FOREIGN(NamespaceListModel)
    QML_NAMED_ELEMENT(NamespaceListModel)
    QML_UNCREATABLE("Owned by AppProvider")
};

struct KubeConfigForeign {
    Q_GADGET
    QML_FOREIGN(KubeConfig)
    QML_VALUE_TYPE(kubeConfig)
};

struct PodForeign {
    Q_GADGET
    QML_FOREIGN(Pod)
    QML_VALUE_TYPE(pod)
};

struct CommandResultForeign {
    Q_GADGET
    QML_FOREIGN(CommandResult)
    QML_VALUE_TYPE(commandResult)
};
