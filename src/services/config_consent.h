#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The config.yaml files outside the user's own documents folder (found in the directory the
// application was started in) that the user agreed to use, each with the content agreed to: a
// file is trusted for its canonical path and the SHA-256 of its bytes, so that a changed file is
// asked about again. The record is a file of the application's own, outside any config.yaml,
// replaced whole on every change.
class ConfigConsentStore {
public:
    using DirectoryProvider = std::function<QString()>;

    // Keeps its record in the directory given (made when first written); by default the
    // platform's configuration directory of the application. Tests inject a temp dir.
    explicit ConfigConsentStore(DirectoryProvider directory = {});

    [[nodiscard]] bool isTrusted(const QString &path, const QByteArray &content) const;
    // Remembers the file with this content (in place of any earlier content of it). Throws
    // Exception when the record cannot be written; the record is then as it was.
    void trust(const QString &path, const QByteArray &content) const;

    // The record's path.
    [[nodiscard]] QString recordPath() const;

    // The most files remembered; the ones agreed to longest ago go first.
    static constexpr qsizetype kMaxFiles = 200;

private:
    DirectoryProvider m_directory;
};
