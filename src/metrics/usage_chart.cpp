/*
 * Draws one series of figures over time as a line with a dot at its newest point. The setters
 * store new data or colours, signal the change and ask for a repaint, and do none of that when the
 * value is the same. Painting pairs times and values by index and scales height to the largest
 * value held.
 */
#include "metrics/usage_chart.h"

#include <QPainter>
#include <QPainterPath>
#include <QtNumeric>

#include <algorithm>

UsageChart::UsageChart(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void UsageChart::setTimes(const QList<qreal> &times) {
    if (times == m_times)
        return;
    m_times = times;
    Q_EMIT dataChanged();
    update();
}

void UsageChart::setValues(const QList<qreal> &values) {
    // (Not ==: NaN never equals itself.)
    if (values.size() == m_values.size() &&
        std::equal(values.cbegin(), values.cend(), m_values.cbegin(),
                   [](qreal a, qreal b) { return a == b || (qIsNaN(a) && qIsNaN(b)); }))
        return;
    m_values = values;
    Q_EMIT dataChanged();
    update();
}

void UsageChart::setSpanMSecs(qreal span) {
    // Written as !(span > 0) so that NaN is refused along with zero and negatives: paint() divides
    // by the span.
    if (span == m_span || !(span > 0))
        return;
    m_span = span;
    Q_EMIT dataChanged();
    update();
}

void UsageChart::setLineColor(const QColor &color) {
    if (color == m_line)
        return;
    m_line = color;
    Q_EMIT styleChanged();
    update();
}

void UsageChart::setGridColor(const QColor &color) {
    if (color == m_grid)
        return;
    m_grid = color;
    Q_EMIT styleChanged();
    update();
}

qreal UsageChart::peak() const {
    qreal top = 0;
    for (const qreal value : m_values) {
        if (!qIsNaN(value))
            top = std::max(top, value);
    }
    return top;
}

void UsageChart::paint(QPainter *painter) {
    const qreal w = width();
    const qreal h = height();
    painter->setPen(QPen(m_grid, 1));
    painter->drawLine(QPointF(0, h - 0.5), QPointF(w, h - 0.5));
    painter->drawLine(QPointF(0, 0.5), QPointF(w, 0.5));
    // The two lists are set one after the other, so their lengths can differ for a while; only
    // complete pairs are drawn.
    const qsizetype n = std::min(m_times.size(), m_values.size());
    if (n == 0 || w <= 0 || h <= 2)
        return;
    const qreal end = m_times.at(n - 1);
    const qreal start = end - m_span;
    // At least 1, so a series of zeros does not divide by zero and lies flat at the bottom.
    const qreal top = std::max(peak(), qreal(1));
    QPainterPath path;
    bool drawing = false;
    for (qsizetype i = 0; i < n; ++i) {
        const qreal value = m_values.at(i);
        if (qIsNaN(value) || m_times.at(i) < start) {
            drawing = false; // a gap where a poll had no figure
            continue;
        }
        // With a 30 minute span, w 200 and h 42, a sample 15 minutes before the newest at half of
        // top lands at (100, 21).
        const QPointF point((m_times.at(i) - start) / m_span * w, 1 + (h - 2) * (1 - value / top));
        if (drawing)
            path.lineTo(point);
        else
            path.moveTo(point);
        drawing = true;
    }
    painter->setPen(QPen(m_line, 1.5));
    painter->drawPath(path);
    // A lone sample shows as a dot.
    painter->setBrush(m_line);
    const qreal last = m_values.at(n - 1);
    if (!qIsNaN(last))
        painter->drawEllipse(QPointF(w - 1.5, 1 + (h - 2) * (1 - last / top)), 1.5, 1.5);
}
