#pragma once

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <deque>
#include <optional>

// The save-logs dialog as a seam: `ask` announces `requested` to the dialog (LogSaveDialog.qml),
// which answers with accept/reject; tests script the answers instead (scriptSave/scriptCancel),
// and a scripted answer is used without opening anything. The write itself is real.
class LogSaver : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the log session")
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY isOpenChanged)

public:
    using QObject::QObject;

    // What is written: the lines as shown (filtered, ordered) or whole in fetch order, both
    // without control sequences; or raw, the text as fetched, control characters and all.
    enum class Form { Shown, Whole, Raw };
    Q_ENUM(Form)

    struct Choice {
        QString path;
        Form form = Form::Shown;
        bool replace = false; // the user agreed to replace the file at `path`
    };

    // The user's choice, or nothing when the dialog was cancelled or went away.
    QCoro::Task<std::optional<Choice>> ask(QString suggestedPath);

    Q_INVOKABLE void accept(const QString &path, LogSaver::Form form, bool replace);
    Q_INVOKABLE void reject();

    void scriptSave(const QString &path, Form form, bool replace = false);
    void scriptCancel();

    [[nodiscard]] bool isOpen() const { return m_open; }
    [[nodiscard]] int requestCount() const { return m_requests; }
    [[nodiscard]] const QString &lastSuggestedPath() const { return m_lastSuggestion; }

    // Writes `text` as UTF-8 to `path` through a temporary file that replaces the target only
    // once complete: on any failure an existing file keeps its content. The reason on failure.
    [[nodiscard]] static std::optional<QString> writeAtomically(const QString &path,
                                                                const QString &text);
    // Where the dialog proposes to save: the documents folder, else the home folder.
    [[nodiscard]] static QString defaultFolder();
    // Whether something other than a folder is at `path` (saving there replaces it).
    [[nodiscard]] Q_INVOKABLE static bool fileExists(const QString &path);
    // One part of a file name made of `name`, whatever it holds: ASCII letters, digits, ".",
    // "-" and "_" only (a run of anything else becomes one "_", a run of dots one dot), no
    // leading dot, dash or "_", at most kMaxFileNamePart characters; "logs" when nothing is left.
    [[nodiscard]] static QString safeFileNamePart(const QString &name);
    static constexpr qsizetype kMaxFileNamePart = 100;

Q_SIGNALS:
    void requested(const QString &suggestedPath);
    void answered();
    void isOpenChanged();

private:
    void answer(std::optional<Choice> choice);

    std::deque<std::optional<Choice>> m_script;
    std::optional<Choice> m_answer;
    bool m_open = false;
    int m_requests = 0;
    QString m_lastSuggestion;
};
