/*
 * Keeps the open terminals as the rows of a flat list model, with one index for the current tab.
 * openPodShell builds a session and hands it to openSession, which takes it as a child, appends
 * the row and makes it current; from then on the session's changed signal comes back as
 * dataChanged for its row. close takes the row out first, then ends the program, and settles the
 * current index last. Both the rows and the index are told to views by signals, so a change to
 * m_tabs belongs between the model's begin and end calls.
 */
#include "terminal/shell_tabs.h"

#include "terminal/terminal_session.h"

#include <algorithm>

ShellTabs::ShellTabs(QObject *parent) : QAbstractListModel(parent) {}

// Each session is a child: it ends (and reaps) its program as it goes.
ShellTabs::~ShellTabs() = default;

int ShellTabs::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant ShellTabs::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Tab &tab = m_tabs[static_cast<size_t>(index.row())];
    switch (role) {
    case SessionRole:
        return QVariant::fromValue(tab.session);
    case Qt::DisplayRole:
    case TitleRole:
        return tab.title;
    case PodRole:
        return tab.pod;
    case ContainerRole:
        return tab.container;
    case RunningRole:
        return !tab.session->hasEnded();
    default:
        return {};
    }
}

QHash<int, QByteArray> ShellTabs::roleNames() const {
    return {{SessionRole, "session"},
            {TitleRole, "title"},
            {PodRole, "pod"},
            {ContainerRole, "container"},
            {RunningRole, "running"}};
}

void ShellTabs::setCurrentIndex(int index) {
    // -1 is accepted as no current tab; anything else out of range falls to the last tab, so 7
    // with three tabs open becomes 2.
    if (index < -1 || index >= count())
        index = count() > 0 ? count() - 1 : -1;
    if (m_current == index)
        return;
    m_current = index;
    Q_EMIT currentIndexChanged();
}

TerminalSession *ShellTabs::sessionAt(int row) const {
    if (row < 0 || row >= count())
        return nullptr;
    return m_tabs[static_cast<size_t>(row)].session;
}

QString ShellTabs::titleFor(const QString &pod, const QString &container) {
    return container.isEmpty() ? pod : pod + QStringLiteral(" · ") + container;
}

int ShellTabs::openPodShell(const PodShellTarget &target) {
    TerminalSession *session = createPodShellSession(target); // throws before anything is made
    const QString container = target.container.value_or(QString());
    return openSession(session, titleFor(target.pod, container), target.pod, container);
}

int ShellTabs::openSession(TerminalSession *session, const QString &title, const QString &pod,
                           const QString &container) {
    session->setParent(this);
    const int row = count();
    beginInsertRows({}, row, row);
    m_tabs.push_back(Tab{session, title, pod, container});
    endInsertRows();
    // Connected once the row exists, because onSessionChanged finds the session by searching the
    // rows.
    connect(session, &TerminalSession::changed, this,
            [this, session] { onSessionChanged(session); });
    Q_EMIT countChanged();
    setCurrentIndex(row);
    return row;
}

void ShellTabs::onSessionChanged(TerminalSession *session) {
    // Searched by pointer, since closing an earlier tab shifts the rows after it.
    const auto it = std::find_if(m_tabs.begin(), m_tabs.end(),
                                 [session](const Tab &tab) { return tab.session == session; });
    if (it == m_tabs.end())
        return;
    const QModelIndex changedIndex = index(static_cast<int>(it - m_tabs.begin()));
    Q_EMIT dataChanged(changedIndex, changedIndex, {RunningRole});
}

void ShellTabs::close(int row) {
    if (row < 0 || row >= count())
        return;
    TerminalSession *session = m_tabs[static_cast<size_t>(row)].session;
    beginRemoveRows({}, row, row);
    m_tabs.erase(m_tabs.begin() + row);
    endRemoveRows();
    // Cut off before terminate(), so that the dying session reports no change to a list that has
    // dropped it.
    disconnect(session, nullptr, this, nullptr);
    // The view may still hold the session for this turn of the event loop; its program is
    // ended now, the object itself once nothing draws it.
    session->terminate();
    session->deleteLater();
    Q_EMIT countChanged();
    // A closed current tab gives way to the next one, or to the one on its left when it was last.
    int current = m_current;
    // With tabs 0, 1, 2 and 2 current, closing 0 moves the index to 1, and closing 2 also gives 1,
    // as count() is already 2. With 1 current, closing 1 keeps the index, which now means the
    // former tab 2.
    if (row < current || (row == current && current == count()))
        --current;
    if (count() == 0)
        current = -1;
    // The index may stay the same while another session moves in behind it; currentSession shares
    // this signal, so it is sent then too.
    if (current != m_current || row == m_current) {
        m_current = current;
        Q_EMIT currentIndexChanged();
    }
}

void ShellTabs::closeAll() {
    while (count() > 0)
        close(count() - 1);
}
