/*
 * Builds the kubeconfig text by joining fixed YAML with the caller's URL, certificate and token,
 * and makes the token a client logs in with. The file goes through a temporary that takes the
 * place of the target at the commit, and its permissions are narrowed before any secret is
 * written.
 */
#include "kubeconfig_writer.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <array>

#include <sys/stat.h>

QString writeKubeconfig(const QString &path, const QString &serverUrl,
                        const QByteArray &certificateAuthorityPem, const QByteArray &token) {
    const QFileInfo info(path);
    // mkpath also succeeds when the directory is already there, so a repeated run passes.
    if (!QDir().mkpath(info.absolutePath()))
        return QStringLiteral("cannot create the directory %1").arg(info.absolutePath());
    // Nothing at `path` changes until commit(): a return before it drops the temporary file and
    // leaves an older kubeconfig as it was.
    QSaveFile file(path);
    // The temporary file is made private from its creation: a reader that opened it while it
    // was still readable by others would keep reading it once the token is in.
    const mode_t oldMask = ::umask(077);
    // The umask belongs to the whole process, so it is put back right after the open, before the
    // result is looked at.
    const bool opened = file.open(QIODevice::WriteOnly);
    ::umask(oldMask);
    if (!opened)
        return file.errorString();
    // Before the token is written, whatever mode an older file at this path had.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return QStringLiteral("cannot make the file private");
    // The URL and the token go between double quotes unescaped, so neither may hold a quote or a
    // backslash. toBase64() adds no line breaks, which keeps the certificate on its one YAML line.
    const QByteArray text = QByteArrayLiteral("apiVersion: v1\n"
                                              "kind: Config\n"
                                              "clusters:\n"
                                              "- name: quillmar-demo\n"
                                              "  cluster:\n"
                                              "    server: \"") +
                            serverUrl.toUtf8() +
                            QByteArrayLiteral("\"\n"
                                              "    certificate-authority-data: ") +
                            certificateAuthorityPem.toBase64() +
                            QByteArrayLiteral("\n"
                                              "users:\n"
                                              "- name: quillmar-demo\n"
                                              "  user:\n"
                                              "    token: \"") +
                            token +
                            QByteArrayLiteral("\"\n"
                                              "contexts:\n"
                                              "- name: quillmar-demo\n"
                                              "  context:\n"
                                              "    cluster: quillmar-demo\n"
                                              "    user: quillmar-demo\n"
                                              "    namespace: default\n"
                                              "current-context: quillmar-demo\n"
                                              "preferences: {}\n");
    // A failed write is remembered by QSaveFile and makes commit() return false, so the check
    // below covers both.
    file.write(text);
    if (!file.commit())
        return file.errorString();
    return {};
}

QByteArray newBearerToken() {
    std::array<quint32, 8> words{};
    // fillRange counts 32-bit words, not bytes, hence words.size() here and sizeof(words) below.
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char *>(words.data()), sizeof(words)).toHex();
}
