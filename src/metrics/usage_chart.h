#pragma once

#include <QColor>
#include <QList>
#include <QQuickPaintedItem>

// A small line chart of one figure over time: `values` at `times` (milliseconds since the epoch;
// NaN where a poll had no figure), the last `spanMSecs` up to the newest time, scaled to the
// largest value shown. Repainted when its data changes only.
class UsageChart : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<qreal> times READ times WRITE setTimes NOTIFY dataChanged)
    Q_PROPERTY(QList<qreal> values READ values WRITE setValues NOTIFY dataChanged)
    Q_PROPERTY(qreal spanMSecs READ spanMSecs WRITE setSpanMSecs NOTIFY dataChanged)
    Q_PROPERTY(QColor lineColor READ lineColor WRITE setLineColor NOTIFY styleChanged)
    Q_PROPERTY(QColor gridColor READ gridColor WRITE setGridColor NOTIFY styleChanged)
    // The largest value drawn (the top of the chart), for its label.
    Q_PROPERTY(qreal peak READ peak NOTIFY dataChanged)

public:
    explicit UsageChart(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;

    [[nodiscard]] const QList<qreal> &times() const { return m_times; }
    void setTimes(const QList<qreal> &times);
    [[nodiscard]] const QList<qreal> &values() const { return m_values; }
    void setValues(const QList<qreal> &values);
    [[nodiscard]] qreal spanMSecs() const { return m_span; }
    void setSpanMSecs(qreal span);
    [[nodiscard]] QColor lineColor() const { return m_line; }
    void setLineColor(const QColor &color);
    [[nodiscard]] QColor gridColor() const { return m_grid; }
    void setGridColor(const QColor &color);
    [[nodiscard]] qreal peak() const;

Q_SIGNALS:
    void dataChanged();
    void styleChanged();

private:
    QList<qreal> m_times;
    QList<qreal> m_values;
    qreal m_span = 30 * 60 * 1000;
    QColor m_line;
    QColor m_grid;
};
