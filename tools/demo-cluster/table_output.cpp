/*
 * Renders lists of cluster records as Kubernetes Table JSON, the form kubectl prints as columns.
 * The text is appended piece by piece to one byte array, so the order of calls is the document's
 * structure: appendTableHead() leaves the rows array open, beginRow() opens a row's cells,
 * appendRowObject() closes them and the row, and endTable() closes the rest. Cells carry no names
 * and are matched to columns by position, so a change to a column list needs the same change in
 * the row code. Ages are measured against the `now` passed in, which keeps the rows of one table
 * consistent.
 */
#include "table_output.h"

#include "json_writer.h"
#include "workloads.h"

using json::appendString;

namespace {

// kubectl prints whatever columns it is given; priority 1 ones only with "-o wide".
struct Column {
    const char *name;
    const char *type;
    int priority;
    // Left empty except on the name column, which is marked "name".
    const char *format = "";
};

// Stops just after the opening bracket of "rows", so rows and then endTable() must follow. Column
// names, types and formats are appended without escaping and must therefore be plain text that
// needs none in JSON.
void appendTableHead(QByteArray &out, std::initializer_list<Column> columns, const ListMeta &meta,
                     bool withColumns = true) {
    out.append("{\"kind\":\"Table\",\"apiVersion\":\"meta.k8s.io/v1\",");
    appendListMeta(out, meta);
    out.append(",\"columnDefinitions\":[");
    bool first = true;
    // Without columns the definitions become an empty array, while the callers still write every
    // cell of each row.
    for (const Column &c : withColumns ? columns : std::initializer_list<Column>{}) {
        if (!first)
            out.append(',');
        first = false;
        out.append("{\"name\":\"").append(c.name).append("\",\"type\":\"").append(c.type);
        out.append("\",\"format\":\"")
            .append(c.format)
            .append("\",\"description\":\"\",\"priority\":");
        out.append(QByteArray::number(c.priority)).append('}');
    }
    out.append("],\"rows\":[");
}

// The index decides the comma between rows, so it has to be 0 for the first row written and
// nonzero afterwards. A loop that skipped its first record could not pass the record's index here.
// The first cell follows without a comma; later cells bring their own.
void beginRow(QByteArray &out, qsizetype index) {
    out.append(index ? ",{\"cells\":[" : "{\"cells\":[");
}

// Ends the row's cells and adds its object.
void appendRowObject(QByteArray &out, const QString &name, const QString &ns, const QString &uid,
                     const QDateTime &created, const QMap<QString, QString> &labels = {}) {
    out.append("],\"object\":{\"kind\":\"PartialObjectMetadata\",\"apiVersion\":\"meta.k8s.io/v1\","
               "\"metadata\":{\"name\":");
    appendString(out, name);
    // Records outside a namespace, such as nodes and namespaces themselves, pass an empty string,
    // and the field is then left out instead of being written empty.
    if (!ns.isEmpty()) {
        out.append(",\"namespace\":");
        appendString(out, ns);
    }
    out.append(",\"uid\":");
    appendString(out, uid);
    out.append(",\"creationTimestamp\":");
    appendString(out, json::timestamp(created));
    // Labels are likewise omitted when there are none, as for the callers that rely on the default
    // argument.
    if (!labels.isEmpty()) {
        out.append(",\"labels\":{");
        for (auto it = labels.cbegin(); it != labels.cend(); ++it) {
            if (it != labels.cbegin())
                out.append(',');
            appendString(out, it.key());
            out.append(':');
            appendString(out, it.value());
        }
        out.append('}');
    }
    // The three braces close the metadata, the object and the row, in that order.
    out.append("}}}");
}

// Closes the rows array and the table itself; with no records this leaves a valid table with
// "rows":[].
void endTable(QByteArray &out) {
    out.append("]}");
}

// secsTo() counts whole seconds and is negative when `since` lies after `now`; the value goes to
// humanAge() as it is.
QString ageAt(const QDateTime &since, const QDateTime &now) {
    return resource_json::humanAge(since.secsTo(now));
}

} // namespace

