#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

// The outcome of one kubectl run. Immutable by convention: built once, then only read.
struct CommandResult {
    Q_GADGET
    Q_PROPERTY(bool success MEMBER success CONSTANT)
    Q_PROPERTY(QString output MEMBER output CONSTANT)
    Q_PROPERTY(QString error MEMBER error CONSTANT)
    Q_PROPERTY(qint64 exitCode MEMBER exitCode CONSTANT)

public:
    bool success = false;
    QString output;
    QString error;
    qint64 exitCode = 1;
    bool truncated = false; // the output stops at a bound of the operation (a log fetch's)
    bool stopped = false;   // the user stopped the run; the output is what came before

    // The failure form: a run that did not happen, or a refusal of the state object.
    [[nodiscard]] static CommandResult failure(const QString &message);

    // "CommandResult(success: …, exitCode: …, output: N chars, error: N chars)"; never the texts.
    [[nodiscard]] Q_INVOKABLE QString toString() const;

    friend bool operator==(const CommandResult &, const CommandResult &) = default;
};

Q_DECLARE_METATYPE(CommandResult)
