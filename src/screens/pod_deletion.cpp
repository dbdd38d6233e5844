/*
 * Draws the confirmation code for deleting a pod and runs the deletion as a coroutine that reports
 * through snackBar. Nothing here compares the code, so callers must have matched it before they
 * start the deletion. Only a successful result makes the screen forget the pod.
 */
#include "screens/pod_deletion.h"

#include "providers/app_provider.h"
#include "screens/home_screen_state.h"
#include "utils/exception.h"

#include <QPointer>
#include <QRandomGenerator>

PodDeletion::PodDeletion(HomeScreenState &screen) : QObject(&screen), m_screen(screen) {}

QString PodDeletion::newConfirmationCode() {
    // bounded() excludes its upper limit, so both sources draw 0 to 8999, and adding 1000 gives
    // four digits without a leading zero.
    const int drawn = m_random ? m_random(0, 8999) : QRandomGenerator::global()->bounded(0, 9000);
    return QString::number(drawn + 1000);
}

void PodDeletion::deleteSelectedPod() {
    deletePod();
}

// The deletion is a child of the screen: when the screen is gone, so is this object, and the
// guard below ends the flow.
QCoro::Task<> PodDeletion::deletePod() {
    const QPointer<PodDeletion> self(this);
    const QPointer<AppProvider> provider = m_screen.provider();
    if (!m_screen.selectedPod() || !provider)
        co_return;
    // Copied because the selection may change during the await; the messages and forgetPod must
    // still mean this pod.
    const Pod pod = *m_screen.selectedPod();

    std::optional<CommandResult> result;
    QString failure;
    try {
        result = co_await provider->deletePod(pod.name, pod.namespaceName);
    } catch (...) {
        failure = currentExceptionText();
    }
    if (!self)
        co_return;
    if (!result) {
        Q_EMIT snackBar(QStringLiteral("Error deleting pod: ") + failure, QStringLiteral("error"));
        co_return;
    }
    if (!result->success) {
        Q_EMIT snackBar(QStringLiteral("Failed to delete pod: ") + result->error,
                        QStringLiteral("error"));
        co_return;
    }
    m_screen.forgetPod(pod);
    Q_EMIT snackBar(QStringLiteral("Pod \"%1\" deleted successfully").arg(pod.name),
                    QStringLiteral("success"));
}
