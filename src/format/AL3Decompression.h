#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include "format/DownloadNormaliser.h"

namespace al3 {

class ProgressSink;

// The byte that opens a run in a compressed download: marker, two hexadecimal
// digits (the count, 00 to FF, either case) and the byte to repeat.
inline constexpr char RunMarker = char(0xFA);

// A download is compressed when the run marker occurs anywhere in it.
bool isCompressedDownload(QByteArrayView content);

// The normalised form of a download held in memory (see DownloadNormaliser):
// runs expanded and "?" turned into blanks (compressed downloads only), a line
// break in front of every "2TRG", every line cut into records by their group
// lengths, one record per line, each ended by CR LF, blank records and lines
// dropped, NUL bytes turned into blanks. Other bytes are kept as they are.
// Progress ranges over the working lines and steps once per line.
// Throws DownloadFormatError (naming filePath) for a group length that is not
// a positive number, a run marker without a count and a byte, or a run that
// expands a line beyond DownloadNormaliser::MaxExpandedLine.
QByteArray normaliseDownload(const QByteArray &content, const QString &filePath, ProgressSink &progress);

// The records of a download file, normalised as they are read, a piece at a
// time; the file is left as it is. Throws as normaliseDownload does, and
// DownloadFileError when the file cannot be read.
void normaliseDownloadFile(const QString &path, const DownloadNormaliser::RecordSink &onRecord);

// A download file after decompressDownloadFile, and how to read its records.
struct NormalisedDownload {
    QString path;
    int records = 0;
    // The expanded text holds the run marker byte, so the file stays as
    // delivered and its records come from expanding it again on every read.
    bool expandOnRead = false;
};

// Normalises the download file in place, reading and writing it a piece at a
// time. The new text replaces the file atomically (a temporary file beside it,
// then a rename), so a failure leaves the old file; a file that is already
// normalised is not rewritten at all.
// Throws DownloadFormatError for bad records (the file stays unchanged) and
// DownloadFileError when the file cannot be read or written.
NormalisedDownload decompressDownloadFile(const QString &path, ProgressSink &progress);
// Calls onRecord with every record of the normalised file, in order, without
// line ends; the view is valid during the call only.
void forEachNormalisedRecord(const NormalisedDownload &download, const DownloadNormaliser::RecordSink &onRecord);
// The records as one text, each ended by CR LF (for small files and tests).
QByteArray readNormalisedDownload(const NormalisedDownload &download);

// Makes target the Latin-1 text of bytes, in the memory target holds when
// nobody shares it and it is large enough.
void assignLatin1(QString &target, QByteArrayView bytes);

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
