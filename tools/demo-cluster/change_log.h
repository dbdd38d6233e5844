#pragma once

#include <QtGlobal>

#include <algorithm>
#include <deque>
#include <memory>
#include <ranges>

enum class ChangeType { Added, Modified, Deleted };

// One change of an object, as a watch reports it. `object` is the object after the change; for
// a deletion, the object as it was, stamped with the deletion's resourceVersion. `previous` is
// the object before the change (none for an addition).
template <typename Record> struct Change {
    qint64 resourceVersion = 0;
    ChangeType type = ChangeType::Added;
    std::shared_ptr<const Record> object;
    std::shared_ptr<const Record> previous;
};

// The recent changes of one kind of object, oldest first, as the API server's watch cache keeps
// them: a watch, or a list at an older version, can start at any resourceVersion from
// servableFrom() on; older ones are gone (410). Bounded in count; the records are shared with
// the cluster's state, so a change costs one rendering of the object.
template <typename Record> class ChangeLog {
public:
    using Changes = std::deque<Change<Record>>;

    // Forgets every change: the history starts at `resourceVersion`.
    void reset(qint64 resourceVersion) {
        m_changes.clear();
        m_servableFrom = resourceVersion;
    }

    void setCapacity(qsizetype capacity) {
        m_capacity = std::max<qsizetype>(1, capacity);
        trim();
    }
    [[nodiscard]] qsizetype capacity() const { return m_capacity; }

    void append(Change<Record> change) {
        m_changes.push_back(std::move(change));
        trim();
    }

    // The oldest resourceVersion a watch or a list can start at.
    [[nodiscard]] qint64 servableFrom() const { return m_servableFrom; }
    [[nodiscard]] qint64 latest() const {
        return m_changes.empty() ? m_servableFrom : m_changes.back().resourceVersion;
    }

    // The changes after `resourceVersion`, oldest first (all that were kept, when it is older
    // than servableFrom()).
    [[nodiscard]] std::ranges::subrange<typename Changes::const_iterator>
    after(qint64 resourceVersion) const {
        const auto first = std::upper_bound(m_changes.cbegin(), m_changes.cend(), resourceVersion,
                                            [](qint64 version, const Change<Record> &change) {
                                                return version < change.resourceVersion;
                                            });
        return {first, m_changes.cend()};
    }

private:
    void trim() {
        while (qsizetype(m_changes.size()) > m_capacity) {
            m_servableFrom = m_changes.front().resourceVersion;
            m_changes.pop_front();
        }
    }

    Changes m_changes;
    qsizetype m_capacity = 10000;
    qint64 m_servableFrom = 0;
};
