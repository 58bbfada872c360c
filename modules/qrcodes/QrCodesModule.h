#pragma once

// The entry points of the QR-code module (libkelvora_qrcodes.so), which the program opens with dlopen the first time
// it makes or reads a QR code (platform/QrCodes). The module holds the two QR libraries, so that a start, which
// shows no code, never loads them. Plain C functions: the program resolves them by name.
extern "C" {

// Encodes UTF-8 text at error correction level L in the smallest symbol that holds it. Returns the number of
// modules per side and stores width * width bytes (1 for a dark module, 0 for a light one) in *modules, to be
// released with kelvora_qr_free; returns 0 and stores nothing when the text does not fit in any symbol.
int kelvora_qr_encode(const char* utf8, unsigned char** modules);

// Reads the first QR code in a picture of 8-bit grey pixels (rows of width pixels, stride bytes apart). Returns its
// text as zero-terminated UTF-8, to be released with kelvora_qr_free, or null when the picture holds none.
char* kelvora_qr_read(const unsigned char* grey, int width, int height, int stride);

void kelvora_qr_free(void* memory);
}
