#pragma once

#include "providers/list_filter_model.h"

#include <QQmlEngine>

// The core links QtCore only; the filter model is made known to the "Quillmar" module here.
// Each list creates its own over the provider's model.
struct ListFilterModelForeign {
    Q_GADGET
    QML_FOREIGN(ListFilterModel)
    QML_NAMED_ELEMENT(ListFilterModel)
};
