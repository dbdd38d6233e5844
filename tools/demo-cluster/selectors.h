#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <span>

// Field and label selectors: the equality-based subset kubectl sends ("a=b,c!=d", and for
// labels also "e" and "!f"). Set-based label selectors ("env in (a,b)") are not supported.
struct Requirement {
    enum class Op { Equals, NotEquals, Exists, NotExists };
    QString key;
    Op op = Op::Equals;
    QString value;

    [[nodiscard]] bool matches(const std::optional<QString> &actual) const;
};

// nullopt for syntax we do not support; existence terms only when `allowExistence` (labels).
[[nodiscard]] std::optional<QList<Requirement>> parseSelector(const QString &text,
                                                              bool allowExistence);

[[nodiscard]] bool matchesLabels(const QList<Requirement> &requirements,
                                 const QMap<QString, QString> &labels);

// A field a field selector may name on a Record, and how its value is read.
template <typename Record> struct SelectableField {
    const char *key;
    QString (*value)(const Record &);
};

template <typename Record> struct Selection {
    QList<const Record *> records;
    QString error; // set: the selector cannot be served (the API server answers 400 with it)
};

// The records that meet every requirement of `fieldSelector` (fields as `table` offers them)
// and, when `labelsOf` is given, of `labelSelector`. A field the table does not know refuses
// the whole selection, as the API server does.
template <typename Record>
Selection<Record>
selectRecords(const QList<const Record *> &records, const QString &fieldSelector,
              std::span<const SelectableField<Record>> table, const QString &labelSelector = {},
              const QMap<QString, QString> &(*labelsOf)(const Record &) = nullptr) {
    Selection<Record> out;
    const auto fields = parseSelector(fieldSelector, false);
    if (!fields) {
        out.error = QStringLiteral("invalid field selector");
        return out;
    }
    QList<Requirement> labels;
    if (labelsOf) {
        const auto parsed = parseSelector(labelSelector, true);
        if (!parsed) {
            out.error = QStringLiteral("unable to parse requirement: only =, ==, != and existence "
                                       "selectors are supported by the Quillmar demo cluster");
            return out;
        }
        labels = *parsed;
    }
    QList<QString (*)(const Record &)> getters;
    getters.reserve(fields->size());
    for (const Requirement &r : *fields) {
        QString (*getter)(const Record &) = nullptr;
        for (const SelectableField<Record> &field : table) {
            if (r.key == QLatin1String(field.key))
                getter = field.value;
        }
        if (!getter) {
            out.error = QStringLiteral("field label not supported: %1").arg(r.key);
            return out;
        }
        getters.append(getter);
    }
    out.records.reserve(records.size());
    for (const Record *record : records) {
        bool keep = true;
        for (qsizetype i = 0; keep && i < fields->size(); ++i)
            keep = fields->at(i).matches(getters[i](*record));
        if (keep && labelsOf)
            keep = matchesLabels(labels, labelsOf(*record));
        if (keep)
            out.records.append(record);
    }
    return out;
}
