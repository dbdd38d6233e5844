#pragma once

#include "models/kube_config.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariant>

#include <functional>

class AppRouterState;
class FilePicker;

// The setup screen's state: the name field's text, the chosen kubeconfig file and the
// submitting flag, with the two flows (pick a file, submit). Messages go out through
// `snackBar`; the new cluster goes to the router's callback (or the one a test sets).
class ConfigSetupState : public QObject {
    Q_OBJECT
    // The moc needs the full type of the AppRouterState property.
    Q_MOC_INCLUDE("shell/app_router_state.h")
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(
        QVariant selectedFilePath READ selectedFilePathVariant NOTIFY changed) // text or null
    Q_PROPERTY(bool isSubmitting READ isSubmitting NOTIFY changed)
    Q_PROPERTY(FilePicker *filePicker READ filePicker WRITE setFilePicker NOTIFY filePickerChanged)
    Q_PROPERTY(AppRouterState *router READ router WRITE setRouter NOTIFY routerChanged)

public:
    using Callback = std::function<QCoro::Task<>(KubeConfig)>;

    explicit ConfigSetupState(QObject *parent = nullptr);
    ~ConfigSetupState() override;

    [[nodiscard]] QString name() const { return m_name; }
    void setName(const QString &name);
    [[nodiscard]] const std::optional<QString> &selectedFilePath() const {
        return m_selectedFilePath;
    }
    [[nodiscard]] QVariant selectedFilePathVariant() const;
    [[nodiscard]] bool isSubmitting() const { return m_isSubmitting; }
    [[nodiscard]] FilePicker *filePicker() const;
    void setFilePicker(FilePicker *picker);
    [[nodiscard]] AppRouterState *router() const;
    void setRouter(AppRouterState *router);

    // Replaces the router's callback (tests).
    void setOnConfigAdded(Callback callback) { m_onConfigAdded = std::move(callback); }

    Q_INVOKABLE void pickConfigFile();
    Q_INVOKABLE void submitConfig();
    QCoro::Task<> pickConfigFileFlow();
    QCoro::Task<> submitConfigFlow();

    // The configuration name a file name suggests: every ".yaml", then every ".yml" removed,
    // case-sensitively, wherever they stand.
    [[nodiscard]] static QString nameFromFileName(QString fileName);

Q_SIGNALS:
    void changed();
    void filePickerChanged();
    void routerChanged();
    void snackBar(const QString &text, const QString &kind);

private:
    QString m_name;
    std::optional<QString> m_selectedFilePath;
    bool m_isSubmitting = false;
    QPointer<FilePicker> m_filePicker;
    QPointer<AppRouterState> m_router;
    Callback m_onConfigAdded;
};
