// The log ranges against the demo cluster's million-line pod, with the real kubectl: a time range
// gives the lines of that time by the generator's rule (lines evenly spaced, numbered by seq=),
// and the whole log stops at the fetch's byte bound, said so.
#include "demo_cluster_process.h"
#include "services/kubectl_service.h"
#include "services/log_range.h"

#include <QCoroTask>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

namespace {

const QString kPod = QStringLiteral("log-archive-0");
const QString kNamespace = QStringLiteral("monitoring");
constexpr qint64 kLines = 1'000'000;

struct Line {
    qint64 nanos = 0;
    qint64 seq = -1;
};

// "2026-01-05T08:30:00.123456789Z LEVEL text seq=0001234 …"
Line readLine(const QString &line) {
    static const QRegularExpression shape(
        QStringLiteral("^(\\S+)T(\\d\\d):(\\d\\d):(\\d\\d)\\.(\\d{9})Z .* seq=(\\d{7}) "));
    const QRegularExpressionMatch m = shape.match(line);
    if (!m.hasMatch())
        return {};
    const QDate date = QDate::fromString(m.captured(1), Qt::ISODate);
    const qint64 seconds = QDateTime(date, QTime(0, 0), Qt::UTC).toSecsSinceEpoch() +
                           m.captured(2).toLongLong() * 3600 + m.captured(3).toLongLong() * 60 +
                           m.captured(4).toLongLong();
    return {seconds * 1'000'000'000 + m.captured(5).toLongLong(), m.captured(6).toLongLong()};
}

} // namespace

class TestLogRangeEndToEnd : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DemoClusterProcess> m_cluster;

    void configure(KubectlService &service) const {
        service.setKubeconfigPath(m_cluster->kubeconfigPath());
        service.setNamespaceName(kNamespace);
    }
    CommandResult fetch(const LogRange &range) const {
        KubectlService service;
        configure(service);
        LogOptions options;
        range.applyTo(options);
        return QCoro::waitFor(service.getLogs(kPod, kNamespace, options));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("kubectl")).isEmpty(),
                 "kubectl is not on PATH; scripts/install-deps.sh installs it");
        const QString mismatch = kubectlVersionMismatch();
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        m_cluster = std::make_unique<DemoClusterProcess>();
        QVERIFY2(m_cluster->isRunning(), qPrintable(m_cluster->errorString()));
    }

    void cleanupTestCase() {
        if (m_cluster)
            QCOMPARE(m_cluster->stop(), 0);
        m_cluster.reset();
    }

    // "Last hour": exactly the lines written from an hour before the server's answer on. The
    // server's clock is bounded by the times around the run; the lines are evenly spaced, so
    // the first line and the step (from the log's two ends) say which lines those are.
    void lastHourIsTheLinesOfTheLastHour() {
        const CommandResult first = fetch(LogRange::lastLines(1));
        Line newest = readLine(first.output.trimmed());
        QVERIFY2(newest.seq == kLines - 1, qPrintable(first.output.left(300)));
        // The oldest line: the whole log's first, cut short by a small bound.
        KubectlService service;
        configure(service);
        LogOptions head;
        LogRange::whole().applyTo(head);
        head.limitBytes = 4096;
        const CommandResult start = QCoro::waitFor(service.getLogs(kPod, kNamespace, head));
        QVERIFY(start.success && start.truncated);
        const Line oldest = readLine(start.output.section(u'\n', 0, 0));
        QCOMPARE(oldest.seq, 0);
        QCOMPARE((newest.nanos - oldest.nanos) % (kLines - 1), 0);
        const qint64 step = (newest.nanos - oldest.nanos) / (kLines - 1);
        const auto firstFrom = [&](qint64 nanos) {
            return std::clamp<qint64>((nanos - oldest.nanos + step - 1) / step, 0, kLines);
        };

        const qint64 before = QDateTime::currentMSecsSinceEpoch() * 1'000'000;
        const CommandResult hour = fetch(*LogRange::ofKey(QStringLiteral("1h")));
        const qint64 after = QDateTime::currentMSecsSinceEpoch() * 1'000'000;
        QVERIFY2(hour.success, qPrintable(hour.error));
        QVERIFY(!hour.truncated);
        const QStringList lines = hour.output.split(u'\n', Qt::SkipEmptyParts);
        constexpr qint64 hourNanos = 3600LL * 1'000'000'000;
        // kubectl asks for whole seconds back from the server's own clock.
        const qint64 most = kLines - firstFrom(before - hourNanos - 1'000'000'000);
        const qint64 least = kLines - firstFrom(after - hourNanos);
        QVERIFY2(lines.size() >= least && lines.size() <= most,
                 qPrintable(QStringLiteral("%1 lines, expected %2 to %3")
                                .arg(lines.size())
                                .arg(least)
                                .arg(most)));
        QVERIFY(lines.size() > 5000); // about 6,900 lines an hour
        // They are the newest lines, each once and in order, by the rule's times.
        for (qsizetype i = 0; i < lines.size(); i += 997) {
            const Line line = readLine(lines[i]);
            QCOMPARE(line.seq, kLines - lines.size() + i);
            QCOMPARE(line.nanos, oldest.nanos + line.seq * step);
        }
        QCOMPARE(readLine(lines.last()).seq, kLines - 1);
        // The other ranges reach further back: more lines, the newest the same.
        const CommandResult minutes = fetch(*LogRange::ofKey(QStringLiteral("5m")));
        const qsizetype fiveMinutes = minutes.output.count(u'\n');
        QVERIFY2(fiveMinutes > 400 && fiveMinutes < 700, qPrintable(QString::number(fiveMinutes)));
    }

    // The whole log (some 150 MB) stops at the fetch's bound, and says so; what came is whole
    // lines from the oldest on.
    void wholeLogStopsAtTheBound() {
        const CommandResult whole = fetch(LogRange::whole());
        QVERIFY2(whole.success, qPrintable(whole.error));
        QVERIFY(whole.truncated);
        const QByteArray bytes = whole.output.toUtf8();
        QCOMPARE(bytes.size(), kLogFetchBytes);
        const QStringList lines = whole.output.split(u'\n');
        QCOMPARE(readLine(lines.first()).seq, 0);
        const Line lastWhole = readLine(lines[lines.size() - 2]);
        QCOMPARE(lastWhole.seq, lines.size() - 2);
        QVERIFY(lastWhole.seq < kLines / 2);
    }
};

QTEST_GUILESS_MAIN(TestLogRangeEndToEnd)
#include "tst_log_range.moc"
