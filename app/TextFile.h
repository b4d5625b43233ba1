// Reading and writing the text viewer's files. A file is read as UTF-8 when
// its bytes are valid UTF-8, otherwise as Windows-1251 (the protocol and
// messages files); saving writes the text back in the encoding, byte-order
// mark and line ends it was read with, so an unchanged file is written back
// byte for byte.
#pragma once

#include <QString>

namespace vesmar {

struct TextEncoding {
    bool Utf8 = true;   // false: Windows-1251
    bool Bom = false;   // UTF-8 with a byte-order mark
    bool CrLf = false;  // lines end with CR LF
};

// The text of the bytes (line ends become "\n") and how they were encoded.
QString DecodeText(const QByteArray& bytes, TextEncoding& encoding);

// The bytes of `text` in `encoding`. A text that Windows-1251 cannot hold
// whole is written as UTF-8 instead, and `encoding` says so, so that no
// character is lost.
QByteArray EncodeText(const QString& text, TextEncoding& encoding);

// False, with `error` set to the reason, when the file cannot be read or written.
bool ReadTextFile(const QString& path, QString& text, TextEncoding& encoding, QString& error);
bool WriteTextFile(const QString& path, const QString& text, TextEncoding& encoding,
                   QString& error);

}  // namespace vesmar
