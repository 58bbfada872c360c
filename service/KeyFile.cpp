#include "KeyFile.h"

#include "SignatureCheck.h"

#include <QFile>

#include <sys/stat.h>

namespace enrichd {

QByteArray readKeyFile(const QString& path)
{
    struct stat info
    {
    };
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &info) != 0)
        throw KeyFileError("the key file cannot be read");
    if (!S_ISREG(info.st_mode))
        throw KeyFileError("the key file is not a regular file");
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw KeyFileError("the key file may be read or changed by other users; allow its owner only (chmod 600)");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw KeyFileError("the key file cannot be read");
    const QByteArray key = file.read(4096).trimmed();
    if (!SignatureCheck::isValidKey(key))
        throw KeyFileError("the key file does not hold a key of 43 URL-safe base64 characters");
    return key;
}

} // namespace enrichd
