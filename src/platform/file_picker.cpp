#include "platform/file_picker.h"

#include "utils/exception.h"

#include <QCoroSignal>
#include <QPointer>

FilePicker::~FilePicker() = default;

QStringList FilePicker::nameFilters(const QStringList &extensions) {
    if (extensions.isEmpty())
        return {};
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns << QStringLiteral("*.") + extension;
    return {QStringLiteral("Files (%1)").arg(patterns.join(u' '))};
}

QCoro::Task<std::optional<QString>> FilePicker::pick(QString title, QStringList extensions) {
    m_requests.append({title, extensions});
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
        QPointer<FilePicker> self(this);
        Q_EMIT requested(title, nameFilters(extensions));
        if (self && !m_answer)
            co_await qCoro(this, &FilePicker::answered);
        if (!self)
            throw Exception(QStringLiteral("The file dialog went away"));
    }
    Answer result = *std::exchange(m_answer, std::nullopt);
    if (const auto *path = std::get_if<QString>(&result))
        co_return *path;
    if (const auto *failed = std::get_if<Failed>(&result))
        throw Exception(failed->message);
    co_return std::nullopt;
}

QCoro::QmlTask FilePicker::pickFile(const QString &title, const QStringList &extensions) {
    return [](FilePicker *self, QString title, QStringList extensions) -> QCoro::Task<QVariant> {
        try {
            const auto path = co_await self->pick(std::move(title), std::move(extensions));
            co_return path ? QVariant(*path) : QVariant();
        } catch (...) {
            co_return QVariant();
        }
    }(this, title, extensions);
}

void FilePicker::answer(Answer answer) {
    if (!m_open)
        return;
    m_answer = std::move(answer);
    m_open = false;
    Q_EMIT isOpenChanged();
    Q_EMIT answered();
}

void FilePicker::accept(const QUrl &file) {
    answer(file.isLocalFile() ? file.toLocalFile() : file.toString());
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
