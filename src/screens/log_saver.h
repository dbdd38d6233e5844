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
    QML_UNCREATABLE("Owned by the home screen state")
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY isOpenChanged)

public:
    using QObject::QObject;

    struct Choice {
        QString path;
        bool whole = false; // the whole source text instead of the filtered, ordered one
    };

    // The user's choice, or nothing when the dialog was cancelled or went away.
    QCoro::Task<std::optional<Choice>> ask(QString suggestedPath);

    Q_INVOKABLE void accept(const QString &path, bool whole);
    Q_INVOKABLE void reject();

    void scriptSave(const QString &path, bool whole);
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
