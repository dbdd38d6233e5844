/*
 * Hands a question to a connected listener and lets a coroutine wait for its answer, then offers
 * the static helpers that pick, check and write the file. One request can be open at a time;
 * m_open marks it, and m_answer carries the choice from the answering call back to the waiting
 * coroutine. Scripted answers are used up first, in the order they were queued.
 */
#include "logs/log_saver.h"

#include <QCoroSignal>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

QCoro::Task<std::optional<LogSaver::Choice>> LogSaver::ask(QString suggestedPath) {
    ++m_requests;
    m_lastSuggestion = suggestedPath;
    if (!m_script.empty()) {
        std::optional<Choice> scripted = std::move(m_script.front());
        m_script.pop_front();
        co_return scripted;
    }
    // With nobody connected to requested, no answer could come and the wait would not end, so this
    // counts as a cancel, as does a second request while one is open.
    if (m_open || !isSignalConnected(QMetaMethod::fromSignal(&LogSaver::requested)))
        co_return std::nullopt;
    m_answer.reset();
    m_open = true;
    Q_EMIT isOpenChanged();
    QPointer<LogSaver> self(this);
    Q_EMIT requested(suggestedPath);
    // A listener may answer, or delete this object, inside the emit above; answered has then
    // already fired, and waiting for it would hang.
    if (self && m_open)
        co_await qCoro(this, &LogSaver::answered);
    if (!self)
        co_return std::nullopt;
    co_return std::exchange(m_answer, std::nullopt);
}

void LogSaver::answer(std::optional<Choice> choice) {
    if (!m_open)
        return;
    // The answer and m_open are set before the signals, since answered can resume the coroutine at
    // once and it reads m_answer.
    m_answer = std::move(choice);
    m_open = false;
    Q_EMIT isOpenChanged();
    Q_EMIT answered();
}

void LogSaver::accept(const QString &path, LogSaver::Form form, bool replace) {
    answer(Choice{path, form, replace});
}

void LogSaver::reject() {
    answer(std::nullopt);
}

void LogSaver::scriptSave(const QString &path, Form form, bool replace) {
    m_script.emplace_back(Choice{path, form, replace});
}

void LogSaver::scriptCancel() {
    m_script.emplace_back(std::nullopt);
}

std::optional<QString> LogSaver::writeAtomically(const QString &path, const QString &text) {
    if (path.trimmed().isEmpty())
        return QStringLiteral("No file name given");
    if (QFileInfo(path).isDir())
        return QStringLiteral("%1 is a folder").arg(path);
    QSaveFile file(path);
    // Unbuffered: QSaveFile notices only the errors of writes made through it, and a buffered
    // write fails late, inside the flush of commit(), where it would rename a cut-off file over
    // the old one (seen with a full disk).
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size() || file.error() != QFileDevice::NoError) {
        // The reason is read first because cancelWriting() sets an error of its own.
        const QString why = file.errorString();
        file.cancelWriting();
        return why;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

QString LogSaver::defaultFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

bool LogSaver::fileExists(const QString &path) {
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

// For example "..a//b" becomes ".a_b" in the loop and "a_b" once the leading dot is cut. An
// underscore already in the name is kept even after another one.
QString LogSaver::safeFileNamePart(const QString &name) {
    QString part;
    part.reserve(std::min(name.size(), kMaxFileNamePart));
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool kept = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                          (u >= u'0' && u <= u'9') || u == u'-' || u == u'_' || u == u'.';
        const QChar add = kept ? c : QChar(u'_');
        // Runs of a stand-in or of dots collapse: no ".." is left to climb with.
        if (!part.isEmpty() && part.back() == add && (add == u'.' || !kept))
            continue;
        part += add;
    }
    // No hidden file, and nothing that reads like an option.
    qsizetype start = 0;
    while (start < part.size() &&
           (part[start] == u'.' || part[start] == u'-' || part[start] == u'_'))
        ++start;
    // Cut after the leading characters are dropped, so they don't count towards the limit.
    part = part.sliced(start).first(std::min(part.size() - start, kMaxFileNamePart));
    return part.isEmpty() ? QStringLiteral("logs") : part;
}
