#pragma once

#include <QFile>
#include <QRegularExpression>
#include <QString>

// A field of /proc/self/status in MB (VmRSS: resident now, VmHWM: the peak so far); -1 when it
// cannot be read.
inline double procStatusMb(const char *field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const auto match = QRegularExpression(QLatin1String(field) + QStringLiteral(":\\s+(\\d+)"))
                           .match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toDouble() / 1024.0 : -1;
}
