#pragma once

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>

#include <functional>

class HomeScreenState;

// Deleting the selected pod: the four-digit code the dialog asks for, then `kubectl delete`.
// Its outcome shows in a snack bar; the deleted pod stops being the selection.
class PodDeletion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the home screen state")

public:
    explicit PodDeletion(HomeScreenState &screen);

    // Seam for tests: the random source, called with the inclusive bounds 0 and 8999.
    void setRandom(std::function<int(int lo, int hi)> random) { m_random = std::move(random); }

    Q_INVOKABLE QString newConfirmationCode(); // "1000".."9999", fresh each call
    Q_INVOKABLE void deleteSelectedPod();      // after the code matched; outcome via snackBar
    QCoro::Task<> deletePod();

Q_SIGNALS:
    // kind: "success" or "error".
    void snackBar(const QString &text, const QString &kind);

private:
    HomeScreenState &m_screen;
    std::function<int(int, int)> m_random;
};
