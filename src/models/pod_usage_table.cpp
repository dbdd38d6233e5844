/*
 * Turns one metrics answer into figures that pod rows can look up. matchUsage pairs each row with
 * its reported usage through the nested hash, then hands matched and unmatched pods to a
 * PodUsageTable. The constructor leaves the entries sorted and free of repeats, which find relies
 * on for its searches. The caller owns the hint that find reads and moves, so lookups share no
 * state in the table.
 */
#include "models/pod_usage_table.h"

#include <QSet>

#include <algorithm>

namespace {
// By namespace, then name, in UTF-16 code units (the API server's order for Kubernetes names).
int compareKeys(const QString &nsA, const QString &nameA, const QString &nsB,
                const QString &nameB) {
    const int ns = QString::compare(nsA, nsB);
    return ns != 0 ? ns : QString::compare(nameA, nameB);
}

bool entryBefore(const PodUsageTable::Entry &a, const PodUsageTable::Entry &b) {
    return compareKeys(a.namespaceName, a.name, b.namespaceName, b.name) < 0;
}
} // namespace

PodUsageTable::PodUsageTable(std::vector<Entry> entries) : m_entries(std::move(entries)) {
    // The sort has to be stable: equal keys keep their given order, so std::unique, which drops
    // only adjacent repeats, leaves the one given first.
    if (!std::is_sorted(m_entries.cbegin(), m_entries.cend(), entryBefore))
        std::stable_sort(m_entries.begin(), m_entries.end(), entryBefore);
    const auto same = [](const Entry &a, const Entry &b) {
        return a.name == b.name && a.namespaceName == b.namespaceName;
    };
    m_entries.erase(std::unique(m_entries.begin(), m_entries.end(), same), m_entries.end());
}

UsageFigures PodUsageTable::find(const QString &namespaceName, const QString &name,
                                 size_t &hint) const {
    const size_t count = m_entries.size();
    // Whether entry `at` comes before the key.
    const auto below = [&](size_t at) {
        const Entry &entry = m_entries[at];
        return compareKeys(entry.namespaceName, entry.name, namespaceName, name) < 0;
    };
    // The key lies in [lo, hi): from the hint on, galloping, when it is not before the hint.
    size_t lo = 0;
    size_t hi = count;
    // With ten entries, hint 0 and the key at index 5, the probes at 0, 1 and 3 are below and the
    // one at 7 is not, which leaves [4, 7) to search.
    if (hint < count && below(hint)) {
        lo = hint + 1;
        size_t step = 1;
        while (lo + step - 1 < count && below(lo + step - 1)) {
            lo += step;
            step *= 2;
        }
        // The failed probe may itself be the key. It is left out of the range because the search
        // ends with lo == hi when all before it are below.
        hi = std::min(count, lo + step - 1);
    } else if (hint < count && (hint == 0 || below(hint - 1))) {
        // The hint is already the first entry not below the key. In the remaining case, a key
        // before the hint or a hint past the end, the whole table is searched.
        lo = hint;
        hi = hint + 1;
    }
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (below(mid))
            lo = mid + 1;
        else
            hi = mid;
    }
    // On a miss this is where the key would stand, so the next greater key starts from there.
    hint = lo;
    if (lo == count || m_entries[lo].name != name || m_entries[lo].namespaceName != namespaceName)
        return {};
    hint = lo + 1;
    return m_entries[lo].figures;
}

UsageMatch matchUsage(const PodUsageMap &usage, const UsageKeys &keys) {
    UsageMatch match;
    match.lastSerial = keys.lastSerial;
    match.rows.reserve(keys.rows.size());
    qsizetype reported = 0;
    for (const auto &pods : usage)
        reported += pods.size();
    std::vector<PodUsageTable::Entry> entries;
    entries.reserve(size_t(reported));
    // The rows' own names go into the table: the text is shared with the records.
    QSet<const PodUsage *> matched;
    // Each row gets exactly one result, found or not, which keeps match.rows in step with
    // keys.rows.
    for (const UsageKeys::Row &row : keys.rows) {
        const PodUsage *found = findUsage(usage, row.namespaceName, row.name);
        if (!found) {
            match.rows.emplace_back(row.serial, UsageFigures{});
            continue;
        }
        const UsageFigures figures = UsageFigures::of(*found);
        match.rows.emplace_back(row.serial, figures);
        // (A name the rows repeat is in the table once.)
        if (!matched.contains(found)) {
            matched.insert(found);
            entries.push_back({row.namespaceName, row.name, figures});
        }
    }
    // Matched pods are told apart by their address in `usage`, which stays unchanged throughout.
    // When the counts agree, every reported pod has a row and the second pass is skipped.
    if (qsizetype(matched.size()) < reported) {
        for (const auto &pods : usage) {
            for (const PodUsage &pod : pods) {
                if (!matched.contains(&pod))
                    entries.push_back({pod.namespaceName, pod.name, UsageFigures::of(pod)});
            }
        }
    }
    match.table = std::make_shared<const PodUsageTable>(std::move(entries));
    return match;
}
