/*
 * Resolves three C functions from a shared library at run time and wraps them in Qt types. get()
 * opens one instance for the process; encode() and read() call through its pointers, copy the
 * result and return the module's buffer through m_free.
 */
#include "platform/QrCodes.h"

#include "platform/AppException.h"
#include "platform/ModuleFolders.h"

#include <QLibrary>

#include <memory>
#include <mutex>

namespace {

const QString moduleFile = QStringLiteral("libkelvora_qrcodes.so");

} // namespace

QrCodes::QrCodes(const QStringList& folders)
{
    auto library = loadModule(folders, moduleFile, QStringLiteral("The QR code module"));
    m_encode = reinterpret_cast<Encode>(library->resolve("kelvora_qr_encode"));
    m_read = reinterpret_cast<Read>(library->resolve("kelvora_qr_read"));
    m_free = reinterpret_cast<Free>(library->resolve("kelvora_qr_free"));
    // Checked once here, so encode() and read() call the pointers without a null test.
    if (!m_encode || !m_read || !m_free)
        throw AppException(QStringLiteral("The QR code module at %1 lacks its entry points.").arg(library->fileName()));
    // Never unloaded: the QR libraries keep static state that may outlive any one caller.
    m_library = std::move(library);
}

QrCodes::~QrCodes() = default;

const QrCodes& QrCodes::get()
{
    static std::mutex openMutex;
    static std::unique_ptr<QrCodes> opened;
    // Held while opening, so simultaneous first callers share one instance; if the constructor
    // throws, opened stays empty.
    const std::lock_guard lock(openMutex);
    if (!opened) {
        opened = std::make_unique<QrCodes>(moduleFolders());
    }
    return *opened;
}

std::optional<QrCodes::Symbol> QrCodes::encode(const QString& text) const
{
    const QByteArray utf8 = text.toUtf8();
    unsigned char* modules = nullptr;
    const int width = m_encode(utf8.constData(), &modules);
    if (width <= 0 || !modules)
        return std::nullopt;
    Symbol symbol;
    symbol.width = width;
    // Copies the modules before their buffer is freed: width 21 gives 441 bytes, multiplied as
    // qsizetype rather than int.
    symbol.modules = QByteArray(reinterpret_cast<const char*>(modules), qsizetype(width) * width);
    m_free(modules);
    return symbol;
}

std::optional<QString> QrCodes::read(const uchar* grey, int width, int height, int bytesPerLine) const
{
    char* text = m_read(grey, width, height, bytesPerLine);
    if (!text)
        return std::nullopt;
    // Copies up to the terminating null, so text can be freed next.
    QString result = QString::fromUtf8(text);
    m_free(text);
    return result;
}
