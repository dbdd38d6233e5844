#include "log_generator.h"

#include <QLocale>

#include <array>

namespace {

constexpr std::array messages{
    "Starting server on :8080",
    "Connected to database postgres://db.internal:5432/app",
    "Cache warmed with 1532 entries",
    "Handled request GET /api/v1/orders in 12ms",
    "Slow query detected: SELECT * FROM orders WHERE status = 'open' took 1843ms",
    "Retrying upstream call to payments-svc (attempt 2/5)",
    "Connection refused by redis:6379",
    "Health check passed",
    "Configuration reloaded from /etc/app/config.yaml",
    "User 4821 logged in from 10.1.4.22",
    "Queue depth is 87 messages",
    "Failed to renew lease: context deadline exceeded",
    "Scheduled job report-daily finished in 4.2s",
    "TLS certificate expires in 14 days",
    "Deprecated flag --legacy-auth is set",
};

// Info-heavy like real services; warnings and errors are the exception.
const char *levelFor(quint32 n) {
    switch (n % 10) {
    case 3:
        return "WARN";
    case 7:
        return "ERROR";
    case 9:
        return "DEBUG";
    default:
        return "INFO";
    }
}

struct Writer {
    QByteArray out;
    QDateTime base;
    qint64 stepMs;
    quint32 seed;

    [[nodiscard]] QDateTime at(int i) const { return base.addMSecs(stepMs * i); }
    [[nodiscard]] const char *message(int i) const {
        return messages[(seed + quint32(i) * 7u) % messages.size()];
    }
    [[nodiscard]] const char *level(int i) const { return levelFor(seed + quint32(i) * 3u); }

    void isoLine(int i) {
        out.append(at(i).toUTC().toString(Qt::ISODateWithMs).toLatin1()).append(' ');
        out.append(level(i)).append(' ').append(message(i)).append('\n');
    }
    void logfmtLine(int i) {
        out.append("time=\"").append(at(i).toUTC().toString(Qt::ISODate).toLatin1());
        out.append("\" level=").append(QByteArray(level(i)).toLower());
        out.append(" msg=\"")
            .append(QByteArray(message(i)).replace('"', "\\\""))
            .append("\" component=api\n");
    }
    void bracketLine(int i) {
        out.append('[').append(
            at(i).toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1());
        out.append("] ").append(level(i)).append(' ').append(message(i)).append('\n');
    }
    void bareLine(int i) {
        out.append(at(i).toUTC().toString(QStringLiteral("HH:mm:ss")).toLatin1()).append(' ');
        out.append(level(i)).append(' ').append(message(i)).append('\n');
    }
    void klogLine(int i) {
        const char severity = level(i)[0] == 'D' ? 'I' : level(i)[0];
        out.append(severity).append(
            at(i).toUTC().toString(QStringLiteral("MMdd HH:mm:ss.zzz000")).toLatin1());
        out.append("       1 controller.go:")
            .append(QByteArray::number(100 + i % 250))
            .append("] ");
        out.append(message(i)).append('\n');
    }
    void jsonLine(int i) {
        out.append("{\"ts\":\"").append(at(i).toUTC().toString(Qt::ISODateWithMs).toLatin1());
        out.append("\",\"level\":\"").append(QByteArray(level(i)).toLower());
        out.append("\",\"msg\":\"").append(QByteArray(message(i)).replace('"', "\\\""));
        out.append("\",\"caller\":\"server/handler.go:")
            .append(QByteArray::number(40 + i % 90))
            .append("\"}\n");
    }
    void javaLine(int i) {
        if (i % 25 == 12) {
            out.append(
                at(i).toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1());
            out.append(
                " ERROR [http-nio-8080-exec-3] c.e.orders.OrderController : Request failed\n"
                "java.lang.IllegalStateException: Order 7781 is already closed\n"
                "\tat com.example.orders.OrderService.close(OrderService.java:214)\n"
                "\tat com.example.orders.OrderController.closeOrder(OrderController.java:88)\n"
                "\tat "
                "java.base/"
                "jdk.internal.reflect.DirectMethodHandleAccessor.invoke(DirectMethodHandleAccessor."
                "java:103)\n"
                "Caused by: java.sql.SQLException: Connection is not available, request timed out "
                "after 30000ms\n"
                "\tat "
                "com.zaxxer.hikari.pool.HikariPool.createTimeoutException(HikariPool.java:696)\n"
                "\t... 42 more\n");
            return;
        }
        out.append(at(i).toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1());
        out.append("  ").append(level(i)).append(" 1 --- [main] c.e.orders.Application : ");
        out.append(message(i)).append('\n');
    }
    void accessLine(int i) {
        static constexpr std::array paths{"/",      "/api/items",     "/api/items/42",
                                          "/login", "/static/app.js", "/healthz"};
        static constexpr std::array codes{200, 200, 200, 304, 201, 404, 500, 200};
        out.append("10.0.")
            .append(QByteArray::number(i % 7))
            .append('.')
            .append(QByteArray::number(10 + i % 200));
        out.append(" - - [");
        out.append(QLocale::c()
                       .toString(at(i).toUTC(), QStringLiteral("dd/MMM/yyyy:HH:mm:ss +0000"))
                       .toLatin1());
        out.append("] \"GET ").append(paths[(seed + i) % paths.size()]).append(" HTTP/1.1\" ");
        out.append(QByteArray::number(codes[(seed + i * 5) % codes.size()])).append(' ');
        out.append(QByteArray::number(200 + (i * 37) % 5000))
            .append(" \"-\" \"Mozilla/5.0 (X11; Linux x86_64)\"\n");
    }
    void mixedLine(int i) {
        switch (i % 9) {
        case 0:
            isoLine(i);
            break;
        case 1:
            logfmtLine(i);
            break;
        case 2:
            out.append('\n');
            break; // empty line
        case 3:
            bracketLine(i);
            break;
        case 4:
            klogLine(i);
            break;
        case 5:
            jsonLine(i);
            break;
        case 6:
            out.append(at(i).toUTC().toString(Qt::ISODate).toLatin1()).append(" INFO payload=");
            for (int k = 0; k < 60; ++k)
                out.append("abcdefghij0123456789");
            out.append('\n');
            break;
        case 7:
            bareLine(i);
            break;
        default:
            out.append("plain text without a level or a timestamp, line ")
                .append(QByteArray::number(i))
                .append('\n');
        }
    }
};

} // namespace

