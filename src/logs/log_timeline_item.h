#pragma once

#include "logs/log_timeline.h"

#include <QCoroTask>
#include <QQmlEngine>
#include <QQuickItem>

// The timeline's bars, drawn by the scene graph: one geometry node holding a coloured rectangle
// per level segment, stacked bottom up (error, warning, info, debug, other) in the theme's level
// colours and scaled to the fullest bucket. The bars share the width equally. It recomputes when
// its text changes (a big text on a worker: the bars on view stay until its are in, the latest
// text wins); LogTimeline.qml adds the hover tooltip and the click.
class LogTimelineChart : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The lines as shown in the log area (filtered, ordered; current or checkpoint).
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY timelineChanged)
    Q_PROPERTY(int linesWithoutTime READ linesWithoutTime NOTIFY timelineChanged)
    Q_PROPERTY(int bucketCount READ bucketCount NOTIFY timelineChanged)
    Q_PROPERTY(int bucketSeconds READ bucketSeconds NOTIFY timelineChanged)
    // The pointer's x while it is over the chart, else -1; the hovered bucket follows it, the
    // text and the width.
    Q_PROPERTY(qreal hoverX READ hoverX WRITE setHoverX NOTIFY hoverChanged)
    Q_PROPERTY(int hoveredBucket READ hoveredBucket NOTIFY hoverChanged)
    Q_PROPERTY(QString hoveredText READ hoveredText NOTIFY hoverChanged)
    Q_PROPERTY(qreal hoveredX READ hoveredX NOTIFY hoverChanged)
    Q_PROPERTY(qreal barWidth READ bucketWidth NOTIFY hoverChanged)

public:
    explicit LogTimelineChart(QQuickItem *parent = nullptr);

    // Seam for tests and the benchmark: texts up to this many characters are read on the GUI
    // thread; bigger ones on a worker.
    void setInlineLimit(qsizetype characters) { m_inlineLimit = characters; }
    static constexpr qsizetype kInlineLimit = 256 * 1024;

    [[nodiscard]] QString text() const { return m_text; }
    void setText(const QString &text);
    [[nodiscard]] bool shown() const { return m_timeline.shown(); }
    [[nodiscard]] int linesWithoutTime() const { return m_timeline.linesWithoutTime; }
    [[nodiscard]] int bucketCount() const { return int(m_timeline.buckets.size()); }
    [[nodiscard]] int bucketSeconds() const { return int(m_timeline.bucketMsecs / 1000); }
    [[nodiscard]] const logview::Timeline &timeline() const { return m_timeline; }
    [[nodiscard]] qreal hoverX() const { return m_hoverX; }
    void setHoverX(qreal x);
    [[nodiscard]] int hoveredBucket() const { return bucketAt(m_hoverX); }
    [[nodiscard]] QString hoveredText() const { return toolTipText(hoveredBucket()); }
    [[nodiscard]] qreal hoveredX() const { return bucketX(hoveredBucket()); }

    // The bucket under x (item coordinates), -1 outside the bars.
    Q_INVOKABLE int bucketAt(qreal x) const;
    Q_INVOKABLE qreal bucketX(int bucket) const;
    Q_INVOKABLE qreal bucketWidth() const;
    // Its time range, then its counts per level, on two lines.
    Q_INVOKABLE QString toolTipText(int bucket) const;
    // Index in the shown order of the bucket's first line; -1 for an empty bucket.
    Q_INVOKABLE int firstLine(int bucket) const;

Q_SIGNALS:
    void textChanged();
    void timelineChanged();
    void hoverChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void setTimeline(logview::Timeline timeline);
    QCoro::Task<> computeInBackground(QString text, quint64 ticket);

    QString m_text;
    quint64 m_ticket = 0; // of the latest text: a worker's result for an older one is dropped
    qsizetype m_inlineLimit = kInlineLimit;
    qreal m_hoverX = -1;
    logview::Timeline m_timeline;
};
