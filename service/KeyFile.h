#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace enrichd {

// A key file the service refuses to use; the message says why without quoting the file's content.
class KeyFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Reads the signing key from a file that only its owner may read or write (a key readable by other local users
// is as good as published). The file holds the 43-character key, blanks and line ends around it ignored.
// Throws KeyFileError.
QByteArray readKeyFile(const QString& path);

} // namespace enrichd
