#pragma once

#include "providers/list_filter_model.h"

#include <QQmlEngine>

// The core links QtCore only, so the filter model is made known to the "Quillmar" module here.
// A subclass rather than QML_FOREIGN: compiled bindings resolve ids of a foreign creatable type
// to undefined. Each list creates its own over the provider's model.
class QmlListFilterModel : public ListFilterModel {
    Q_OBJECT
    QML_NAMED_ELEMENT(ListFilterModel)

public:
    using ListFilterModel::ListFilterModel;
};
