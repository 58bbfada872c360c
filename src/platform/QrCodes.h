#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QLibrary;

// Making and reading QR codes through the module of our own that holds the QR libraries (libkelvora_qrcodes.so,
// beside the program), opened on first use: the start shows no code, and would otherwise load and relocate both
// libraries before its first frame. Safe to call from any thread once opened; the module stays open for the
// process.
class QrCodes
{
public:
    // A symbol: width modules per side, row by row, one byte each (1 dark, 0 light).
    struct Symbol
    {
        int width = 0;
        QByteArray modules;

        bool isDark(int x, int y) const { return modules.at(qsizetype(y) * width + x) != 0; }
    };

    // Opens the module from the first of these folders that holds it. Throws AppException that names the module
    // and why it could not be opened (not found, or lacking an entry point).
    explicit QrCodes(const QStringList& folders);
    ~QrCodes();
    QrCodes(const QrCodes&) = delete;
    QrCodes& operator=(const QrCodes&) = delete;

    // The process's module, opened on the first call from the program's folder or the build's; later calls return
    // the same one. Throws as the constructor does; the next call tries again.
    static const QrCodes& get();

    // Error correction level L, the smallest symbol that holds the text; nothing when it fits in none.
    std::optional<Symbol> encode(const QString& text) const;
    // The text of the first QR code in a picture of 8-bit grey pixels; nothing when it holds none.
    std::optional<QString> read(const uchar* grey, int width, int height, int bytesPerLine) const;

private:
    using Encode = int (*)(const char*, unsigned char**);
    using Read = char* (*)(const unsigned char*, int, int, int);
    using Free = void (*)(void*);

    // Deleting it leaves the module loaded (only an unload would close it).
    std::unique_ptr<QLibrary> m_library;
    Encode m_encode = nullptr;
    Read m_read = nullptr;
    Free m_free = nullptr;
};