namespace table {

QByteArray namespaces(const QList<const NamespaceRecord *> &records, const QDateTime &now,
                      const ListMeta &meta, bool columns) {
    QByteArray out;
    appendTableHead(out,
                    {{"Name", "string", 0, "name"}, {"Status", "string", 0}, {"Age", "string", 0}},
                    meta, columns);
    for (qsizetype i = 0; i < records.size(); ++i) {
        const NamespaceRecord *ns = records[i];
        beginRow(out, i);
        appendString(out, ns->name);
        // The status is a constant: the table shows each namespace as Active whatever its record
        // holds.
        out.append(",\"Active\",");
        appendString(out, ageAt(ns->created, now));
        appendRowObject(out, ns->name, {}, ns->uid, ns->created);
    }
    endTable(out);
    return out;
}

// Ready and Restarts are summed over the pod's containers. Three containers, two of them ready,
// with restart counts 1, 0 and 4 give "2/3" and "5".
QByteArray pods(const QList<const PodRecord *> &records, const QDateTime &now, const ListMeta &meta,
                bool columns) {
    QByteArray out;
    // A rough guess of 300 bytes a row plus the head, to spare regrowing on long lists; longer
    // rows still fit, as the array grows when needed.
    out.reserve(300 * records.size() + 1000);
    appendTableHead(out,
                    {{"Name", "string", 0, "name"},
                     {"Ready", "string", 0},
                     {"Status", "string", 0},
                     {"Restarts", "string", 0},
                     {"Age", "string", 0},
                     {"IP", "string", 1},
                     {"Node", "string", 1},
                     {"Nominated Node", "string", 1},
                     {"Readiness Gates", "string", 1}},
                    meta, columns);
    for (qsizetype i = 0; i < records.size(); ++i) {
        const PodRecord *pod = records[i];
        qint64 ready = 0, restarts = 0;
        for (const ContainerRecord &c : pod->containers) {
            ready += c.ready ? 1 : 0;
            restarts += c.restartCount;
        }
        // A pod that does not report container statuses shows "0/0" however many containers it
        // has, so both halves of the fraction are cleared. The restart sum is left alone.
        const qint64 total = pod->reportsContainerStatuses ? pod->containers.size() : 0;
        if (!pod->reportsContainerStatuses)
            ready = 0;
        beginRow(out, i);
        appendString(out, pod->name);
        out.append(",\"")
            .append(QByteArray::number(ready))
            .append('/')
            .append(QByteArray::number(total));
        out.append("\",");
        appendString(out, resource_json::podStatusText(*pod));
        // Restarts is declared a string column, so the number is put in quotes by hand.
        out.append(",\"").append(QByteArray::number(restarts)).append("\",");
        appendString(out, ageAt(pod->created, now));
        out.append(',');
        appendString(out, pod->podIP.isEmpty() ? QStringLiteral("<none>") : pod->podIP);
        out.append(',');
        appendString(out, pod->nodeName.isEmpty() ? QStringLiteral("<none>") : pod->nodeName);
        // Nominated Node and Readiness Gates are fixed text, present so that the cell count
        // matches the nine columns.
        out.append(",\"<none>\",\"<none>\"");
        appendRowObject(out, pod->name, pod->namespaceName, pod->uid, pod->created, pod->labels);
    }
    endTable(out);
    return out;
}

// Only the number of keys goes into the Data cell; neither key names nor values are written. There
// is no switch to drop the columns here, so the head is always complete.
QByteArray secrets(const QList<const SecretRecord *> &records, const QDateTime &now,
                   qint64 resourceVersion) {
    QByteArray out;
    appendTableHead(out,
                    {{"Name", "string", 0, "name"},
                     {"Type", "string", 0},
                     {"Data", "string", 0},
                     {"Age", "string", 0}},
                    ListMeta{resourceVersion, {}, {}});
    for (qsizetype i = 0; i < records.size(); ++i) {
        const SecretRecord *secret = records[i];
        beginRow(out, i);
        appendString(out, secret->name);
        out.append(',');
        appendString(out, secret->type);
        out.append(",\"").append(QByteArray::number(secret->dataKeys.size())).append("\",");
        appendString(out, ageAt(secret->created, now));
        appendRowObject(out, secret->name, secret->namespaceName, secret->uid, secret->created);
    }
    endTable(out);
    return out;
}

// Only the name, role, age and internal address come from the record. Status, version, external
// address, OS image, kernel and container runtime are the same text for every node.
QByteArray nodes(const QList<const NodeRecord *> &records, const QDateTime &now,
                 qint64 resourceVersion) {
    QByteArray out;
    appendTableHead(out,
                    {{"Name", "string", 0, "name"},
                     {"Status", "string", 0},
                     {"Roles", "string", 0},
                     {"Age", "string", 0},
                     {"Version", "string", 0},
                     {"Internal-IP", "string", 1},
                     {"External-IP", "string", 1},
                     {"OS-Image", "string", 1},
                     {"Kernel-Version", "string", 1},
                     {"Container-Runtime", "string", 1}},
                    ListMeta{resourceVersion, {}, {}});
    for (qsizetype i = 0; i < records.size(); ++i) {
        const NodeRecord *node = records[i];
        beginRow(out, i);
        appendString(out, node->name);
        out.append(",\"Ready\",");
        appendString(out, node->controlPlane ? QStringLiteral("control-plane")
                                             : QStringLiteral("<none>"));
        out.append(',');
        appendString(out, ageAt(node->created, now));
        out.append(",\"v1.32.0\",");
        appendString(out, node->internalIP);
        // Four cells in one go, in column order: External-IP, OS-Image, Kernel-Version and
        // Container-Runtime.
        out.append(",\"<none>\",\"Debian GNU/Linux 12 (bookworm)\",\"6.1.0-28-amd64\","
                   "\"containerd://1.7.24\"");
        appendRowObject(out, node->name, {}, node->uid, node->created);
    }
    endTable(out);
    return out;
}

// The Name column comes last here, not first as in the other tables, so each row starts with the
// Last Seen text instead.
QByteArray events(const QList<const EventRecord *> &records, const QDateTime &now,
                  qint64 resourceVersion) {
    QByteArray out;
    appendTableHead(out,
                    {{"Last Seen", "string", 0},
                     {"Type", "string", 0},
                     {"Reason", "string", 0},
                     {"Object", "string", 0},
                     {"Subobject", "string", 1},
                     {"Source", "string", 1},
                     {"Message", "string", 0},
                     {"First Seen", "string", 1},
                     {"Count", "integer", 1},
                     {"Name", "string", 1, "name"}},
                    ListMeta{resourceVersion, {}, {}});
    for (qsizetype i = 0; i < records.size(); ++i) {
        const EventRecord *event = records[i];
        const QString first = ageAt(event->firstTimestamp, now);
        QString last = ageAt(event->lastTimestamp, now);
        // A repeated event shows its count and how long ago it began. With ages of "5m" and "2h"
        // and a count of 4, the cell reads "5m (x4 over 2h)"; a single event shows just "5m".
        if (event->count > 1)
            last += QStringLiteral(" (x%1 over %2)").arg(event->count).arg(first);
        beginRow(out, i);
        appendString(out, last);
        out.append(',');
        appendString(out, event->type);
        out.append(',');
        appendString(out, event->reason);
        out.append(',');
        // The kind is lowered and the name kept as it is, so a Pod named web-0 becomes
        // "pod/web-0".
        appendString(out, event->objectKind.toLower() + QLatin1Char('/') + event->objectName);
        out.append(',');
        appendString(out, event->fieldPath);
        out.append(',');
        // The host is added only when known, which avoids a trailing comma: "kubelet, node-1"
        // against plain "kubelet".
        appendString(out, event->sourceHost.isEmpty()
                              ? event->sourceComponent
                              : event->sourceComponent + QStringLiteral(", ") + event->sourceHost);
        out.append(',');
        appendString(out, event->message);
        out.append(',');
        appendString(out, first);
        // Count is an integer column, so unlike the counts in the pod and secret tables it is
        // written without quotes.
        out.append(',').append(QByteArray::number(event->count)).append(',');
        appendString(out, event->name);
        // Events pass their first timestamp as the creation time of the row's object.
        appendRowObject(out, event->name, event->namespaceName, event->uid, event->firstTimestamp);
    }
    endTable(out);
    return out;
}

} // namespace table

