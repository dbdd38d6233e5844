#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <span>
#include <utility>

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

// The requirements of `fieldSelector` (fields as `table` offers them) and, when `labelsOf` is
// given, of `labelSelector`: parsed once, then asked of each record. A field the table does not
// know refuses the whole selection, as the API server does.
template <typename Record> class RecordFilter {
public:
    using LabelsOf = const QMap<QString, QString> &(*)(const Record &);

    RecordFilter(const QString &fieldSelector, std::span<const SelectableField<Record>> table,
                 const QString &labelSelector = {}, LabelsOf labelsOf = nullptr)
        : m_labelsOf(labelsOf) {
        const auto fields = parseSelector(fieldSelector, false);
        if (!fields) {
            m_error = QStringLiteral("invalid field selector");
            return;
        }
        if (labelsOf) {
            const auto parsed = parseSelector(labelSelector, true);
            if (!parsed) {
                m_error = QStringLiteral("unable to parse requirement: only =, ==, != and "
                                         "existence selectors are supported by the Quillmar demo "
                                         "cluster");
                return;
            }
            m_labels = *parsed;
        }
        for (const Requirement &r : *fields) {
            QString (*getter)(const Record &) = nullptr;
            for (const SelectableField<Record> &field : table) {
                if (r.key == QLatin1String(field.key))
                    getter = field.value;
            }
            if (!getter) {
                m_error = QStringLiteral("field label not supported: %1").arg(r.key);
                return;
            }
            m_fields.append({r, getter});
        }
    }

    // Set: the selectors cannot be served (the API server answers 400 with it).
    [[nodiscard]] const QString &error() const { return m_error; }
    // No requirement at all: every record passes.
    [[nodiscard]] bool isEmpty() const { return m_fields.isEmpty() && m_labels.isEmpty(); }

    [[nodiscard]] bool matches(const Record &record) const {
        for (const auto &[requirement, getter] : m_fields) {
            if (!requirement.matches(getter(record)))
                return false;
        }
        return !m_labelsOf || matchesLabels(m_labels, m_labelsOf(record));
    }

private:
    QList<std::pair<Requirement, QString (*)(const Record &)>> m_fields;
    QList<Requirement> m_labels;
    LabelsOf m_labelsOf;
    QString m_error;
};

// The records that meet the selectors (see RecordFilter).
template <typename Record>
Selection<Record>
selectRecords(const QList<const Record *> &records, const QString &fieldSelector,
              std::span<const SelectableField<Record>> table, const QString &labelSelector = {},
              const QMap<QString, QString> &(*labelsOf)(const Record &) = nullptr) {
    Selection<Record> out;
    const RecordFilter<Record> filter(fieldSelector, table, labelSelector, labelsOf);
    out.error = filter.error();
    if (!out.error.isEmpty())
        return out;
    out.records.reserve(records.size());
    for (const Record *record : records) {
        if (filter.matches(*record))
            out.records.append(record);
    }
    return out;
}
