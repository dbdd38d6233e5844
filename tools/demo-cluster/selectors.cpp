/*
 * Parses a comma-separated selector into requirements and tests them against single values or a
 * label map. Parsing comes first and gives either a full list or nullopt, never a partial list.
 * The requirements are ANDed, so an empty list matches everything. A missing key is passed on as
 * nullopt, which keeps it apart from a key whose value is empty.
 */
#include "selectors.h"

bool Requirement::matches(const std::optional<QString> &actual) const {
    switch (op) {
    case Op::Equals:
        return actual && *actual == value;
    case Op::NotEquals:
        // An absent value counts as different: "env!=prod" also matches a record with no env at
        // all.
        return !actual || *actual != value;
    case Op::Exists:
        return actual.has_value();
    case Op::NotExists:
        return !actual.has_value();
    }
    return false;
}

std::optional<QList<Requirement>> parseSelector(const QString &text, bool allowExistence) {
    QList<Requirement> out;
    for (const QString &rawTerm : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString term = rawTerm.trimmed();
        Requirement r;
        qsizetype at;
        // The two-character operators must be tried before "=": otherwise "a!=b" would split into
        // key "a!" and "a==b" would get the value "=b".
        if ((at = term.indexOf(QLatin1String("!="))) > 0) {
            r.op = Requirement::Op::NotEquals;
            r.key = term.left(at).trimmed();
            r.value = term.mid(at + 2).trimmed();
        } else if ((at = term.indexOf(QLatin1String("=="))) > 0) {
            r.key = term.left(at).trimmed();
            r.value = term.mid(at + 2).trimmed();
        } else if ((at = term.indexOf(QLatin1Char('='))) > 0) {
            r.key = term.left(at).trimmed();
            r.value = term.mid(at + 1).trimmed();
        } else if (allowExistence && term.startsWith(QLatin1Char('!'))) {
            r.op = Requirement::Op::NotExists;
            r.key = term.mid(1).trimmed();
        } else if (allowExistence) {
            r.op = Requirement::Op::Exists;
            r.key = term;
        } else {
            return std::nullopt;
        }
        // This also turns away set syntax: "env in (a,b)" is split at its comma, and the first
        // term "env in (a" has spaces in its key.
        if (r.key.isEmpty() || r.key.contains(QLatin1Char(' ')) ||
            r.value.contains(QLatin1Char(' ')))
            return std::nullopt;
        out.append(r);
    }
    return out;
}

bool matchesLabels(const QList<Requirement> &requirements, const QMap<QString, QString> &labels) {
    for (const Requirement &r : requirements) {
        const auto it = labels.constFind(r.key);
        if (!r.matches(it == labels.cend() ? std::nullopt : std::optional<QString>(*it)))
            return false;
    }
    return true;
}
