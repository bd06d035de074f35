#include "format/AL3Decompression.h"

#include "base/ProgressSink.h"
#include "format/AL3Record.h"
#include "format/DownloadFormatError.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <optional>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace al3 {

namespace {

const QByteArrayView TransactionHeader("2TRG");

// The most a working line (one transaction, or what precedes the first) may
// expand to: thousands of records of the longest kind (999 characters). Runs
// that would expand a line further make a run-length bomb, not a download.
constexpr qsizetype MaxExpandedLine = 16 * 1024 * 1024;

// The part of the text at pos and length that lies inside it, possibly empty.
QByteArrayView mid(QByteArrayView text, qsizetype pos, qsizetype length)
{
    pos = qBound<qsizetype>(0, pos, text.size());
    return text.sliced(pos, qBound<qsizetype>(0, length, text.size() - pos));
}

bool isBlankByte(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

// Some byte is above 32; records start with their code, so this looks from the front.
bool hasContent(QByteArrayView text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return !isBlankByte(c); });
}

// Index just past the last byte above 32, or 0 when the text is blank.
qsizetype endOfContent(QByteArrayView text)
{
    qsizetype end = text.size();
    while (end > 0 && isBlankByte(text.at(end - 1)))
        --end;
    return end;
}

// The first "2TRG" in the text at or after from, or -1. The general search
// costs more than the rest of the normalising on long files, so candidates
// ("2" followed by "T") are found sixteen bytes at a time.
qsizetype findTransactionHeader(QByteArrayView text, qsizetype from)
{
    const char *const data = text.data();
    const qsizetype size = text.size();
    const auto isHeader = [&](qsizetype at) {
        return at + 4 <= size && std::memcmp(data + at, TransactionHeader.data(), 4) == 0;
    };
    qsizetype i = qMax<qsizetype>(from, 0);
#ifdef __SSE2__
    const __m128i two = _mm_set1_epi8('2');
    const __m128i tee = _mm_set1_epi8('T');
    for (; i + 17 <= size; i += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i + 1));
        unsigned candidates =
            unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, two), _mm_cmpeq_epi8(next, tee))));
        for (; candidates != 0; candidates &= candidates - 1) {
            const qsizetype at = i + __builtin_ctz(candidates);
            if (isHeader(at))
                return at;
        }
    }
#endif
    for (; i + 4 <= size; ++i) {
        if (data[i] == '2' && isHeader(i))
            return i;
    }
    return -1;
}

// The Latin-1 text as UTF-16, sixteen bytes at a time.
void widenLatin1(QByteArrayView in, char16_t *out)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(in.data());
    const qsizetype size = in.size();
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= size; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_unpacklo_epi8(chunk, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i + 8), _mm_unpackhi_epi8(chunk, zero));
    }
#endif
    for (; i < size; ++i)
        out[i] = bytes[i];
}

// Calls addLine for every line of the text, split at CR LF, CR or LF; the
// piece after the last break counts as a line too.
template <typename AddLine> void forEachLine(QByteArrayView content, AddLine addLine)
{
    const char *const begin = content.data();
    const char *const end = begin + content.size();
    // The next CR and LF at or after the current position (end when none).
    const auto next = [end](const char *from, char c) {
        const void *found = from < end ? std::memchr(from, c, std::size_t(end - from)) : nullptr;
        return found ? static_cast<const char *>(found) : end;
    };
    const char *start = begin;
    const char *cr = next(start, '\r');
    const char *lf = next(start, '\n');
    while (cr != end || lf != end) {
        const char *lineEnd = std::min(cr, lf);
        addLine(QByteArrayView(start, lineEnd - start));
        // CR LF is one break; a CR that ends the text is one on its own.
        start = lineEnd + (lineEnd == cr && lf != end && lf == cr + 1 ? 2 : 1);
        if (cr < start)
            cr = next(start, '\r');
        if (lf < start)
            lf = next(start, '\n');
    }
    addLine(QByteArrayView(start, end - start));
}

