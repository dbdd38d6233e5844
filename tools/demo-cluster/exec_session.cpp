/*
 * Runs one command for one exec connection and relays its bytes. streamOpened() records the
 * client's streams, and each accepted one queues startIfReady(), which calls run() once the wanted
 * streams and, with a terminal, a size or its timeout are there. From then on streamData() feeds
 * the process, onOutput() sends back what it prints, and its exit or a failed start goes through
 * endWith(), which sends the Status and closes. m_started and m_ended make starting and ending
 * happen once. A stream id of 0 means that stream is not open, and input that comes before the
 * process exists is held until run() writes it.
 */
#include "exec_session.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <utility>

namespace {

// Arguments are joined with single spaces and no quotes are added: sh, -c, "ls /" gives sh -c ls
// /.
QByteArray quotedCommand(const QStringList &command) {
    return command.join(QLatin1Char(' ')).toUtf8();
}

// The v4 error stream's Status objects, as the kubelet writes them.
QByteArray successStatus() {
    return R"({"metadata":{},"status":"Success"})";
}

// The code appears twice: in the message text and, as a string, in the ExitCode cause. Code 3
// gives the cause {"reason":"ExitCode","message":"3"}, from which a client can read it without
// parsing the message.
QByteArray exitStatus(const QStringList &command, int code) {
    QJsonObject cause{{QStringLiteral("reason"), QStringLiteral("ExitCode")},
                      {QStringLiteral("message"), QString::number(code)}};
    QJsonObject details{{QStringLiteral("causes"), QJsonArray{cause}}};
    QJsonObject status{
        {QStringLiteral("metadata"), QJsonObject()},
        {QStringLiteral("status"), QStringLiteral("Failure")},
        {QStringLiteral("message"),
         QStringLiteral("command terminated with non-zero exit code: error executing command "
                        "[%1], exit code %2")
             .arg(QString::fromUtf8(quotedCommand(command)))
             .arg(code)},
        {QStringLiteral("reason"), QStringLiteral("NonZeroExitCode")},
        {QStringLiteral("details"), details}};
    return QJsonDocument(status).toJson(QJsonDocument::Compact);
}

// What the API server relays when the runtime cannot start the command at all.
QByteArray internalErrorStatus(const QString &why) {
    const QString message = QStringLiteral("Internal error occurred: ") + why;
    QJsonObject cause{{QStringLiteral("message"), why}};
    QJsonObject status{
        {QStringLiteral("metadata"), QJsonObject()},
        {QStringLiteral("status"), QStringLiteral("Failure")},
        {QStringLiteral("message"), message},
        {QStringLiteral("reason"), QStringLiteral("InternalError")},
        {QStringLiteral("details"), QJsonObject{{QStringLiteral("causes"), QJsonArray{cause}}}},
        {QStringLiteral("code"), 500}};
    return QJsonDocument(status).toJson(QJsonDocument::Compact);
}

} // namespace

ExecSession::ExecSession(Options options, QObject *parent)
    : SpdySession(parent), m_options(std::move(options)) {
    m_streamWait.setSingleShot(true);
    connect(&m_streamWait, &QTimer::timeout, this, [this] {
        if (!m_started)
            close(); // the client never opened what it asked for
    });
    // Counts from construction, so a client that opens only some of its streams is closed too;
    // startIfReady() stops it.
    m_streamWait.start(streamWaitMs);
    m_sizeWait.setSingleShot(true);
    connect(&m_sizeWait, &QTimer::timeout, this, [this] {
        m_sizeWaitOver = true;
        startIfReady();
    });
}

