/*
 * Keeps a failure's message in two encodings and renders the exception in flight as text by
 * rethrowing it.
 */
#include "utils/exception.h"

#include <utility>

// m_utf8 is built from the member, so m_message must stay declared first.
Exception::Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

QString currentExceptionText() {
    try {
        throw;
    } catch (const Exception &e) {
        return e.toString();
    } catch (const std::exception &e) {
        return QStringLiteral("Exception: ") + QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Exception: unknown failure");
    }
}
