/*
 * Builds an exception's prefixed text once, at construction, and turns any caught exception into a
 * message that can be shown.
 */
#include "platform/AppException.h"

namespace {
const QString kPrefix = QStringLiteral("Exception: ");
}

// m_what is filled from text(), which reads m_message, so m_message must stay declared before
// m_what in the class.
AppException::AppException(QString message)
    : m_message(std::move(message))
    , m_what(text().toStdString())
{
}

QString AppException::text() const
{
    return kPrefix + m_message;
}

const char* AppException::what() const noexcept
{
    return m_what.c_str();
}

QString AppException::messageOf(const std::exception& error)
{
    if (auto* app = dynamic_cast<const AppException*>(&error))
        return app->message();
    return QString::fromUtf8(error.what());
}

QString AppException::messageOf(std::exception_ptr error)
{
    if (!error)
        return {};
    try {
        // An exception_ptr can't be inspected directly; rethrowing it gives the typed overload
        // something to work on.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return messageOf(e);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QString AppException::stripPrefix(const QString& text)
{
    return text.startsWith(kPrefix) ? text.mid(kPrefix.size()) : text;
}
