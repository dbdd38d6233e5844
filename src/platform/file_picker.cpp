/*
 * Turns a file dialog that answers by signals into coroutines that callers can await. Both public
 * picks build a Request and pass it to ask(), which takes a scripted answer if one is queued, or
 * else emits requested() and waits until the dialog calls back. All those callbacks end in
 * answer(), which stores the outcome in m_answer for the waiting ask() to consume. One dialog can
 * be open at a time, guarded by m_open. The static helpers do path and filter work and touch none
 * of this state.
 */
#include "platform/file_picker.h"

#include "utils/exception.h"

#include <QCoroSignal>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>

FilePicker::~FilePicker() = default;

QStringList FilePicker::nameFilters(const QStringList &extensions) {
    QStringList filters;
    if (!extensions.isEmpty()) {
        QStringList patterns;
        for (const QString &extension : extensions)
            patterns << QStringLiteral("*.") + extension;
        filters << QStringLiteral("Files (%1)").arg(patterns.join(u' '));
    }
    filters << QStringLiteral("All files (*)");
    return filters;
}

QStringList FilePicker::filterGlobs(const QString &nameFilter) {
    QString globs = nameFilter;
    // The last pair of parentheses counts, so "Old (2) files (*.txt)" gives "*.txt". Without a
    // pair, the whole text is split as globs.
    const qsizetype open = nameFilter.lastIndexOf(u'(');
    const qsizetype close = nameFilter.lastIndexOf(u')');
    if (open >= 0 && close > open)
        globs = nameFilter.mid(open + 1, close - open - 1);
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    return globs.split(spaces, Qt::SkipEmptyParts);
}

QUrl FilePicker::startFolder() {
    const QString kube = QDir::homePath() + QStringLiteral("/.kube");
    return QUrl::fromLocalFile(QFileInfo(kube).isDir() ? kube : QDir::homePath());
}

QUrl FilePicker::parentFolder(const QUrl &folder) {
    // QDir takes an empty path as the working directory, so a URL with no local path must be
    // refused below rather than climbed from there.
    QDir dir(folder.toLocalFile());
    if (folder.toLocalFile().isEmpty() || dir.isRoot() || !dir.cdUp())
        return {};
    return QUrl::fromLocalFile(dir.absolutePath());
}

QVariantMap FilePicker::resolvePath(const QString &typed, const QUrl &folder) {
    QString path = typed.trimmed();
    // mid(1) drops only the "~", so "~/a" becomes the home folder plus "/a". A name like "~bob" is
    // not expanded and counts as relative to the folder.
    if (path == u'~' || path.startsWith(QStringLiteral("~/")))
        path = QDir::homePath() + path.mid(1);
    else if (QDir::isRelativePath(path))
        path = QDir(folder.toLocalFile()).filePath(path);
    // With the folder /a/c, a typed "../b" has become "/a/c/../b" by now and is cleaned to "/a/b".
    path = QDir::cleanPath(path);
    const QFileInfo info(path);
    const QString kind = info.isDir()    ? QStringLiteral("folder")
                         : info.exists() ? QStringLiteral("file")
                                         : QStringLiteral("missing");
    return {{QStringLiteral("kind"), kind},
            {QStringLiteral("path"), path},
            {QStringLiteral("url"), QUrl::fromLocalFile(path)},
            {QStringLiteral("parentIsFolder"), QFileInfo(info.absolutePath()).isDir()}};
}

QUrl FilePicker::folderOf(const QString &path) {
    const QFileInfo info(QDir::cleanPath(path));
    if (!path.isEmpty() && info.isAbsolute() && QFileInfo(info.absolutePath()).isDir())
        return QUrl::fromLocalFile(info.absolutePath());
    return startFolder();
}

QCoro::Task<std::optional<QString>> FilePicker::pick(QString title, QStringList extensions) {
    return ask({std::move(title), std::move(extensions), false, {}});
}

QCoro::Task<std::optional<QString>> FilePicker::pickSave(QString title, QString proposedPath) {
    return ask({std::move(title), {}, true, std::move(proposedPath)});
}

QCoro::Task<std::optional<QString>> FilePicker::ask(Request request) {
    // Recorded before any check, so requests that are scripted or refused are listed too.
    m_requests.append(request);
    if (!m_script.empty()) {
        Answer scripted = std::move(m_script.front());
        m_script.pop_front();
        m_answer = std::move(scripted);
    } else {
        if (m_open)
            throw Exception(QStringLiteral("A file dialog is already open"));
        if (!isSignalConnected(QMetaMethod::fromSignal(&FilePicker::requested)))
            throw Exception(QStringLiteral("No file dialog available"));
        m_answer.reset();
        m_open = true;
        Q_EMIT isOpenChanged();
        // The picker may be destroyed while the dialog is open, so members may be read after the
        // emit and the wait only once this pointer is checked.
        QPointer<FilePicker> self(this);
        Q_EMIT requested(request.title, nameFilters(request.extensions), request.saving,
                         request.proposedPath);
        // A listener may answer during the emit itself. The signal has then already fired, and
        // waiting for it would never end.
        if (self && !m_answer)
            co_await qCoro(this, &FilePicker::answered);
        if (!self)
            throw Exception(QStringLiteral("The file dialog went away"));
    }
    // Taking the answer out leaves m_answer empty, so it cannot serve a later request.
    Answer result = *std::exchange(m_answer, std::nullopt);
    if (const auto *path = std::get_if<QString>(&result))
        co_return *path;
    if (const auto *failed = std::get_if<Failed>(&result))
        throw Exception(failed->message);
    co_return std::nullopt;
}

namespace {
// QML's form of a pick: the path text, or null on cancel or failure.
QCoro::Task<QVariant> forQml(QCoro::Task<std::optional<QString>> pick) {
    try {
        // Cancel and failure look the same from here on: both give an empty QVariant.
        const auto path = co_await std::move(pick);
        co_return path ? QVariant(*path) : QVariant();
    } catch (...) {
        co_return QVariant();
    }
}
} // namespace

QCoro::QmlTask FilePicker::pickFile(const QString &title, const QStringList &extensions) {
    return forQml(pick(title, extensions));
}

QCoro::QmlTask FilePicker::pickSaveFile(const QString &title, const QString &proposedPath) {
    return forQml(pickSave(title, proposedPath));
}

void FilePicker::answer(Answer answer) {
    // Without an open dialog there is nobody to answer, so a second accept or a late reject is
    // dropped.
    if (!m_open)
        return;
    // The answer must be stored before answered() is emitted, because ask() reads it without a
    // check once it resumes.
    m_answer = std::move(answer);
    m_open = false;
    Q_EMIT isOpenChanged();
    Q_EMIT answered();
}

void FilePicker::accept(const QUrl &file) {
    answer(file.isLocalFile() ? file.toLocalFile() : file.toString());
}

void FilePicker::acceptPath(const QString &path) {
    answer(path);
}

void FilePicker::reject() {
    answer(Cancelled{});
}

void FilePicker::fail(const QString &message) {
    answer(Failed{message});
}

void FilePicker::scriptPick(const QString &path) {
    m_script.emplace_back(path);
}

void FilePicker::scriptCancel() {
    m_script.emplace_back(Cancelled{});
}

void FilePicker::scriptFailure(const QString &message) {
    m_script.emplace_back(Failed{message});
}
