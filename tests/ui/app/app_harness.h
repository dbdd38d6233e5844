#pragma once

#include "platform/file_picker.h"
#include "platform/window_controller.h"
#include "providers/app_provider.h"

#include <QByteArray>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <memory>

// The whole application (Main.qml) in one test: config directories injected, the window
// controller counting, and helpers to find, click and hover items by objectName.
class AppHarness {
public:
    // `configYaml` is written to <work dir>/config.yaml; a null array writes nothing.
    explicit AppHarness(const QByteArray &configYaml);
    ~AppHarness();

    [[nodiscard]] QString workDir() const { return m_work.path(); }
    [[nodiscard]] QQuickWindow *window() const { return m_window; }
    [[nodiscard]] AppProvider *provider() const;
    [[nodiscard]] QObject *routerState() const;
    [[nodiscard]] QString page() const;
    [[nodiscard]] FilePicker *filePicker() const;
    [[nodiscard]] QObject *homeState() const;
    WindowController controller{nullptr};

    // Depth-first over QObject children and visual children.
    [[nodiscard]] QQuickItem *item(const QString &objectName) const;
    [[nodiscard]] QObject *object(const QString &objectName) const;
    [[nodiscard]] QList<QQuickItem *> items(const QString &objectName) const;
    // Visible item of that name (a hidden copy, e.g. in another state, is skipped).
    [[nodiscard]] QQuickItem *visibleItem(const QString &objectName) const;

    void click(QQuickItem *item);
    void hover(QQuickItem *item);
    void hoverAway();
    // Waits until no load has been running for a while (overlapping loads hand over quickly).
    [[nodiscard]] bool settle(int timeoutMs = 10000);
    // <build>/screenshots/<name>.png; gives the path.
    QString screenshot(const QString &name);

private:
    QTemporaryDir m_work;
    QTemporaryDir m_docs;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
};

// kubectl JSON for the fake.
QByteArray namespacesJson(const QStringList &names);
QByteArray podJson(const QString &name, const QString &ns,
                   const QString &phase = QStringLiteral("Running"), int ready = 1, int total = 1,
                   int restarts = 0);
QByteArray podsJson(const QList<QByteArray> &items);
QByteArray clusterYaml(const QStringList &names);
