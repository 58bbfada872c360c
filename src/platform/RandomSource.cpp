#include "platform/RandomSource.h"

#include <sys/random.h>

#include <cerrno>

RandomSource& RandomSource::system()
{
    static SystemRandomSource source;
    return source;
}

std::optional<QByteArray> SystemRandomSource::secureRandomBytes(int n)
{
    if (n < 0)
        return std::nullopt;
    QByteArray bytes(n, Qt::Uninitialized);
    qsizetype filled = 0;
    // One call gives at most 32 MiB (and a signal may cut a large request short): ask again for the rest.
    while (filled < n) {
        const ssize_t got = ::getrandom(bytes.data() + filled, size_t(n - filled), 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        filled += got;
    }
    return bytes;
}
