#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// The program's own text files (lu.dat, mingzi.txt, scripts) are code page 936.
// This is the only place that converts between them and QString.
namespace codepage {

// Decodes code page 936 bytes. Bytes that are no valid GBK become U+FFFD.
QString decode(const QByteArray &bytes);

// Decodes code page 936 bytes, or nothing when some are no GBK (a byte sequence the code
// page does not define, or a two-byte character cut at the end).
std::optional<QString> decodeExact(const QByteArray &bytes);

// Encodes into code page 936, or nothing when a character has no code there:
// such text is never stored as something else.
std::optional<QByteArray> encode(QStringView text);

// The text of the first line of a text file's bytes, without its line end
// (CR LF, LF or CR).
QByteArray firstLine(const QByteArray &bytes);

// The lines of a decoded text; CR LF, LF and CR all end a line, and the line end after the
// last line gives no extra line.
QStringList lines(const QString &text);

} // namespace codepage
