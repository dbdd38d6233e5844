#include "services/config_consent.h"

#include "utils/exception.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// Well above kMaxFiles entries of long paths; a larger record is not ours and counts as empty.
constexpr qint64 kMaxRecordBytes = 1024 * 1024;

const QString kPathKey = QStringLiteral("path");
const QString kHashKey = QStringLiteral("sha256");

// A file is known by where it really is: a link to it and the file itself are one.
QString canonical(const QString &path) {
    const QFileInfo info(path);
    const QString real = info.canonicalFilePath();
    return real.isEmpty() ? info.absoluteFilePath() : real;
}

QString digest(const QByteArray &content) {
    return QString::fromLatin1(
        QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
}

// The remembered files, oldest first; an unreadable record remembers nothing.
QJsonArray readRecord(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxRecordBytes)
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(file.read(kMaxRecordBytes));
    return document.object().value(QStringLiteral("files")).toArray();
}

} // namespace

ConfigConsentStore::ConfigConsentStore(DirectoryProvider directory)
    : m_directory(directory ? std::move(directory) : DirectoryProvider([] {
          return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
      })) {}

QString ConfigConsentStore::recordPath() const {
    return m_directory() + QStringLiteral("/agreed-config-files.json");
}

bool ConfigConsentStore::isTrusted(const QString &path, const QByteArray &content) const {
    const QString file = canonical(path);
    const QString hash = digest(content);
    for (const QJsonValue &entry : readRecord(recordPath())) {
        const QJsonObject agreed = entry.toObject();
        if (agreed.value(kPathKey).toString() == file && agreed.value(kHashKey).toString() == hash)
            return true;
    }
    return false;
}

void ConfigConsentStore::trust(const QString &path, const QByteArray &content) const {
    const QString file = canonical(path);
    const QString record = recordPath();
    QJsonArray files;
    for (const QJsonValue &entry : readRecord(record)) {
        if (entry.toObject().value(kPathKey).toString() != file)
            files.append(entry);
    }
    files.append(QJsonObject{{kPathKey, file}, {kHashKey, digest(content)}});
    while (files.size() > kMaxFiles)
        files.removeFirst();

    if (!QDir().mkpath(QFileInfo(record).absolutePath()))
        throw Exception(QStringLiteral("Cannot create the directory of %1").arg(record));
    // Through a temporary file and a rename: a failed write leaves the old record whole.
    QSaveFile out(record);
    const QByteArray bytes = QJsonDocument(QJsonObject{{QStringLiteral("files"), files}}).toJson();
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(record, out.errorString()));
}
