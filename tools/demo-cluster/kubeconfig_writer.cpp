#include "kubeconfig_writer.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

QString writeKubeconfig(const QString &path, const QString &serverUrl) {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return QStringLiteral("cannot create the directory %1").arg(info.absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QByteArray text = QByteArrayLiteral("apiVersion: v1\n"
                                              "kind: Config\n"
                                              "clusters:\n"
                                              "- name: quillmar-demo\n"
                                              "  cluster:\n"
                                              "    server: \"") +
                            serverUrl.toUtf8() +
                            QByteArrayLiteral("\"\n"
                                              "users:\n"
                                              "- name: quillmar-demo\n"
                                              "  user: {}\n"
                                              "contexts:\n"
                                              "- name: quillmar-demo\n"
                                              "  context:\n"
                                              "    cluster: quillmar-demo\n"
                                              "    user: quillmar-demo\n"
                                              "    namespace: default\n"
                                              "current-context: quillmar-demo\n"
                                              "preferences: {}\n");
    file.write(text);
    if (!file.commit())
        return file.errorString();
    return {};
}
