/*
 * Builds the result that stands for a failure and a one-line summary of any result.
 */
#include "models/command_result.h"

CommandResult CommandResult::failure(const QString &message) {
    // The output stays empty and truncated stays false, as a fresh result has them.
    CommandResult result;
    result.success = false;
    result.error = message;
    result.exitCode = 1;
    return result;
}

QString CommandResult::toString() const {
    return QStringLiteral(
               "CommandResult(success: %1, exitCode: %2, output: %3 chars, error: %4 chars)")
        .arg(success ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(exitCode)
        .arg(output.size())
        .arg(error.size());
}
