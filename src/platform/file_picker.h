#pragma once

#include <QCoroQmlTask>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <deque>
#include <optional>
#include <variant>

// The file-open dialog for one file, with a title and an optional list of allowed extensions,
// and its save form: a file to write, that need not exist yet, starting from a proposed path.
// The dialog itself is QML (FilePickerDialog.qml creates FileOpenDialog.qml on each request): it
// listens to `requested` and answers with accept/reject/fail. Tests script the answers instead
// (scriptPick/scriptCancel/scriptFailure); a scripted answer is used without opening anything.
// The path helpers below serve the dialog, which has no file system access of its own.
class FilePicker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY isOpenChanged)

public:
    using QObject::QObject;
    ~FilePicker() override;

    // The chosen file's full local path, or nothing when the user cancelled. Throws Exception
    // when the dialog cannot be shown or fails.
    QCoro::Task<std::optional<QString>> pick(QString title, QStringList extensions);

    // The save form: a path to write to, in a folder that exists (whether the file exists is
    // the caller's question). The dialog starts in the folder of `proposedPath`, with it typed.
    QCoro::Task<std::optional<QString>> pickSave(QString title, QString proposedPath);

    // QML forms: resolve to the path text, or null on cancel or failure (use `.then(fn)`).
    Q_INVOKABLE QCoro::QmlTask pickFile(const QString &title, const QStringList &extensions);
    Q_INVOKABLE QCoro::QmlTask pickSaveFile(const QString &title, const QString &proposedPath);

    // The dialog's answers.
    Q_INVOKABLE void accept(const QUrl &file);
    Q_INVOKABLE void acceptPath(const QString &path);
    Q_INVOKABLE void reject();
    Q_INVOKABLE void fail(const QString &message);

    // Scripted answers for tests, used in order, one per pick.
    Q_INVOKABLE void scriptPick(const QString &path);
    Q_INVOKABLE void scriptCancel();
    Q_INVOKABLE void scriptFailure(const QString &message);

    struct Request {
        QString title;
        QStringList extensions;
        bool saving = false;
        QString proposedPath; // the save form's
    };
    [[nodiscard]] const QList<Request> &requests() const { return m_requests; }
    [[nodiscard]] Q_INVOKABLE int requestCount() const { return int(m_requests.size()); }
    [[nodiscard]] bool isOpen() const { return m_open; }

    // The dialog's filter choices: "Files (*.yaml *.yml)" first when there are extensions, then
    // always "All files (*)" (a kubeconfig is usually named `config`, without an extension).
    [[nodiscard]] static QStringList nameFilters(const QStringList &extensions);
    // The globs of one filter choice: "Files (*.yaml *.yml)" gives {"*.yaml", "*.yml"}.
    [[nodiscard]] Q_INVOKABLE static QStringList filterGlobs(const QString &nameFilter);
    // Where the dialog starts: ~/.kube when it is a folder, else the home folder.
    [[nodiscard]] Q_INVOKABLE static QUrl startFolder();
    [[nodiscard]] Q_INVOKABLE static QString localPath(const QUrl &url) {
        return url.toLocalFile();
    }
    // The folder above `folder`; empty at the root.
    [[nodiscard]] Q_INVOKABLE static QUrl parentFolder(const QUrl &folder);
    // A path typed into the dialog: "~" is the home folder, a relative path is taken from
    // `folder`. Gives {kind: "folder" | "file" | "missing", path: the clean absolute path,
    // url: its file URL, parentIsFolder: whether the folder it would be in exists}.
    [[nodiscard]] Q_INVOKABLE static QVariantMap resolvePath(const QString &typed,
                                                             const QUrl &folder);
    // The folder of `path` when it exists, else startFolder().
    [[nodiscard]] Q_INVOKABLE static QUrl folderOf(const QString &path);

Q_SIGNALS:
    // `saving`: the save form, starting at `proposedPath`.
    void requested(const QString &title, const QStringList &nameFilters, bool saving,
                   const QString &proposedPath);
    void answered();
    void isOpenChanged();

private:
    struct Cancelled {};
    struct Failed {
        QString message;
    };
    using Answer = std::variant<QString, Cancelled, Failed>;

    void answer(Answer answer);
    QCoro::Task<std::optional<QString>> ask(Request request);

    std::deque<Answer> m_script;
    std::optional<Answer> m_answer;
    QList<Request> m_requests;
    bool m_open = false;
};
