#pragma once

#include "models/command_result.h"
#include "models/kubernetes_resource.h"
#include "services/workload.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QVariant>

#include <optional>

class AppProvider;

// The progress of one rollout as `kubectl rollout status -w` prints it: the last kMaxLines
// lines (each cut at kMaxLineChars), plain text, shown in a small panel. It runs until kubectl
// ends (the rollout finished or failed), the panel is closed, another cluster is selected or the
// application quits. Properties notify through changed().
class RolloutProgress : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by WorkloadActions")
    Q_PROPERTY(bool active READ isActive NOTIFY changed)   // the panel shows
    Q_PROPERTY(bool running READ isRunning NOTIFY changed) // kubectl still runs
    Q_PROPERTY(bool succeeded READ succeeded NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed) // "deployment/web in default"
    Q_PROPERTY(QString text READ text NOTIFY changed)

public:
    static constexpr qsizetype kMaxLines = 200;
    static constexpr qsizetype kMaxLineChars = 500;

    using QObject::QObject;
    ~RolloutProgress() override;

    [[nodiscard]] bool isActive() const { return m_active; }
    [[nodiscard]] bool isRunning() const { return m_runId != 0 || m_starting; }
    [[nodiscard]] bool succeeded() const { return m_succeeded; }
    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] QString text() const { return m_lines.join(QLatin1Char('\n')); }
    [[nodiscard]] const QStringList &lines() const { return m_lines; }

    // Follows the workload's rollout, ending the one followed before.
    QCoro::Task<> follow(QPointer<AppProvider> provider, Workload workload);
    // Ends the run and hides the panel.
    Q_INVOKABLE void close();

Q_SIGNALS:
    void changed();

private:
    void append(const QByteArray &chunk);
    void addLine(QString line);
    void stop();

    QPointer<AppProvider> m_provider;
    bool m_active = false;
    bool m_starting = false;
    bool m_succeeded = false;
    quint64 m_runId = 0;
    quint64 m_ticket = 0; // the latest follow: an older one that ends later changes nothing
    QString m_title;
    QStringList m_lines;
    QByteArray m_partial; // output after the last newline
};

// Restart and scale of the selected pod's workload (a Deployment, StatefulSet or DaemonSet;
// scale not for a DaemonSet), each confirmed in its dialog first. The outcome is kubectl's text
// in a snack bar; a restart then follows the rollout (`rollout`). Properties notify through
// changed().
class WorkloadActions : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("providers/app_provider.h")
    QML_ELEMENT
    Q_PROPERTY(AppProvider *provider READ provider WRITE setProvider NOTIFY changed)
    Q_PROPERTY(QVariant pod READ podVariant WRITE setPodVariant NOTIFY changed) // Pod or null
    Q_PROPERTY(bool available READ isAvailable NOTIFY changed)
    Q_PROPERTY(bool canScale READ canScale NOTIFY changed)
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString namespaceName READ namespaceName NOTIFY changed)
    Q_PROPERTY(bool busy READ isBusy NOTIFY changed) // a restart or scale is under way
    Q_PROPERTY(RolloutProgress *rollout READ rollout CONSTANT)
    // The rollout's progress, read through for the panel (its notifications come as changed()).
    Q_PROPERTY(bool rolloutActive READ rolloutActive NOTIFY changed)
    Q_PROPERTY(bool rolloutRunning READ rolloutRunning NOTIFY changed)
    Q_PROPERTY(bool rolloutSucceeded READ rolloutSucceeded NOTIFY changed)
    Q_PROPERTY(QString rolloutTitle READ rolloutTitle NOTIFY changed)
    Q_PROPERTY(QString rolloutText READ rolloutText NOTIFY changed)

public:
    explicit WorkloadActions(QObject *parent = nullptr);

    [[nodiscard]] AppProvider *provider() const { return m_provider; }
    void setProvider(AppProvider *provider);
    [[nodiscard]] QVariant podVariant() const;
    void setPodVariant(const QVariant &pod);
    void setPod(const std::optional<Pod> &pod);

    [[nodiscard]] bool isAvailable() const { return m_workload.has_value(); }
    [[nodiscard]] bool canScale() const;
    [[nodiscard]] QString kind() const { return m_workload ? m_workload->kind : QString(); }
    [[nodiscard]] QString name() const { return m_workload ? m_workload->name : QString(); }
    [[nodiscard]] QString namespaceName() const {
        return m_workload ? m_workload->namespaceName : QString();
    }
    [[nodiscard]] bool isBusy() const { return m_busy; }
    [[nodiscard]] RolloutProgress *rollout() const { return m_rollout; }
    [[nodiscard]] bool rolloutActive() const { return m_rollout->isActive(); }
    [[nodiscard]] bool rolloutRunning() const { return m_rollout->isRunning(); }
    [[nodiscard]] bool rolloutSucceeded() const { return m_rollout->succeeded(); }
    [[nodiscard]] QString rolloutTitle() const { return m_rollout->title(); }
    [[nodiscard]] QString rolloutText() const { return m_rollout->text(); }

    // The pods of the workload in the cluster's list now (for the confirmations).
    Q_INVOKABLE int podCount() const;
    // After the confirmation: `kubectl rollout restart`, then the rollout's progress.
    Q_INVOKABLE void restart();
    // After the confirmation(s): `kubectl scale --replicas=N`.
    Q_INVOKABLE void scale(int replicas);
    // Closes the rollout's panel, ending its kubectl.
    Q_INVOKABLE void closeRollout() { m_rollout->close(); }
    QCoro::Task<> restartFlow();
    QCoro::Task<> scaleFlow(int replicas);

Q_SIGNALS:
    void changed();
    // kind: "success" or "error".
    void snackBar(const QString &text, const QString &kind);

private:
    void setBusy(bool busy);
    // kubectl's answer for a snack bar: its first lines, bounded.
    [[nodiscard]] static QString shortText(const QString &text);
    // The steps around a workload command: a cluster to run it on (else the snack bar says
    // `failed` and why), and the outcome told (kubectl's words, or `done` when it said none).
    // Gives whether it succeeded.
    [[nodiscard]] bool clusterSelected(const QPointer<AppProvider> &provider,
                                       const QString &failed);
    bool tell(const CommandResult &result, const QString &failed, const QString &done);

    QPointer<AppProvider> m_provider;
    std::optional<Pod> m_pod;
    std::optional<Workload> m_workload; // the pod's, when it is one that can be restarted
    bool m_busy = false;
    RolloutProgress *m_rollout = new RolloutProgress(this);
};