// Lines at CR LF, CR or LF, each cut again in front of every "2TRG"; empty
// pieces are left out since they yield no records anyway.
QList<QByteArrayView> workingLines(QByteArrayView content)
{
    QList<QByteArrayView> lines;
    lines.reserve(content.size() / 64 + 16); // records are rarely shorter
    forEachLine(content, [&lines](QByteArrayView line) {
        qsizetype start = 0;
        qsizetype next = findTransactionHeader(line, 1);
        while (next != -1) {
            lines.append(line.sliced(start, next - start));
            start = next;
            next = findTransactionHeader(line, next + 1);
        }
        if (start < line.size())
            lines.append(line.sliced(start));
    });
    return lines;
}

// The group length at characters 5-7 of the rest of a line, as the legacy
// conversion read it: leading blanks and a sign allowed, then digits only.
std::optional<int> parseGroupLength(QByteArrayView text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == '+' || text.at(i) == '-'))
        negative = text.at(i++) == '-';
    if (i == text.size())
        return std::nullopt;
    int value = 0;
    for (; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

QString groupCodeOf(QByteArrayView rest)
{
    return AL3Record::readField(QString::fromLatin1(mid(rest, 0, 4)), 1, 4);
}

class Normaliser {
public:
    Normaliser(const QString &filePath, bool compressed) : filePath_(filePath), compressed_(compressed) {}

    void addLine(QByteArrayView line)
    {
        if (!compressed_) {
            cut(line);
            return;
        }
        QByteArray expanded = expand(line);
        expanded.replace('?', ' ');
        cut(expanded);
    }

    QByteArray &output() { return output_; }

private:
    QByteArray expand(QByteArrayView line) const
    {
        QByteArray expanded;
        expanded.reserve(line.size() * 2);
        qsizetype start = 0;
        for (qsizetype marker = line.indexOf(RunMarker); marker != -1; marker = line.indexOf(RunMarker, start)) {
            expanded.append(line.sliced(start, marker - start));
            const QByteArrayView count = mid(line, marker + 1, 2);
            const int high = count.size() == 2 ? hexDigit(count.at(0)) : -1;
            const int low = count.size() == 2 ? hexDigit(count.at(1)) : -1;
            if (high < 0 || low < 0)
                failInRun(expanded, count, QStringLiteral("after a run marker is not a hexadecimal run count"));
            if (marker + 3 >= line.size())
                failInRun(expanded, count, QStringLiteral("is a run count without a character to repeat"));
            if (expanded.size() + high * 16 + low > MaxExpandedLine)
                failInRun(expanded, count,
                          QStringLiteral("is a run that expands the line beyond %1 characters").arg(MaxExpandedLine));
            expanded.append(high * 16 + low, line.at(marker + 3));
            start = marker + 4;
        }
        expanded.append(line.sliced(start));
        return expanded;
    }

    void cut(QByteArrayView line)
    {
        const qsizetype end = endOfContent(line);
        qsizetype pos = 0;
        while (pos < end) {
            const QByteArrayView rest = line.sliced(pos);
            const QByteArrayView lengthText = mid(rest, 4, 3); // characters 5-7
            const std::optional<int> length = parseGroupLength(lengthText);
            if (!length)
                fail(rest, lengthText, QStringLiteral("is not a valid group length"));
            if (*length <= 0)
                fail(rest, lengthText, QStringLiteral("is not a positive group length"));
            // A record holds at least its code and its length: a shorter one
            // would be written out as a record nobody could read again.
            if (*length < 7)
                fail(rest, lengthText, QStringLiteral("is shorter than the group code and length (7 characters)"));
            const QByteArrayView record = mid(rest, 0, *length);
            if (hasContent(record)) {
                output_.append(record);
                output_.append("\r\n", 2);
                ++records_;
            }
            pos += record.size();
        }
    }

    [[noreturn]] void fail(QByteArrayView rest, QByteArrayView text, const QString &problem) const
    {
        throw DownloadFormatError(filePath_, records_ + 1, groupCodeOf(rest), QString::fromLatin1(text), problem);
    }

    // A bad run: finds the record the marker falls in from the text expanded
    // so far, so the error names the same record number as a length error would.
    [[noreturn]] void failInRun(QByteArrayView expandedSoFar, QByteArrayView count, const QString &problem) const
    {
        int recordsBefore = 0;
        qsizetype pos = 0;
        const qsizetype end = endOfContent(expandedSoFar);
        while (pos < end) {
            const QByteArrayView rest = expandedSoFar.sliced(pos);
            const std::optional<int> length = parseGroupLength(mid(rest, 4, 3));
            if (!length || *length < 7 || *length > rest.size())
                break;
            if (endOfContent(rest.first(*length)) > 0)
                ++recordsBefore;
            pos += *length;
        }
        throw DownloadFormatError(filePath_, records_ + recordsBefore + 1, groupCodeOf(expandedSoFar.sliced(pos)),
                                  QString::fromLatin1(count), problem);
    }

    QString filePath_;
    bool compressed_;
    QByteArray output_;
    int records_ = 0;
};

QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DownloadFileError(path, QStringLiteral("cannot be read: ") + file.errorString());
    return file.readAll();
}

} // namespace