QByteArray renderLog(const PodRecord &pod, const QString &container, const QDateTime &now) {
    const int lines = pod.logLines;
    Writer w;
    w.seed = quint32(qHash(pod.name + container));
    w.base = pod.created;
    w.stepMs = lines > 0 ? std::max<qint64>(1, pod.created.msecsTo(now) / lines) : 1;
    w.out.reserve(lines * 110);
    for (int i = 0; i < lines; ++i) {
        switch (pod.logFormat) {
        case LogFormat::IsoLevels:
            w.isoLine(i);
            break;
        case LogFormat::Logfmt:
            w.logfmtLine(i);
            break;
        case LogFormat::Bracketed:
            w.bracketLine(i);
            break;
        case LogFormat::BareTime:
            w.bareLine(i);
            break;
        case LogFormat::Klog:
            w.klogLine(i);
            break;
        case LogFormat::JsonLines:
            w.jsonLine(i);
            break;
        case LogFormat::JavaStack:
            w.javaLine(i);
            break;
        case LogFormat::AccessLog:
            w.accessLine(i);
            break;
        case LogFormat::Mixed:
            w.mixedLine(i);
            break;
        case LogFormat::InvalidUtf8:
            if (i == lines / 2)
                w.out.append(
                    "WARN upstream sent a broken byte here -> \xff <- and the line goes on\n");
            else
                w.isoLine(i);
            break;
        case LogFormat::Empty:
            break;
        }
    }
    return w.out;
}

QByteArray tailLines(const QByteArray &log, qint64 lines) {
    if (lines < 0)
        return log;
    if (lines == 0)
        return {};
    qsizetype pos = log.size();
    if (pos > 0 && log.at(pos - 1) == '\n')
        --pos; // the final line break ends the last line
    while (pos > 0) {
        const qsizetype found = log.lastIndexOf('\n', pos - 1);
        if (found < 0)
            return log;
        if (--lines == 0)
            return log.mid(found + 1);
        pos = found;
    }
    return log;
}