bool ExecSession::streamOpened(quint32 id, const spdy::Frame &synStream) {
    const QByteArray type = synStream.header("streamtype");
    quint32 *slot = nullptr;
    if (type == "error")
        slot = &m_error;
    else if (type == "stdin" && m_options.stdinWanted)
        slot = &m_stdin;
    else if (type == "stdout" && m_options.stdoutWanted)
        slot = &m_stdout;
    else if (type == "stderr" && m_options.stderrWanted && !m_options.tty)
        slot = &m_stderr;
    else if (type == "resize" && m_options.tty)
        slot = &m_resize;
    // Refused are an unknown type, a stream the options did not ask for, a second stream of the
    // same type, and any stream once the command has started.
    if (!slot || *slot != 0 || m_started)
        return false;
    *slot = id;
    // Started from the event loop: the SYN_REPLY for this stream goes out first.
    QMetaObject::invokeMethod(this, &ExecSession::startIfReady, Qt::QueuedConnection);
    return true;
}

void ExecSession::startIfReady() {
    if (m_started || m_ended || isClosed())
        return;
    // stderr is not waited for with a terminal, since streamOpened() refuses it there. With tty,
    // stdin and stdout wanted, the command needs error, stdin, stdout and resize.
    const bool ready =
        m_error && (!m_options.stdinWanted || m_stdin) && (!m_options.stdoutWanted || m_stdout) &&
        (!m_options.stderrWanted || m_options.tty || m_stderr) && (!m_options.tty || m_resize);
    if (!ready)
        return;
    // No size yet: applyResize() or the timer calls this method again. The timer is started only
    // when idle, so repeated calls do not push the deadline back.
    if (m_options.tty && m_columns == 0 && !m_sizeWaitOver) {
        if (!m_sizeWait.isActive())
            m_sizeWait.start(sizeWaitMs);
        return;
    }
    m_sizeWait.stop();
    // Set before run(), so calls still queued return at the top and cannot start a second process.
    m_started = true;
    m_streamWait.stop();
    run();
}

void ExecSession::run() {
    const QString program = m_options.command.value(0);
    if (!m_options.hasShell) {
        // The image has no such file: the runtime fails the exec before anything runs.
        endWith(internalErrorStatus(
            QStringLiteral("error executing command in container: failed to exec in container: "
                           "failed to start exec: OCI runtime exec failed: exec failed: unable "
                           "to start container process: exec: \"%1\": executable file not found "
                           "in $PATH: unknown")
                .arg(program)));
        return;
    }
    m_process = new PodProcess(this);
    connect(m_process, &PodProcess::output, this, &ExecSession::onOutput);
    connect(m_process, &PodProcess::exited, this, &ExecSession::onExited);
    connect(m_process, &PodProcess::inputDrained, this, [this] {
        if (!isClosed())
            Q_EMIT inputWanted();
    });
    PodProcess::Options run;
    run.command = m_options.command;
    run.workingDirectory = m_options.workingDirectory;
    run.environment = m_options.environment;
    run.tty = m_options.tty;
    // Without a size from the client, the defaults of PodProcess::Options stay.
    if (m_columns > 0) {
        run.columns = m_columns;
        run.rows = m_rows;
    }
    if (!m_process->start(run)) {
        const QString why =
            m_process->execErrno() == ENOENT
                ? QStringLiteral("exec: \"%1\": executable file not found in $PATH").arg(program)
                : QStringLiteral("exec: \"%1\": %2").arg(program, m_process->errorString());
        endWith(internalErrorStatus(
            QStringLiteral("error executing command in container: failed to exec in container: "
                           "failed to start exec: OCI runtime exec failed: exec failed: unable "
                           "to start container process: %1: unknown")
                .arg(why)));
        return;
    }
    // Held input is written before the input is closed, so the command reads it all and then the
    // end. The exchange empties the buffer, so heldInput() does not count those bytes twice.
    if (!m_earlyInput.isEmpty())
        m_process->write(std::exchange(m_earlyInput, QByteArray()));
    // When stdin was not asked for, the command sees the end of input instead of waiting for bytes
    // that cannot come.
    if (!m_options.stdinWanted || m_earlyInputEnded)
        m_process->closeInput();
}

