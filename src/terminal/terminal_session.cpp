/*
 * Ties one program to one screen: the process's output is fed to the screen, and what the screen
 * emits is written back to the process. A session runs once, and whether the start fails or the
 * program ends, the result fields are set before changed() and then finished() go out.
 */
#include "terminal/terminal_session.h"

#include "terminal/pty_process.h"
#include "terminal/terminal_screen.h"

#include <cstring>

namespace {
// The screen's size until a view gives it its own.
constexpr int initialCols = 80;
constexpr int initialRows = 24;
} // namespace

TerminalSession::TerminalSession(QObject *parent) : TerminalSession(QStringList{}, parent) {}

TerminalSession::TerminalSession(const QStringList &argv, QObject *parent)
    : QObject(parent), m_argv(argv), m_screen(new TerminalScreen(initialCols, initialRows, this)),
      m_process(new PtyProcess(this)) {
    connect(m_process, &PtyProcess::output, m_screen, &TerminalScreen::feed);
    connect(m_screen, &TerminalScreen::output, m_process, &PtyProcess::write);
    connect(m_process, &PtyProcess::output, this, &TerminalSession::keepTail);
    connect(m_process, &PtyProcess::finished, this, &TerminalSession::onFinished);
}

TerminalSession::~TerminalSession() {
    // The process (a child object) ends and reaps its program; the screen goes without a word.
    disconnect(m_process, nullptr, this, nullptr);
}

void TerminalSession::setArgv(const QStringList &argv) {
    if (m_started || m_argv == argv)
        return;
    m_argv = argv;
    Q_EMIT changed();
}

bool TerminalSession::start() {
    if (m_started)
        return false;
    // Set before the process starts and not cleared on failure, so a failed session cannot be
    // started again.
    m_started = true;
    if (!m_process->start(m_argv, m_screen->cols(), m_screen->rows())) {
        m_ended = true;
        m_exitCode = -1;
        m_exitText = tr("Could not start the terminal: %1").arg(m_process->errorString());
        Q_EMIT changed();
        Q_EMIT finished(m_exitCode, false);
        return false;
    }
    Q_EMIT changed();
    return true;
}

void TerminalSession::terminate() {
    m_process->terminate();
}

void TerminalSession::resize(int cols, int rows) {
    m_screen->resize(cols, rows);
    // The size is read back from the screen, so the program is told the one the screen really has.
    m_process->resize(m_screen->cols(), m_screen->rows());
}

void TerminalSession::keepTail(const QByteArray &bytes) {
    if (!m_exitReader)
        return;
    // Counts past the limit while the tail stays capped; onFinished() compares the two to tell
    // whether the tail is complete.
    m_outputBytes += bytes.size();
    if (bytes.size() >= outputTailLimit) {
        m_outputTail = bytes.right(outputTailLimit);
        return;
    }
    // With 8000 bytes held and 500 arriving, over is 308: that many leave the front and 8192
    // remain.
    const qsizetype over = m_outputTail.size() + bytes.size() - outputTailLimit;
    if (over > 0)
        m_outputTail.remove(0, over);
    m_outputTail.append(bytes);
}

void TerminalSession::onFinished(int code, bool crashed) {
    m_ended = true;
    m_exitCode = code;
    m_crashed = crashed;
    // Tested as an optional, so even an empty text from the reader replaces the usual one.
    std::optional<QString> explained;
    if (!crashed && m_exitReader)
        explained = m_exitReader(m_outputTail, m_outputBytes <= outputTailLimit, code);
    m_exitText = crashed ? tr("Process ended by signal %1 (%2)")
                               .arg(code)
                               .arg(QString::fromLocal8Bit(::strsignal(code)))
                 : explained ? *explained
                             : tr("Process exited with code %1").arg(code);
    Q_EMIT changed();
    Q_EMIT finished(code, crashed);
}
