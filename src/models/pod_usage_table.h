#pragma once

#include "models/pod_metrics.h"

#include <QString>

#include <limits>
#include <memory>
#include <utility>
#include <vector>

// The two figures a pod row shows of its usage: CPU (millicores) and memory (bytes), kNone where
// not known. Sixteen bytes a row, beside the row itself: a view or a sort reads them without a
// lookup.
struct UsageFigures {
    static constexpr qint64 kNone = std::numeric_limits<qint64>::min();
    qint64 cpuMillis = kNone;
    qint64 memoryBytes = kNone;

    [[nodiscard]] static UsageFigures of(const PodUsage &usage) {
        return {usage.cpuMillis.value_or(kNone), usage.memoryBytes.value_or(kNone)};
    }
    friend bool operator==(const UsageFigures &, const UsageFigures &) = default;
};

// One answer of the metrics API as the rows need it: each reported pod's figures, by namespace,
// then name (the server's order of a listing). The names are those of the rows where the pod was
// shown when the answer was matched (shared text, not copies). Rows that come later (a watch's
// pod, the next page of a listing, a new listing) find their figures here.
class PodUsageTable {
public:
    struct Entry {
        QString namespaceName;
        QString name;
        UsageFigures figures;
    };

    PodUsageTable() = default;
    // Sorts `entries`; of repeated names the first is kept.
    explicit PodUsageTable(std::vector<Entry> entries);

    // The figures of a pod, none when it is not in the table. `hint` (start at 0) makes a walk in
    // the table's order cost a comparison or two a pod instead of a binary search.
    [[nodiscard]] UsageFigures find(const QString &namespaceName, const QString &name,
                                    size_t &hint) const;
    [[nodiscard]] UsageFigures find(const QString &namespaceName, const QString &name) const {
        size_t hint = 0;
        return find(namespaceName, name, hint);
    }
    [[nodiscard]] size_t size() const { return m_entries.size(); }

private:
    std::vector<Entry> m_entries;
};
using SharedUsageTable = std::shared_ptr<const PodUsageTable>;

// The rows of a pod list as they were when an answer was asked to be matched: each row's serial
// (a row keeps it for its life; serials only grow) and its pod's names, in row order.
struct UsageKeys {
    struct Row {
        quint64 serial = 0;
        QString namespaceName;
        QString name;
    };
    std::vector<Row> rows;
    quint64 lastSerial = 0; // the newest serial then: a row with a greater one came later
};

// An answer matched to rows: the figures of each row of the keys (in their order, none for a
// pod the answer leaves out), and the table of the whole answer.
struct UsageMatch {
    std::vector<std::pair<quint64, UsageFigures>> rows;
    quint64 lastSerial = 0;
    SharedUsageTable table;
};

// Matches `usage` to the rows of `keys`: pure work, meant for a worker thread. A pod reported
// but not among the rows is still in the table.
[[nodiscard]] UsageMatch matchUsage(const PodUsageMap &usage, const UsageKeys &keys);
