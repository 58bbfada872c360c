#include "QrCodesModule.h"

// The text of a result as UTF-8 (std::string), the form this version of ZXing moves to.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#include <qrencode.h>

#include <cstdlib>
#include <cstring>
#include <string>

#define KELVORA_MODULE_EXPORT __attribute__((visibility("default")))

extern "C" {

KELVORA_MODULE_EXPORT int kelvora_qr_encode(const char* utf8, unsigned char** modules)
{
    // Version 0: the smallest symbol that holds the text.
    QRcode* code = QRcode_encodeString(utf8, 0, QR_ECLEVEL_L, QR_MODE_8, 1);
    if (!code)
        return 0;
    const int width = code->width;
    const size_t count = size_t(width) * size_t(width);
    auto* out = static_cast<unsigned char*>(std::malloc(count));
    if (!out) {
        QRcode_free(code);
        return 0;
    }
    for (size_t i = 0; i < count; ++i)
        out[i] = code->data[i] & 1;
    QRcode_free(code);
    *modules = out;
    return width;
}

KELVORA_MODULE_EXPORT char* kelvora_qr_read(const unsigned char* grey, int width, int height, int stride)
{
    try {
        const ZXing::Result result
            = ZXing::ReadBarcode(ZXing::ImageView(grey, width, height, ZXing::ImageFormat::Lum, stride),
                ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
        if (!result.isValid())
            return nullptr;
        const std::string text = result.text();
        if (text.empty())
            return nullptr;
        auto* out = static_cast<char*>(std::malloc(text.size() + 1));
        if (out)
            std::memcpy(out, text.c_str(), text.size() + 1);
        return out;
    } catch (...) {
        // Nothing may leave a C entry point; a picture the reader chokes on holds no code we can use.
        return nullptr;
    }
}

KELVORA_MODULE_EXPORT void kelvora_qr_free(void* memory)
{
    std::free(memory);
}
}