void ExecSession::onOutput(int channel, const QByteArray &bytes) {
    // With a terminal m_stderr stays 0, so all output goes to stdout. If the chosen stream is 0
    // too, the bytes are dropped.
    const quint32 stream = channel == 2 && m_stderr ? m_stderr : m_stdout;
    if (stream)
        sendData(stream, bytes);
    // Holds the command back while the client reads slowly; outputUnblocked() lets it go on.
    if (outputBlocked() && m_process)
        m_process->setOutputPaused(true);
}

void ExecSession::outputUnblocked() {
    if (m_process)
        m_process->setOutputPaused(false);
}

void ExecSession::onExited(int code) {
    endWith(code == 0 ? successStatus() : exitStatus(m_options.command, code));
}

// The v4 ending: output streams end, the error stream carries the Status and ends, and the
// connection closes.
void ExecSession::endWith(const QByteArray &status) {
    // Only the first ending counts, so the client gets one Status.
    if (m_ended || isClosed())
        return;
    m_ended = true;
    for (quint32 stream : {m_stdout, m_stderr}) {
        if (stream)
            sendData(stream, {}, true);
    }
    // m_error is set here, because startIfReady() does not call run() without it.
    sendData(m_error, status, true);
    close();
}

void ExecSession::streamData(quint32 id, const QByteArray &data) {
    // Input goes to the process, or is held before the start; once started with no process, it is
    // dropped.
    if (id == m_stdin) {
        if (m_process)
            m_process->write(data);
        else if (!m_started)
            m_earlyInput.append(data);
    } else if (id == m_resize) {
        m_resizeBuffer.append(data);
        // A message ends at a newline and may arrive split or joined with others. After
        // {"Width":120,"Height":40}, a newline and {"Wid, the size 120x40 is applied and {"Wid
        // waits for the rest.
        for (qsizetype end; (end = m_resizeBuffer.indexOf('\n')) >= 0;) {
            applyResize(m_resizeBuffer.left(end));
            m_resizeBuffer.remove(0, end + 1);
        }
        // Checked after the complete lines are gone, so it limits only an unfinished message.
        if (m_resizeBuffer.size() > maxResizeLine)
            m_resizeBuffer.clear();
    }
}

void ExecSession::applyResize(const QByteArray &line) {
    // {"Width":W,"Height":H}
    const QJsonObject size = QJsonDocument::fromJson(line).object();
    const int width = size.value(QStringLiteral("Width")).toInt();
    const int height = size.value(QStringLiteral("Height")).toInt();
    // Malformed JSON or a missing field reads as 0, so the last good size stays.
    if (width <= 0 || height <= 0)
        return;
    m_columns = width;
    m_rows = height;
    // Before the start the size is only stored, and run() applies it; the queued call is there
    // because the size may be the last thing awaited.
    if (m_process)
        m_process->resize(width, height);
    else if (!m_started)
        QMetaObject::invokeMethod(this, &ExecSession::startIfReady, Qt::QueuedConnection);
}

void ExecSession::streamClosed(quint32 id, bool reset) {
    Q_UNUSED(reset)
    if (id != m_stdin)
        return;
    // A reset of stdin counts as a normal end of input. Before the process exists the end is
    // remembered, and run() closes the input after the held bytes.
    if (m_process)
        m_process->closeInput();
    else
        m_earlyInputEnded = true;
}

qsizetype ExecSession::heldInput() const {
    return m_earlyInput.size() + (m_process ? m_process->pendingInput() : 0);
}

void ExecSession::connectionEnded() {
    m_streamWait.stop();
    if (!m_process)
        return;
    // This may run inside one of the process's own signals: killed now, deleted later.
    m_process->disconnect(this);
    // The signals are disconnected first, so an exit caused by stop() does not reach onExited().
    m_process->stop();
    m_process->deleteLater();
    m_process = nullptr;
}
