#pragma once

#include "manifest/manifest_text.h"
#include "models/kubernetes_resource.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QPointer>
#include <QQmlEngine>
#include <QVariant>

#include <optional>

class AppProvider;
class QQuickTextDocument;

// The selected pod's manifest (YAML) or description, read-only, as rows for a list view: the
// lines with their spans, managedFields folded under its key until unfolded, find and copy.
// Fetched when first shown for a pod and on reload; the latest request wins. A newer record of
// the pod from the live list marks what is shown as stale ("changed — reload"); it is not
// fetched again by itself. Properties notify through changed().
class PodManifest : public QAbstractListModel {
    Q_OBJECT
    Q_MOC_INCLUDE("providers/app_provider.h")
    QML_ELEMENT
    QML_UNCREATABLE("made by the screen's state")
    Q_PROPERTY(int mode READ mode NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QVariant error READ errorVariant NOTIFY changed) // text or null
    Q_PROPERTY(bool stale READ isStale NOTIFY changed)
    Q_PROPERTY(bool truncated READ isTruncated NOTIFY changed)
    Q_PROPERTY(bool hasText READ hasText NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    // Shown: a new pod's text is fetched at once (otherwise when it is next shown).
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY changed)

public:
    enum Mode { Yaml = 0, Describe = 1 };
    Q_ENUM(Mode)
    enum Roles { TextRole = Qt::UserRole + 1, FoldableRole, FoldedRole, LookRole };

    explicit PodManifest(QObject *parent = nullptr);

    void setProvider(AppProvider *provider);
    // Another pod (or none): what was shown goes. The same pod's newer record marks it stale.
    void setPod(const std::optional<Pod> &pod);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int mode() const { return m_mode; }
    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] QVariant errorVariant() const;
    [[nodiscard]] bool isStale() const { return m_stale; }
    [[nodiscard]] bool isTruncated() const { return m_truncated; }
    [[nodiscard]] bool hasText() const { return !m_lines.isEmpty(); }
    [[nodiscard]] int count() const { return rowCount(); }
    [[nodiscard]] bool isActive() const { return m_active; }
    void setActive(bool active);
    // The whole text as fetched (folded lines included).
    [[nodiscard]] QString text() const { return m_lines.join(u'\n'); }

    // Shows the manifest or the description, fetching it when it is not there for this pod.
    Q_INVOKABLE void show(int mode);
    Q_INVOKABLE void reload();
    Q_INVOKABLE void toggleFold(int row);
    // The row's styled text into a text item's document; `find` marks its matches.
    Q_INVOKABLE void fillRow(QQuickTextDocument *document, int row, const QString &find) const;
    // The row of the next line holding `find` (case-insensitive) after `fromRow` (before it,
    // backwards), wrapping around; a match inside a folded block unfolds it. -1: none.
    Q_INVOKABLE int findRow(const QString &find, int fromRow, bool forward);
    [[nodiscard]] Q_INVOKABLE int matchCount(const QString &find) const;
    // The whole text to the clipboard, without control characters. False when there is none.
    Q_INVOKABLE bool copyText() const;

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> fetch();
    void setLines(QStringList lines);
    void rebuildRows();
    [[nodiscard]] int rowOfLine(int line) const;

    QPointer<AppProvider> m_provider;
    std::optional<Pod> m_pod;
    int m_mode = Yaml;
    // What is shown is this pod's text in this mode.
    bool m_loaded = false;
    bool m_active = false;
    bool m_loading = false;
    bool m_stale = false;
    bool m_truncated = false;
    std::optional<QString> m_error;
    quint64 m_ticket = 0;
    QStringList m_lines;
    QList<QList<manifest::Span>> m_spans;
    QList<manifest::Fold> m_folds;
    QList<bool> m_folded;   // by fold
    QList<int> m_rowLines;  // the line each row shows
    QList<int> m_foldOfRow; // the fold a row heads, -1
    quint64 m_revision = 0; // a new text: every row's look changes
};
