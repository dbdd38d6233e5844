// The store of log lines over a million lines shaped like the demo cluster's log-archive-0
// (some 150 MB), each figure beside the same work on one string as the viewer holds the log
// today: taking the fetched bytes in, the memory it takes, a level filter change, a find
// keystroke and the timeline over every line; then following at 2,000 lines/s into a
// 100,000-line ring (the cost of each 50 ms batch, and the memory once full and later).
// Each half runs in a process of its own (--today / --store), so that their memory is apart.
// --file PATH reads the log from a file (the demo cluster's own, as kubectl printed it).
#include "logs/log_filter.h"
#include "logs/log_find.h"
#include "logs/log_follow.h"
#include "logs/log_grep.h"
#include "logs/log_store.h"
#include "logs/log_timeline.h"
#include "proc_status.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <cstdio>

namespace {

constexpr qint64 kLines = 1'000'000;
constexpr qsizetype kPartBytes = 256 * 1024; // what kubectl hands over per read, about
constexpr qsizetype kRingCap = 100'000;
constexpr int kFollowBatch = 100;    // 2,000 lines/s in batches of 50 ms
constexpr int kFollowBatches = 6000; // 600,000 lines: five ring's worth past full

// Line i of the archive: its time, level, message and fields (the demo cluster's shape).
void appendLine(QByteArray &out, qint64 i) {
    static const char *const levels[] = {"INFO", "INFO", "INFO", "DEBUG", "WARN", "INFO", "ERROR"};
    static const char *const texts[] = {"archived segment to cold storage",
                                        "compaction finished for shard", "checksum verified",
                                        "retrying upload after timeout", "index rebuilt"};
    const qint64 ms = 1'730'000'000'000 + i * 518; // six days over the million lines
    out += QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs).toLatin1();
    out += ' ';
    out += levels[i % 7];
    out += ' ';
    out += texts[i % 5];
    out += " seq=" + QByteArray::number(i).rightJustified(7, '0');
    out += " request_id=" + QByteArray::number((quint64(i) * 2654435761u) % 1'000'000'000'000ULL)
                                .rightJustified(12, '0');
    out += " shard=" + QByteArray::number(i % 16).rightJustified(2, '0');
    out += " duration_ms=" + QByteArray::number((i * 7919) % 2000).rightJustified(4, '0');
    out += " user=u" + QByteArray::number((i * 31) % 10000).rightJustified(4, '0');
    out += '\n';
}

QByteArray makeLog(qint64 lines) {
    QByteArray out;
    out.reserve(lines * 150);
    for (qint64 i = 0; i < lines; ++i)
        appendLine(out, i);
    return out;
}

double ms(const QElapsedTimer &t) {
    return t.nsecsElapsed() / 1e6;
}

// Today: the bytes decoded into one string, its lines counted, the rows split (the log area's
// lines), the filter, find and timeline over the text, and follow appending into a string.
void today(const QByteArray &log, double baseMb) {
    QElapsedTimer t;
    t.start();
    QString text = QString::fromUtf8(log);
    const qsizetype lines = text.count(u'\n');
    const QStringList rows = text.split(u'\n');
    std::printf("today: take %lld lines in (decode, count, split into rows): %.0f ms; RSS %+.0f MB "
                "for a %.0f MB log\n",
                qlonglong(lines), ms(t), procStatusMb("VmRSS") - baseMb, log.size() / 1048576.0);
    t.restart();
    const QString errors = logview::filteredLogs(text, {QStringLiteral("error")}, false);
    std::printf("today: level filter change (errors only): %.0f ms\n", ms(t));
    t.restart();
    const logview::FindResult found =
        logview::findMatches(text, QStringLiteral("seq=00424"), false, false);
    std::printf("today: find keystroke \"seq=00424\": %lld matches in %.0f ms\n",
                qlonglong(found.ranges.size()), ms(t));
    t.restart();
    const QList<QStringView> views = QStringView(text).split(u'\n');
    const logview::GrepResult grepped = logview::grepLines(
        views, logview::GrepOptions{QStringLiteral("seq=00424"), false, false, false, 2});
    std::printf("today: grep pass \"seq=00424\" ± 2 over the lines: %lld rows in %.0f ms (the "
                "split included)\n",
                qlonglong(grepped.rows.size()), ms(t));
    t.restart();
    const logview::Timeline timeline = logview::computeTimeline(text);
    std::printf("today: timeline of every line: %d timed lines in %.0f ms\n", timeline.timedLines,
                ms(t));
    Q_UNUSED(errors)
    Q_UNUSED(rows)
}

void todayFollow(double baseMb) {
    QString text;
    qsizetype count = 0;
    double worst = 0;
    double fullMb = 0;
    qint64 next = 0;
    for (int batch = 0; batch < kFollowBatches; ++batch) {
        QStringList lines;
        for (int i = 0; i < kFollowBatch; ++i, ++next) {
            QByteArray line;
            appendLine(line, next);
            line.chop(1);
            lines.append(QString::fromUtf8(line));
        }
        QElapsedTimer t;
        t.start();
        const logview::FollowChange change =
            logview::appendCapped(text, count, std::move(lines), kRingCap, qsizetype(1) << 30);
        worst = std::max(worst, ms(t));
        if (next == kRingCap)
            fullMb = procStatusMb("VmRSS") - baseMb;
    }
    std::printf("today: follow 2,000 lines/s into a %lld-line string: longest batch %.1f ms; RSS "
                "%+.0f MB when full, %+.0f MB %lld lines later\n",
                qlonglong(kRingCap), worst, fullMb, procStatusMb("VmRSS") - baseMb,
                qlonglong(next - kRingCap));
}

