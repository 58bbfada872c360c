#pragma once

#include <QString>

#include <exception>
#include <string>

// The one failure type of the app's services. It carries the user-facing message; callers that must tell
// failures apart match parts of it, and screens show it.
class AppException : public std::exception
{
public:
    explicit AppException(QString message);

    const QString& message() const { return m_message; }
    // "Exception: " + message, the text form that several screens show or strip.
    QString text() const;
    const char* what() const noexcept override;

    // The message of any caught exception, for logs and snackbars.
    static QString messageOf(const std::exception& error);
    static QString messageOf(std::exception_ptr error);
    // Removes one leading "Exception: " from a text, as screens do before showing it.
    static QString stripPrefix(const QString& text);

private:
    QString m_message;
    std::string m_what;
};
