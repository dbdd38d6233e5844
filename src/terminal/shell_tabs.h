#pragma once

#include "terminal/pod_shell.h"
#include "terminal/terminal_session.h"

#include <QAbstractListModel>

#include <vector>

// The open terminals, one tab each, in the order they were opened. A tab keeps its session
// (and its kubectl) until it is closed: closing a tab, closeAll() and the list's end end the
// program, so no kubectl outlives its tab. A session whose program ended stays, readable, until
// its tab is closed.
class ShellTabs : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(TerminalSession *currentSession READ currentSession NOTIFY currentIndexChanged)

public:
    enum Roles {
        SessionRole = Qt::UserRole + 1,
        TitleRole,
        PodRole,
        ContainerRole,
        RunningRole,
    };
    Q_ENUM(Roles)

    explicit ShellTabs(QObject *parent = nullptr);
    ~ShellTabs() override;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return static_cast<int>(m_tabs.size()); }
    [[nodiscard]] int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    [[nodiscard]] TerminalSession *currentSession() const { return sessionAt(m_current); }
    [[nodiscard]] Q_INVOKABLE TerminalSession *sessionAt(int row) const;

    // A new tab with a shell in the target's container, made current; its view starts it once
    // it has its size. Throws Exception (and opens nothing) when a name breaks its rule.
    int openPodShell(const PodShellTarget &target);
    // A new tab over a session made elsewhere (the list takes it), made current.
    int openSession(TerminalSession *session, const QString &title, const QString &pod = {},
                    const QString &container = {});
    // The tab goes and its program ends.
    Q_INVOKABLE void close(int row);
    Q_INVOKABLE void closeAll();

    // "pod" or "pod · container".
    [[nodiscard]] static QString titleFor(const QString &pod, const QString &container);

Q_SIGNALS:
    void countChanged();
    void currentIndexChanged();

private:
    struct Tab {
        TerminalSession *session = nullptr;
        QString title;
        QString pod;
        QString container;
    };

    void onSessionChanged(TerminalSession *session);

    std::vector<Tab> m_tabs;
    int m_current = -1;
};