bool isCompressedDownload(QByteArrayView content)
{
    return content.contains(RunMarker);
}

QByteArray normaliseDownload(const QByteArray &content, const QString &filePath, ProgressSink &progress)
{
    const QList<QByteArrayView> lines = workingLines(content);
    Normaliser normaliser(filePath, isCompressedDownload(content));
    normaliser.output().reserve(content.size() + content.size() / 8 + 64);
    progress.setRange(0, qMax<qsizetype>(0, lines.size() - 1));
    for (const QByteArrayView line : lines) {
        normaliser.addLine(line);
        progress.step();
    }
    // A NUL byte is no text to any database (one engine refuses it, the other
    // cuts values at it): it becomes a blank, as "?" does in compressed files.
    QByteArray &output = normaliser.output();
    if (output.contains('\0'))
        output.replace('\0', ' ');
    return std::move(output);
}

QByteArray decompressDownloadFile(const QString &path, ProgressSink &progress)
{
    const QByteArray content = readWholeFile(path);
    const QByteArray normalised = normaliseDownload(content, path, progress);
    if (normalised == content)
        return content;
    // A run of the marker byte itself expands to marker bytes; written back,
    // the next read would take them for runs. Such a file stays as delivered
    // and is expanded again on every read, to the same text.
    if (normalised.contains(RunMarker))
        return normalised;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw DownloadFileError(path, QStringLiteral("cannot be rewritten: ") + file.errorString());
    if (file.write(normalised) != normalised.size() || !file.commit())
        throw DownloadFileError(path, QStringLiteral("cannot be rewritten: ") + file.errorString());
    return normalised;
}

QStringList readDownloadLines(const QString &path)
{
    return splitDownloadLines(readWholeFile(path));
}

QStringList splitDownloadLines(QByteArrayView content)
{
    QStringList lines;
    splitDownloadLines(content, lines);
    return lines;
}

void splitDownloadLines(QByteArrayView content, QStringList &lines)
{
    qsizetype count = 0;
    const char *const end = content.data() + content.size();
    forEachLine(content, [&](QByteArrayView line) {
        // The piece after the last break is a line only when it is not empty.
        if (line.isEmpty() && line.data() + line.size() == end)
            return;
        if (count == lines.size())
            lines.append(QString());
        QString &text = lines[count++];
        if (text.capacity() < line.size())
            text.reserve(qMax<qsizetype>(line.size(), 256)); // room for most records once and for all
        text.resize(line.size()); // keeps the buffer when nobody shares it and it is big enough
        widenLatin1(line, reinterpret_cast<char16_t *>(text.data()));
    });
    lines.resize(count);
}

QByteArray compressRuns(QByteArrayView text)
{
    static const char Hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(text.size() / 2 + 16);
    qsizetype i = 0;
    while (i < text.size()) {
        const char c = text.at(i) == ' ' ? '?' : text.at(i);
        qsizetype run = 1;
        while (i + run < text.size() && run < 255 && (text.at(i + run) == ' ' ? '?' : text.at(i + run)) == c)
            ++run;
        const bool encodable = c != '\r' && c != '\n' && c != '2' && c != 'T';
        if (c == RunMarker || (encodable && run >= 5)) {
            out.append(RunMarker);
            out.append(Hex[run >> 4]);
            out.append(Hex[run & 15]);
            out.append(c);
        } else {
            out.append(run, c);
        }
        i += run;
    }
    return out;
}

} // namespace al3
