// One keystroke in the log viewer's pattern row over 100,000 and 1,000,000 lines: the grep's
// pass alone (plain and expression, with context), and the whole keystroke as the log lines
// model takes it (the pass, on a worker where it goes to one, and the rows built), with the
// longest time the GUI thread was held meanwhile.
#include "logs/log_grep.h"
#include "logs/log_lines_model.h"
#include "logs/log_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>

namespace {

QString makeLog(int lines) {
    QString text;
    text.reserve(qsizetype(lines) * 64);
    for (int i = 0; i < lines; ++i) {
        text += QStringLiteral("2024-05-01T10:%1:%2Z %3 req-%4 GET /api/items/%5 200 %6ms\n")
                    .arg((i / 60) % 60, 2, 10, QChar(u'0'))
                    .arg(i % 60, 2, 10, QChar(u'0'))
                    .arg(i % 97 == 0 ? QStringLiteral("ERROR") : QStringLiteral("INFO"))
                    .arg(i)
                    .arg(i % 997)
                    .arg(i % 53);
    }
    return text;
}

const char *verdict(double ms, double target) {
    return ms <= target ? "met" : "MISSED";
}

// Types `word` one character at a time into the row, each keystroke waited for to its rows, and
// prints each: the rows it leaves, the time from the key to its rows and the longest the GUI
// thread was held by any one event meanwhile. Gives whether every keystroke met both targets.
bool typeInto(LogSession &session, LogLinesModel &model, int count, const QString &word,
              bool regex) {
    LogGrep &grep = *session.grep();
    grep.setPattern(QString());
    grep.setRegex(regex);
    grep.setContext(2);
    bool met = true;
    for (qsizetype n = 1; n <= word.size(); ++n) {
        bool rebuilt = false;
        const QMetaObject::Connection done =
            QObject::connect(&model, &LogLinesModel::rebuilt, [&] { rebuilt = true; });
        QElapsedTimer wall;
        wall.start();
        QElapsedTimer held;
        held.start();
        grep.setPattern(word.left(n));
        double stallMs = held.nsecsElapsed() / 1e6;
        while (!rebuilt) {
            held.restart();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            stallMs = std::max(stallMs, held.nsecsElapsed() / 1e6);
        }
        const double ms = wall.nsecsElapsed() / 1e6;
        QObject::disconnect(done);
        std::printf("grep keystroke, %d lines, %s \"%s\" -> %d rows: %.1f ms to its rows "
                    "[target <= 100 ms: %s]; GUI thread held up to %.1f ms [target <= 16 ms: "
                    "%s]\n",
                    count, regex ? "expression" : "plain", qPrintable(word.left(n)),
                    model.rowCount(), ms, verdict(ms, 100), stallMs, verdict(stallMs, 16));
        met = met && ms <= 100 && stallMs <= 16;
    }
    return met;
}

double passMs(const QString &text, const logview::GrepOptions &options) {
    const QList<QStringView> lines = QStringView(text).split(u'\n');
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        const logview::GrepResult result = logview::grepLines(lines, options);
        best = std::min(best, timer.nsecsElapsed() / 1e6);
        if (result.off)
            std::fprintf(stderr, "grep off?\n");
    }
    return best;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    for (const int count : {100'000, 1'000'000}) {
        const QString text = makeLog(count);
        const logview::GrepOptions plain{QStringLiteral("req-4242"), false, false, false, 2};
        const logview::GrepOptions expression{QStringLiteral("req-42\\d+ GET"), true, false, false,
                                              2};
        const double plainMs = passMs(text, plain);
        const double regexMs = passMs(text, expression);
        std::printf("grep pass, %d lines, plain: %.1f ms; expression: %.1f ms\n", count, plainMs,
                    regexMs);

        LogSession session;
        // Every level on: the rows come from the text as fetched, so the keystroke is the grep's.
        session.logView()->toggleLogLevel(QStringLiteral("info"));
        session.logView()->toggleLogLevel(QStringLiteral("warning"));
        LogLinesModel model;
        model.setSession(&session);
        session.showLogs(text);
        session.grep()->setActive(true);
        for (const bool regex : {false, true})
            typeInto(session, model, count,
                     regex ? QStringLiteral("req-42\\d GET") : QStringLiteral("req-4242"), regex);
    }
    return 0;
}
