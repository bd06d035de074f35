#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace al3 {

class ProgressSink;

// The byte that opens a run in a compressed download: marker, two hexadecimal
// digits (the count, 00 to FF, either case) and the byte to repeat.
inline constexpr char RunMarker = char(0xFA);

// A download is compressed when the run marker occurs anywhere in it.
bool isCompressedDownload(QByteArrayView content);

// The normalised form of a download: runs expanded and "?" turned into blanks
// (compressed downloads only), a line break in front of every "2TRG", every
// line cut into records by their group lengths, one record per line, each
// ended by CR LF, blank records and lines dropped, NUL bytes turned into
// blanks. Other bytes are kept as they are.
// Progress ranges over the working lines and steps once per line.
// Throws DownloadFormatError (naming filePath) for a group length that is not
// a positive number or a run marker without a count and a byte.
QByteArray normaliseDownload(const QByteArray &content, const QString &filePath, ProgressSink &progress);

// Normalises the download file in place. The new text replaces the file
// atomically (a temporary file beside it, then a rename), so a failure leaves
// the old file; a file that is already normalised is not rewritten at all.
// Returns the normalised text, which is what the file now holds, so the
// caller need not read it again.
// Throws DownloadFormatError for bad records (the file stays unchanged) and
// DownloadFileError when the file cannot be read or written.
QByteArray decompressDownloadFile(const QString &path, ProgressSink &progress);

// The lines of a normalised download as Latin-1 text (one string per byte),
// split at CR LF, CR or LF. Throws DownloadFileError when the file cannot be read.
QStringList readDownloadLines(const QString &path);
// The same lines from text already in memory.
QStringList splitDownloadLines(QByteArrayView content);
// The same into lines, which is resized to the number of lines; strings it
// already holds are overwritten, and keep their memory when nobody else
// shares them, so a list kept from file to file allocates little.
void splitDownloadLines(QByteArrayView content, QStringList &lines);

// The compressed form that expands back to the text with its blanks: every
// blank becomes "?", and runs of five or more equal bytes become runs. CR, LF,
// "2" and "T" are never run-encoded, so no "2TRG" can appear inside a run;
// a literal marker byte is always written as a run.
QByteArray compressRuns(QByteArrayView text);

} // namespace al3
