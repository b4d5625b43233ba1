/*
 * Reads and writes text files while keeping their byte form: UTF-8 or code page 1251, byte order
 * mark, line ends. Decoding records that form in a TextEncoding and gives text with plain "\n"
 * ends for a CRLF file; encoding takes the same record to restore it, so the caller keeps it
 * between reading and writing.
 */
#include "app/TextFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include "res/CodePage.h"

namespace vesmar {
namespace {

bool IsValidUtf8(const QByteArray& bytes) {
    // ConvertInitialBom keeps a leading mark as a character; skipped, it would be missing from the
    // comparison below and a marked file would fail.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder.decode(bytes);
    // A sequence cut off at the end is no error to the decoder; it is lost
    // on the way back.
    return !decoder.hasError() && text.toUtf8() == bytes;
}

}  // namespace

QString DecodeText(const QByteArray& bytes, TextEncoding& encoding) {
    encoding = {};
    const int firstNewline = bytes.indexOf('\n');
    // The first line end decides for the whole text: "a\r\nb" has its "\n" at 2 and "\r" at 1, so
    // CrLf is true.
    encoding.CrLf = firstNewline > 0 && bytes[firstNewline - 1] == '\r';
    QString text;
    if (IsValidUtf8(bytes)) {
        encoding.Utf8 = true;
        encoding.Bom = bytes.startsWith("\xEF\xBB\xBF");
        text = QString::fromUtf8(encoding.Bom ? bytes.mid(3) : bytes);
    } else {
        encoding.Utf8 = false;
        text = QString::fromStdString(
            ToUtf8(std::string_view(bytes.constData(), bytes.size()), CodePage::Cp1251));
    }
    if (encoding.CrLf)
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

QByteArray EncodeText(const QString& text, TextEncoding& encoding) {
    QString lines = text;
    if (encoding.CrLf)
        lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const std::string utf8 = lines.toStdString();
    // One character outside 1251 turns the whole text to UTF-8, and `encoding` is updated to say
    // so.
    if (!encoding.Utf8 && FitsCodePage(utf8, CodePage::Cp1251)) {
        return QByteArray::fromStdString(FromUtf8(utf8, CodePage::Cp1251));
    }
    encoding.Utf8 = true;
    QByteArray bytes = encoding.Bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    bytes += QByteArray::fromStdString(utf8);
    return bytes;
}

bool ReadTextFile(const QString& path, QString& text, TextEncoding& encoding, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return false;
    }
    text = DecodeText(bytes, encoding);
    return true;
}

bool WriteTextFile(const QString& path, const QString& text, TextEncoding& encoding,
                   QString& error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    // Write errors surface in commit(), which alone replaces the old file.
    file.write(EncodeText(text, encoding));
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace vesmar
