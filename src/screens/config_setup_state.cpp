/*
 * Runs the two steps of adding a cluster: choosing a file, which may also fill in the name, and
 * handing name and path to the callback or the router. Both are coroutines that the invokables
 * start without awaiting, so they catch their failures and report them as snack bar messages.
 * m_isSubmitting links them: while it is set, neither flow starts again. Guarded pointers cover
 * objects that may go away during a wait.
 */
#include "screens/config_setup_state.h"

#include "platform/file_picker.h"
#include "shell/app_router_state.h"
#include "utils/exception.h"

#include <QFileInfo>

ConfigSetupState::ConfigSetupState(QObject *parent) : QObject(parent) {}

ConfigSetupState::~ConfigSetupState() = default;

void ConfigSetupState::setName(const QString &name) {
    if (m_name == name)
        return;
    m_name = name;
    Q_EMIT changed();
}

QVariant ConfigSetupState::selectedFilePathVariant() const {
    return m_selectedFilePath ? QVariant(*m_selectedFilePath) : QVariant();
}

FilePicker *ConfigSetupState::filePicker() const {
    return m_filePicker;
}

void ConfigSetupState::setFilePicker(FilePicker *picker) {
    if (m_filePicker == picker)
        return;
    m_filePicker = picker;
    Q_EMIT filePickerChanged();
}

AppRouterState *ConfigSetupState::router() const {
    return m_router;
}

void ConfigSetupState::setRouter(AppRouterState *router) {
    if (m_router == router)
        return;
    m_router = router;
    Q_EMIT routerChanged();
}

QString ConfigSetupState::nameFromFileName(QString fileName) {
    // For example, "prod.yaml" gives "prod" and "Prod.YAML" stays as it is; ".yaml" alone gives an
    // empty name, which submitting then turns down.
    fileName.remove(QStringLiteral(".yaml"), Qt::CaseSensitive);
    fileName.remove(QStringLiteral(".yml"), Qt::CaseSensitive);
    return fileName;
}

void ConfigSetupState::pickConfigFile() {
    pickConfigFileFlow();
}

void ConfigSetupState::submitConfig() {
    submitConfigFlow();
}

QCoro::Task<> ConfigSetupState::pickConfigFileFlow() {
    if (m_isSubmitting)
        co_return;
    QPointer<ConfigSetupState> self(this);
    QPointer<FilePicker> picker = m_filePicker;
    std::optional<QString> path;
    try {
        if (!picker)
            throw Exception(QStringLiteral("No file dialog available"));
        // A named list: GCC 12 rejects a braced list as an argument inside co_await.
        const QStringList extensions{QStringLiteral("yaml"), QStringLiteral("yml")};
        path = co_await picker->pick(QStringLiteral("Select Kubernetes Config File"), extensions);
    } catch (...) {
        const QString text = currentExceptionText();
        if (self)
            Q_EMIT self->snackBar(QStringLiteral("Error selecting file: ") + text,
                                  QStringLiteral("error"));
        co_return;
    }
    // No path leaves an earlier choice and the name untouched.
    if (!self || !path)
        co_return;
    m_selectedFilePath = *path;
    // A field holding only spaces counts as filled.
    if (m_name.isEmpty())
        m_name = nameFromFileName(QFileInfo(*path).fileName());
    Q_EMIT changed();
}

QCoro::Task<> ConfigSetupState::submitConfigFlow() {
    if (m_isSubmitting)
        co_return;
    const QString name = m_name.trimmed();
    if (name.isEmpty()) {
        Q_EMIT snackBar(QStringLiteral("Please enter a name for the configuration"),
                        QStringLiteral("warning"));
        co_return;
    }
    // Trimming only tests for a blank path; the path is passed on with its spaces.
    if (!m_selectedFilePath || m_selectedFilePath->trimmed().isEmpty()) {
        Q_EMIT snackBar(QStringLiteral("Please select a config file"), QStringLiteral("warning"));
        co_return;
    }
    // Set before the first wait, so a second click meanwhile returns at the top.
    m_isSubmitting = true;
    Q_EMIT changed();

    QPointer<ConfigSetupState> self(this);
    // A copy of what was checked: edits to the fields during the wait do not reach it.
    const KubeConfig config{name, *m_selectedFilePath};
    QString failure;
    try {
        // A callback set by setOnConfigAdded wins over the router; with neither, the throw takes
        // the same failure path as a failed add.
        if (m_onConfigAdded)
            co_await m_onConfigAdded(config);
        else if (m_router)
            co_await m_router->onConfigAdded(config);
        else
            throw Exception(QStringLiteral("No application state"));
        co_return; // the router replaces this screen; it stays "submitting" until then
    } catch (const ConfigAddFailure &e) {
        failure = e.text();
    } catch (...) {
        failure = currentExceptionText();
    }
    if (!self)
        co_return;
    // Only failure clears the flag, which lets the user correct the entries and submit again.
    m_isSubmitting = false;
    Q_EMIT changed();
    Q_EMIT snackBar(QStringLiteral("Error adding configuration: ") + failure,
                    QStringLiteral("error"));
}
