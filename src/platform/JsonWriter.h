#pragma once

#include <QByteArray>

class QIODevice;

#include <nlohmann/json.hpp>

#include <string_view>

// The library's own text of a value (nlohmann's dump, byte for byte), made quicker for values whose size lies in
// long strings, such as the preferences with every profile's history: a string is copied in runs between the
// characters that need an escape rather than one character at a time. Numbers, booleans and null are written by
// the library itself, so their forms stay its own; a string that is not valid UTF-8 is handed to it too, and is
// then replaced or refused (type_error) as handler says.
namespace JsonWriter {

using ErrorHandler = nlohmann::ordered_json::error_handler_t;

// As value.dump(indent, indentChar, false, handler): a negative indent is the compact form.
QByteArray dump(const nlohmann::ordered_json& value, int indent = -1, char indentChar = ' ',
    ErrorHandler handler = ErrorHandler::strict);

// The same text built a piece at a time, for a writer whose values are not all in one ordered_json (some are
// still views into the text they were read from). The pieces are the ones dump puts together, so a text built
// member by member in dump's order is dump's text.
class Writer
{
public:
    // sizeHint: the text's expected length, so that a long text is not copied each time its buffer grows.
    Writer(int indent, char indentChar, ErrorHandler handler, std::size_t sizeHint);
    // Writes the text to device in blocks of a mebibyte as it is made (one write for most texts), so that a
    // longer text is never held whole. The blocks are made in buffer, which the writer hands back with its room
    // when it ends: a caller that writes again and again keeps it, and its pages need not be found afresh each
    // time. A string that is not UTF-8 cannot be replaced once part of it is written: use the strict handler,
    // which refuses it.
    Writer(QIODevice& device, QByteArray& buffer, int indent, char indentChar, ErrorHandler handler);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    bool pretty() const { return m_indent >= 0; }
    // A value as dump writes it at depth (the number of objects and arrays around it).
    void value(const nlohmann::ordered_json& value, int depth);
    // A string value or a member's name, quoted and escaped.
    void string(std::string_view text);
    // Punctuation, written as it is.
    void append(std::string_view text);
    void append(char c);
    // A line break and the indent of depth; nothing in the compact form.
    void newLine(int depth);
    // The text; the writer is empty afterwards.
    QByteArray take();
    // Writes what is left to the device; false when any write to it failed.
    bool finish();

    // The length of the value's strings and keys with a little for the rest: a fair first size for its text.
    static std::size_t sizeGuess(const nlohmann::ordered_json& value);

private:
    char* room(qsizetype n);
    void append(const char* text, qsizetype n);
    void flush();
    void object(const nlohmann::ordered_json& value, int depth);
    void array(const nlohmann::ordered_json& value, int depth);

    QByteArray m_out;
    // The buffer's own bytes, taken once: asking the array for them each time checks whether it is shared.
    char* m_buffer = nullptr;
    qsizetype m_capacity = 0;
    qsizetype m_length = 0;
    QIODevice* m_device = nullptr;
    QByteArray* m_lent = nullptr;
    // What was written to the device already, and whether every write of it succeeded.
    qsizetype m_flushed = 0;
    bool m_deviceFailed = false;
    int m_indent;
    char m_indentChar;
    ErrorHandler m_handler;
};

} // namespace JsonWriter