namespace table {

// Two switches on the kind have to stay in step: this one picks the columns, the one in the loop
// writes the matching cells. A row is the name, the cells of its kind, then a shared tail of age,
// containers, images and, for all but one kind, the selector. That makes 8 cells for Deployment
// and ReplicaSet, 5 for StatefulSet and 11 for DaemonSet.
QByteArray workloads(WorkloadKind kind, const QList<const WorkloadRecord *> &records,
                     const QDateTime &now, const ListMeta &meta, bool columns) {
    QByteArray out;
    switch (kind) {
    case WorkloadKind::Deployment:
        appendTableHead(out,
                        {{"Name", "string", 0, "name"},
                         {"Ready", "string", 0},
                         {"Up-to-date", "integer", 0},
                         {"Available", "integer", 0},
                         {"Age", "string", 0},
                         {"Containers", "string", 1},
                         {"Images", "string", 1},
                         {"Selector", "string", 1}},
                        meta, columns);
        break;
    case WorkloadKind::ReplicaSet:
        appendTableHead(out,
                        {{"Name", "string", 0, "name"},
                         {"Desired", "integer", 0},
                         {"Current", "integer", 0},
                         {"Ready", "integer", 0},
                         {"Age", "string", 0},
                         {"Containers", "string", 1},
                         {"Images", "string", 1},
                         {"Selector", "string", 1}},
                        meta, columns);
        break;
    case WorkloadKind::StatefulSet:
        appendTableHead(out,
                        {{"Name", "string", 0, "name"},
                         {"Ready", "string", 0},
                         {"Age", "string", 0},
                         {"Containers", "string", 1},
                         {"Images", "string", 1}},
                        meta, columns);
        break;
    case WorkloadKind::DaemonSet:
        appendTableHead(out,
                        {{"Name", "string", 0, "name"},
                         {"Desired", "integer", 0},
                         {"Current", "integer", 0},
                         {"Ready", "integer", 0},
                         {"Up-to-date", "integer", 0},
                         {"Available", "integer", 0},
                         {"Node Selector", "string", 0},
                         {"Age", "string", 0},
                         {"Containers", "string", 1},
                         {"Images", "string", 1},
                         {"Selector", "string", 1}},
                        meta, columns);
        break;
    }
    for (qsizetype i = 0; i < records.size(); ++i) {
        const WorkloadRecord &w = *records[i];
        QStringList names, images, selector;
        // Names and images are collected from the pod template in the same order, so the nth image
        // belongs to the nth name once both are joined with commas.
        for (const ContainerRecord &c : w.podTemplate.containers) {
            names.append(c.name);
            images.append(c.image);
        }
        // Each selector entry becomes key=value, and the entries are joined later, as in
        // "app=web,tier=front".
        for (auto it = w.selector.cbegin(); it != w.selector.cend(); ++it)
            selector.append(it.key() + QLatin1Char('=') + it.value());
        // Both helpers put the comma first, so they can only follow a cell already written; that
        // is why the name is appended directly. `number` writes a bare JSON number for integer
        // columns, `text` a string.
        const auto number = [&out](qint64 n) { out.append(',').append(QByteArray::number(n)); };
        const auto text = [&out](const QString &s) {
            out.append(',');
            appendString(out, s);
        };
        beginRow(out, i);
        appendString(out, w.name);
        switch (kind) {
        case WorkloadKind::Deployment:
            // Ready over wanted: 2 ready of 3 gives "2/3", a string cell, whereas the counts after
            // it are numbers.
            text(QStringLiteral("%1/%2").arg(w.readyReplicas).arg(w.replicas));
            number(w.updatedReplicas);
            number(w.availableReplicas);
            break;
        case WorkloadKind::ReplicaSet:
            // Desired comes from `replicas` and Current from `statusReplicas`, so the two can
            // differ while a change is under way.
            number(w.replicas);
            number(w.statusReplicas);
            number(w.readyReplicas);
            break;
        case WorkloadKind::StatefulSet:
            text(QStringLiteral("%1/%2").arg(w.readyReplicas).arg(w.replicas));
            break;
        case WorkloadKind::DaemonSet:
            number(w.replicas);
            number(w.statusReplicas);
            number(w.readyReplicas);
            number(w.updatedReplicas);
            number(w.availableReplicas);
            // Fills the Node Selector column with fixed text; left out, the age and everything
            // after it would move one column to the left.
            text(QStringLiteral("<none>"));
            break;
        }
        text(ageAt(w.created, now));
        text(names.join(QLatin1Char(',')));
        text(images.join(QLatin1Char(',')));
        // The StatefulSet head has no Selector column, so a selector here would be a sixth cell
        // for five columns.
        if (kind != WorkloadKind::StatefulSet)
            text(selector.join(QLatin1Char(',')));
        appendRowObject(out, w.name, w.namespaceName, w.uid, w.created, w.labels);
    }
    endTable(out);
    return out;
}

} // namespace table