// The store: the bytes taken in part by part as they come (lines cut at "\n", a line split
// between parts joined), the rows kept by the filter's facts, find and the timeline over the
// rows, and follow appending and trimming a ring.
void store(const QByteArray &log, double baseMb) {
    QElapsedTimer t;
    t.start();
    logview::LogStore lines;
    logview::LineAssembler assembler(log.size());
    const auto take = [&lines](QByteArrayView line) { lines.append(line); };
    double firstMs = -1;
    qsizetype firstLines = 0;
    for (qsizetype at = 0; at < log.size(); at += kPartBytes) {
        assembler.feed(QByteArrayView(log).sliced(at, std::min(kPartBytes, log.size() - at)), take);
        if (firstMs < 0) {
            firstMs = ms(t);
            firstLines = lines.size();
        }
    }
    assembler.finish(take);
    std::printf("store: the first part's %lld lines stored after %.2f ms\n", qlonglong(firstLines),
                firstMs);
    const double rss = procStatusMb("VmRSS") - baseMb;
    std::printf("store: take %lld lines in (as they come, facts read): %.0f ms; RSS %+.0f MB for "
                "a %.0f MB log (%.2fx)\n",
                qlonglong(lines.size()), ms(t), rss, log.size() / 1048576.0,
                rss * 1048576.0 / log.size());

    t.restart();
    const logview::LogStore checkpoint = lines; // what a checkpoint, or a worker's copy, costs
    std::printf("store: a copy of all %lld lines (shared text and records): %.3f ms\n",
                qlonglong(checkpoint.size()), ms(t));
    t.restart();
    const logview::LineFilter filter({QStringLiteral("error")});
    QList<qint64> rows;
    for (qint64 line = lines.first(); line < lines.end(); ++line) {
        if (filter.keeps(lines.levelFacts(line)))
            rows.append(line);
    }
    std::printf("store: level filter change (errors only): %lld rows in %.0f ms\n",
                qlonglong(rows.size()), ms(t));
    QList<qint64> all;
    all.reserve(lines.size());
    for (qint64 line = lines.first(); line < lines.end(); ++line)
        all.append(line);
    t.restart();
    const logview::FindResult found =
        logview::findMatches(lines, all, QStringLiteral("seq=00424"), false, false);
    std::printf("store: find keystroke \"seq=00424\": %lld matches in %.0f ms\n",
                qlonglong(found.ranges.size()), ms(t));
    t.restart();
    const logview::GrepResult grepped = logview::grepLines(
        lines, all, logview::GrepOptions{QStringLiteral("seq=00424"), false, false, false, 2});
    std::printf("store: grep pass \"seq=00424\" ± 2 over the rows: %lld rows in %.0f ms\n",
                qlonglong(grepped.rows.size()), ms(t));
    t.restart();
    const logview::Timeline timeline = logview::computeTimeline(lines, all);
    std::printf("store: timeline of every line: %d timed lines in %.0f ms\n", timeline.timedLines,
                ms(t));
}

void storeFollow(double baseMb) {
    logview::LogStore ring;
    double worst = 0;
    double fullMb = 0;
    qint64 next = 0;
    for (int batch = 0; batch < kFollowBatches; ++batch) {
        QList<QByteArray> lines;
        for (int i = 0; i < kFollowBatch; ++i, ++next) {
            QByteArray line;
            appendLine(line, next);
            line.chop(1);
            lines.append(line);
        }
        QElapsedTimer t;
        t.start();
        for (const QByteArray &line : std::as_const(lines))
            ring.append(QByteArrayView(line));
        ring.trimTo(kRingCap);
        worst = std::max(worst, ms(t));
        if (next == kRingCap)
            fullMb = procStatusMb("VmRSS") - baseMb;
    }
    std::printf("store: follow 2,000 lines/s into a %lld-line ring: longest batch %.1f ms; RSS "
                "%+.0f MB when full, %+.0f MB %lld lines later\n",
                qlonglong(kRingCap), worst, fullMb, procStatusMb("VmRSS") - baseMb,
                qlonglong(next - kRingCap));
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool follow = args.contains(QStringLiteral("--follow"));
    if (args.contains(QStringLiteral("--today")) || args.contains(QStringLiteral("--store"))) {
        const bool isToday = args.contains(QStringLiteral("--today"));
        if (follow) {
            const double base = procStatusMb("VmRSS");
            isToday ? todayFollow(base) : storeFollow(base);
            return 0;
        }
        // --file PATH: a log as kubectl printed it (`kubectl logs --tail=-1 … > PATH`) instead
        // of the generated one.
        QByteArray log;
        if (const qsizetype at = args.indexOf(QStringLiteral("--file")); at >= 0) {
            QFile file(args.value(at + 1));
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
                return 1;
            }
            log = file.readAll();
        } else {
            log = makeLog(kLines);
        }
        const double base = procStatusMb("VmRSS"); // the log's bytes stand for kubectl's
        isToday ? today(log, base) : store(log, base);
        return 0;
    }
    // Each half in a fresh process.
    for (const char *half : {"--today", "--store"}) {
        for (const bool f : {false, true}) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            QStringList childArgs = args.mid(1);
            childArgs.append(QString::fromLatin1(half));
            if (f)
                childArgs.append(QStringLiteral("--follow"));
            child.start(app.applicationFilePath(), childArgs);
            child.waitForFinished(-1);
        }
    }
    return 0;
}
