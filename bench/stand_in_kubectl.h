#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// The start of a stand-in kubectl written in Python (a shell forks per line and falls short of
// the rates the benchmarks need): line(n), realistic log lines of six kinds; listings are empty.
// What follows it prints the log: `args` are kubectl's arguments, `out` standard output.
// clang-format off
inline constexpr const char *kPythonLogPrinter = R"PY(#!/usr/bin/env python3
import os, sys, time

def line(n):
    k = n % 6
    if k == 0: return f"2024-01-15T10:00:00.{n}Z INFO  [exec-{n % 7}] c.e.api.UserController - GET /api/users/{n} 200 12ms"
    if k == 1: return f'time="2024-01-15T10:00:00Z" level=warning msg="slow query" duration=1.2s rows={n}'
    if k == 2: return f"[2024-01-15 10:00:00] ERROR Failed to connect to database: connection refused (attempt {n})"
    if k == 3: return f"10:00:00 DEBUG cache hit key=user:{n} ttl=300s"
    if k == 4: return f"    at com.example.orders.OrderService.process(OrderService.java:{n})"
    return f"2024-01-15 10:00:00.123 WARN  Retrying request id={n} after timeout; errors so far: 3"

args = sys.argv[1:]
if "get" in args:
    print('{"apiVersion":"v1","kind":"List","items":[]}')
    sys.exit(0)
out = sys.stdout
)PY";
// clang-format on

// A stand-in kubectl first on PATH, and a config.yaml naming one cluster, in a temporary
// directory of their own for as long as this lives (PATH keeps the entry after that).
class StandInKubectl {
public:
    explicit StandInKubectl(const QByteArray &script) {
        const QString bin = m_dir.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        QFile kubectl(bin + QStringLiteral("/kubectl"));
        kubectl.open(QIODevice::WriteOnly);
        kubectl.write(script);
        kubectl.close();
        kubectl.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", bin.toUtf8() + ':' + qgetenv("PATH"));
        QFile config(m_dir.filePath(QStringLiteral("config.yaml")));
        config.open(QIODevice::WriteOnly);
        config.write("kube-configs:\n  - name: \"bench\"\n    path: \"/dev/null\"\n");
        config.close();
    }

    // Where config.yaml is: the start and documents folder of the benchmark's provider.
    [[nodiscard]] QString dir() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};
