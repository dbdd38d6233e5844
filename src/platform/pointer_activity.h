#pragma once

#include <QObject>
#include <QPointF>
#include <QQmlEngine>

// Whether the user has pointed since the window last changed its size or place. An item that
// slides under a pointer that did not move (the window maximised at start) is told it is
// hovered; a tooltip waits for the pointer to move before it shows. QML: `PointerActivity.pointed`.
class PointerActivity : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool pointed READ pointed NOTIFY pointedChanged)

public:
    explicit PointerActivity(QObject *parent = nullptr);

    [[nodiscard]] bool pointed() const { return m_pointed; }

Q_SIGNALS:
    void pointedChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setPointed(bool pointed);

    bool m_pointed = true;
    QPointF m_lastGlobal{-1, -1};
};
