/*
 * Draws a log's timeline as stacked, coloured bars in a Qt Quick item and answers pointer queries
 * about them. A new text is counted at once when short and on a worker thread when long; both ways
 * end in setTimeline, which stores the result and asks for a repaint. Drawing and hit testing
 * share m_timeline and bucketWidth, so a bar is found where it is painted.
 */
#include "logs/log_timeline_item.h"

#include "utils/theme.h"

#include <QColor>
#include <QCoroFuture>
#include <QPointer>
#include <QSGGeometryNode>
#include <QSGVertexColorMaterial>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The bar colours, by level: the level chips' colours; lines of no level in faint text colour.
std::array<QColor, logview::kTimelineLevelCount> levelColours() {
    QColor other(QLatin1StringView(AppTheme::text));
    other.setAlphaF(0.3f);
    // In the order of TimelineLevel: updatePaintNode uses the level as the index.
    return {QColor(QLatin1StringView(AppTheme::red)), QColor(QLatin1StringView(AppTheme::amber)),
            QColor(QLatin1StringView(AppTheme::accent)),
            QColor(QLatin1StringView(AppTheme::mutedText)), other};
}

// One rectangle as two triangles; the vertex colour material wants premultiplied colours.
void putRect(QSGGeometry::ColoredPoint2D *v, float x0, float y0, float x1, float y1,
             const QColor &c) {
    // A channel of 200 at alpha 51 becomes 200 * 51 / 255 = 40.
    const auto a = uchar(c.alpha());
    const auto r = uchar(c.red() * a / 255), g = uchar(c.green() * a / 255),
               b = uchar(c.blue() * a / 255);
    const float xs[] = {x0, x1, x0, x0, x1, x1};
    const float ys[] = {y0, y0, y1, y1, y0, y1};
    for (int i = 0; i < 6; ++i)
        v[i].set(xs[i], ys[i], r, g, b, a);
}

} // namespace

LogTimelineChart::LogTimelineChart(QQuickItem *parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
}

void LogTimelineChart::setText(const QString &text) {
    // A big text is not compared: reading it again on a worker costs the GUI thread less.
    if ((text.constData() == m_text.constData() && text.size() == m_text.size()) ||
        (text.size() <= m_inlineLimit && text == m_text))
        return;
    m_text = text;
    // Raised for short texts too, so that a worker still busy with an older text finds its ticket
    // outdated.
    const quint64 ticket = ++m_ticket;
    Q_EMIT textChanged();
    if (m_text.size() > m_inlineLimit)
        computeInBackground(m_text, ticket);
    else
        setTimeline(logview::computeTimeline(m_text));
}

// Takes the text by value: a reference could dangle once the coroutine is suspended and the caller
// has gone on.
QCoro::Task<> LogTimelineChart::computeInBackground(QString text, quint64 ticket) {
    const QPointer<LogTimelineChart> self(this);
    QFuture<logview::Timeline> future =
        QtConcurrent::run([text] { return logview::computeTimeline(text); });
    logview::Timeline timeline = co_await future;
    // `self` comes first: m_ticket is a member and must not be read once the item is gone.
    if (!self || ticket != m_ticket)
        co_return; // a newer text took over
    setTimeline(std::move(timeline));
}

void LogTimelineChart::setTimeline(logview::Timeline timeline) {
    m_timeline = std::move(timeline);
    Q_EMIT timelineChanged();
    // The pointer may rest at the same x while the bar under it is now another.
    Q_EMIT hoverChanged();
    update();
}

void LogTimelineChart::setHoverX(qreal x) {
    if (x == m_hoverX)
        return;
    m_hoverX = x;
    Q_EMIT hoverChanged();
}

int LogTimelineChart::bucketAt(qreal x) const {
    const qsizetype n = m_timeline.buckets.size();
    if (n == 0 || width() <= 0 || x < 0 || x >= width())
        return -1;
    // With width 300 and 120 buckets a slot is 2.5 wide, so x = 299 gives 119. The cap keeps a
    // quotient rounded up to n within the list.
    return int(std::min<qsizetype>(n - 1, qsizetype(x / bucketWidth())));
}

qreal LogTimelineChart::bucketX(int bucket) const {
    return bucket * bucketWidth();
}

qreal LogTimelineChart::bucketWidth() const {
    const qsizetype n = m_timeline.buckets.size();
    return n > 0 ? width() / qreal(n) : 0;
}

QString LogTimelineChart::toolTipText(int bucket) const {
    if (bucket < 0 || bucket >= m_timeline.buckets.size())
        return QString();
    return logview::bucketRangeText(m_timeline, bucket) + u'\n' +
           logview::bucketCountsText(m_timeline.buckets[bucket]);
}

// Also -1 for a bucket without lines, whose firstLine was never set.
int LogTimelineChart::firstLine(int bucket) const {
    if (bucket < 0 || bucket >= m_timeline.buckets.size())
        return -1;
    return m_timeline.buckets[bucket].firstLine;
}

void LogTimelineChart::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A mere move changes neither the slots nor the bars' heights.
    if (newGeometry.size() != oldGeometry.size()) {
        Q_EMIT hoverChanged();
        update();
    }
}

// Qt calls this while the GUI thread is blocked, so m_timeline can be read without a lock. `old`
// is the node returned last time, or null when one must be built.
QSGNode *LogTimelineChart::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    auto *node = static_cast<QSGGeometryNode *>(old);
    if (!node) {
        node = new QSGGeometryNode;
        auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0);
        geometry->setDrawingMode(QSGGeometry::DrawTriangles);
        node->setGeometry(geometry);
        node->setFlag(QSGNode::OwnsGeometry);
        node->setMaterial(new QSGVertexColorMaterial);
        node->setFlag(QSGNode::OwnsMaterial);
    }

    static const auto colours = levelColours();
    const auto &buckets = m_timeline.buckets;
    // Counted ahead to size the vertex buffer: counts {2, 0, 5, 0, 0} need two rectangles, 12
    // vertices. The drawing loop must skip the same zero counts, or `v` would leave the buffer.
    int segments = 0;
    if (m_timeline.shown()) {
        for (const logview::TimelineBucket &b : buckets)
            segments +=
                int(std::count_if(b.counts.begin(), b.counts.end(), [](int c) { return c > 0; }));
    }
    QSGGeometry *geometry = node->geometry();
    geometry->allocate(segments * 6);

    const float h = float(height());
    const float slot = float(bucketWidth());
    // A gap between bars while they are wide enough to spare a pixel.
    const float gap = slot >= 4 ? 1.0f : 0.0f;
    // The fullest bucket spans the height: at h = 40 and maxTotal = 80 a line takes half a pixel.
    const float scale = m_timeline.maxTotal > 0 ? h / float(m_timeline.maxTotal) : 0;
    auto *v = geometry->vertexDataAsColoredPoint2D();
    for (qsizetype i = 0; i < buckets.size() && segments > 0; ++i) {
        const float x0 = float(i) * slot, x1 = x0 + slot - gap;
        // y grows downwards, so a bar is stacked from the bottom edge up, each segment starting at
        // the top of the last.
        float y = h;
        for (int level = 0; level < logview::kTimelineLevelCount; ++level) {
            const int count = buckets[i].counts[size_t(level)];
            if (count == 0)
                continue;
            // At least a pixel, so that a single error next to a busy bucket still shows.
            const float top = std::max(0.0f, y - std::max(1.0f, count * scale));
            putRect(v, x0, top, x1, y, colours[size_t(level)]);
            v += 6;
            y = top;
        }
    }
    // Without this mark the renderer would not pick up the rewritten vertices.
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}
