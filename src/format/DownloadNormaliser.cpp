#include "format/DownloadNormaliser.h"

#include "format/AL3Decompression.h"
#include "format/AL3Record.h"
#include "format/DownloadFormatError.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace al3 {

namespace {

const char TransactionHeader[] = "2TRG";

bool isBlankByte(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

bool allBlank(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(), isBlankByte);
}

// The part of the text at pos and length that lies inside it, possibly empty.
QByteArrayView mid(QByteArrayView text, qsizetype pos, qsizetype length)
{
    pos = qBound<qsizetype>(0, pos, text.size());
    return text.sliced(pos, qBound<qsizetype>(0, length, text.size() - pos));
}

// The first "2TRG" in the text at or after from, or -1. The general search
// costs more than the rest of the normalising on long files, so candidates
// ("2" followed by "T") are found sixteen bytes at a time.
qsizetype findTransactionHeader(QByteArrayView text, qsizetype from)
{
    const char *const data = text.data();
    const qsizetype size = text.size();
    const auto isHeader = [&](qsizetype at) {
        return at + 4 <= size && std::memcmp(data + at, TransactionHeader, 4) == 0;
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

// The next CR or LF at or after from, or end.
qsizetype findLineBreak(QByteArrayView text, qsizetype from)
{
    const char *const data = text.data();
    const qsizetype size = text.size();
    for (qsizetype i = from; i < size; ++i) {
        const char c = data[i];
        if (c == '\r' || c == '\n')
            return i;
    }
    return size;
}

// How many bytes at the end of the text begin a "2TRG" that the next piece may finish.
qsizetype unfinishedHeader(QByteArrayView text)
{
    for (qsizetype k = 3; k > 0; --k) {
        if (text.size() >= k && std::memcmp(text.data() + text.size() - k, TransactionHeader, std::size_t(k)) == 0)
            return k;
    }
    return 0;
}

// The group length at characters 5-7 of a record, as the legacy conversion
// read it: leading blanks and a sign allowed, then digits only.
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

QString groupCodeOf(QByteArrayView record)
{
    return AL3Record::readField(QString::fromLatin1(mid(record, 0, 4)), 1, 4);
}

} // namespace

DownloadNormaliser::DownloadNormaliser(const QString &filePath, bool compressed, RecordSink sink)
    : filePath_(filePath), compressed_(compressed), sink_(std::move(sink))
{
    record_.reserve(1024);
}

void DownloadNormaliser::feed(QByteArrayView bytes)
{
    if (carry_.isEmpty()) {
        split(bytes, false);
        return;
    }
    QByteArray window = std::exchange(carry_, QByteArray());
    window.append(bytes);
    split(window, false);
}

void DownloadNormaliser::finish()
{
    const QByteArray rest = std::exchange(carry_, QByteArray());
    split(rest, true);
    endLine(); // the piece after the last break is a line too
}

void DownloadNormaliser::split(QByteArrayView window, bool last)
{
    const qsizetype limit = window.size() - (last ? 0 : unfinishedHeader(window));
    const QByteArrayView text = window.first(limit);
    qsizetype pos = 0;
    qsizetype lineBreak = findLineBreak(text, 0);
    // A "2TRG" that opens a line breaks nothing.
    qsizetype header = findTransactionHeader(text, lineOpen_ ? 0 : 1);
    while (pos < limit) {
        if (header != -1 && header < lineBreak) {
            piece(text.sliced(pos, header - pos));
            endLine();
            pos = header;
            header = findTransactionHeader(text, pos + 1);
        } else if (lineBreak < limit) {
            piece(text.sliced(pos, lineBreak - pos));
            endLine();
            pos = lineBreak + 1;
            lineBreak = findLineBreak(text, pos);
            if (header != -1 && header == pos)
                header = findTransactionHeader(text, pos + 1);
        } else {
            piece(text.sliced(pos));
            pos = limit;
        }
    }
    carry_ = window.sliced(limit).toByteArray();
}

void DownloadNormaliser::piece(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    lineOpen_ = true;
    if (!sink_)
        return;
    if (compressed_)
        expand(bytes);
    else
        literal(bytes);
}

void DownloadNormaliser::endLine()
{
    if (!lineOpen_)
        return;
    lineOpen_ = false;
    if (sink_) {
        if (inRun_) {
            const QByteArrayView count(runArgs_, qMin(runArgCount_, 2));
            if (runArgCount_ < 2)
                failRun(count, QStringLiteral("after a run marker is not a hexadecimal run count"));
            failRun(count, QStringLiteral("is a run count without a character to repeat"));
        }
        if (pending_)
            throwError(*pending_);
        // What is left of the line is a record cut short, unless it is blank.
        if (length_ < 0 && !blankStretch_ && !allBlank(record_)) {
            lengthRead(mid(record_, 4, 3));
            if (pending_)
                throwError(*pending_);
        }
        if (length_ >= 0)
            emitRecord();
        record_.resize(0);
        length_ = -1;
        blankStretch_ = false;
        lineExpanded_ = 0;
    }
    ++workingLines_;
    if (lineDone_)
        lineDone_();
}

void DownloadNormaliser::expand(QByteArrayView bytes)
{
    const char *const data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        if (inRun_) {
            runArgument(data[i++]);
            continue;
        }
        const void *found = std::memchr(data + i, RunMarker, std::size_t(size - i));
        const qsizetype end = found ? static_cast<const char *>(found) - data : size;
        if (end > i)
            literal(bytes.sliced(i, end - i));
        if (!found)
            break;
        inRun_ = true;
        runArgCount_ = 0;
        i = end + 1;
    }
}

void DownloadNormaliser::runArgument(char c)
{
    runArgs_[runArgCount_++] = c;
    if (runArgCount_ == 2 && (hexDigit(runArgs_[0]) < 0 || hexDigit(runArgs_[1]) < 0))
        failRun(QByteArrayView(runArgs_, 2), QStringLiteral("after a run marker is not a hexadecimal run count"));
    if (runArgCount_ < 3)
        return;
    inRun_ = false;
    const int count = hexDigit(runArgs_[0]) * 16 + hexDigit(runArgs_[1]);
    if (lineExpanded_ + count > MaxExpandedLine)
        failRun(QByteArrayView(runArgs_, 2),
                QStringLiteral("is a run that expands the line beyond %1 characters").arg(MaxExpandedLine));
    repeat(c, count);
}

void DownloadNormaliser::literal(QByteArrayView bytes)
{
    lineExpanded_ += bytes.size();
    qsizetype i = 0;
    while (i < bytes.size() && !pending_)
        i += take(bytes.data() + i, bytes.size() - i, false);
}

void DownloadNormaliser::repeat(char c, qsizetype count)
{
    lineExpanded_ += count;
    if (c == '?')
        c = ' '; // runs occur in compressed downloads only
    while (count > 0 && !pending_)
        count -= take(&c, count, true);
}

qsizetype DownloadNormaliser::take(const char *bytes, qsizetype count, bool repeated)
{
    if (length_ < 0 && blankStretch_) {
        // Blanks where a record should start: the rest of the line is blank
        // (and dropped) or the record has no length.
        qsizetype blanks = 0;
        if (repeated)
            blanks = isBlankByte(*bytes) ? count : 0;
        else
            while (blanks < count && isBlankByte(bytes[blanks]))
                ++blanks;
        if (blanks < count)
            setPending(QStringLiteral("is not a valid group length"));
        return count;
    }
    const qsizetype wanted = (length_ < 0 ? 7 : length_) - record_.size();
    const qsizetype n = qMin(wanted, count);
    const qsizetype at = record_.size();
    if (repeated)
        record_.append(n, *bytes);
    else
        record_.append(bytes, n);
    if (compressed_ && !repeated)
        std::replace(record_.begin() + at, record_.end(), '?', ' ');
    if (length_ < 0 && record_.size() == 7)
        headerComplete();
    else if (length_ >= 0 && record_.size() == length_)
        emitRecord();
    return n;
}

void DownloadNormaliser::headerComplete()
{
    if (allBlank(record_))
        blankStretch_ = true;
    else
        lengthRead(mid(record_, 4, 3));
}

void DownloadNormaliser::lengthRead(QByteArrayView lengthText)
{
    const std::optional<int> length = parseGroupLength(lengthText);
    if (!length)
        setPending(QStringLiteral("is not a valid group length"));
    else if (*length <= 0)
        setPending(QStringLiteral("is not a positive group length"));
    else if (*length < 7)
        // A record holds at least its code and its length: a shorter one
        // would be written out as a record nobody could read again.
        setPending(QStringLiteral("is shorter than the group code and length (7 characters)"));
    else {
        length_ = *length;
        if (record_.size() == length_)
            emitRecord();
    }
}

void DownloadNormaliser::emitRecord()
{
    // A NUL byte is no text to any database (one engine refuses it, the other
    // cuts values at it): it becomes a blank, as "?" does in compressed files.
    std::replace(record_.begin(), record_.end(), '\0', ' ');
    sink_(record_);
    ++records_;
    record_.resize(0);
    length_ = -1;
    blankStretch_ = false;
}

void DownloadNormaliser::setPending(const QString &problem)
{
    pending_ = PendingError{records_ + 1, groupCodeOf(record_), QString::fromLatin1(mid(record_, 4, 3)), problem};
}

void DownloadNormaliser::failRun(QByteArrayView count, const QString &problem) const
{
    // Named by the record the marker falls in, which is the one a bad length
    // earlier in the line stopped at.
    throw DownloadFormatError(filePath_, records_ + 1, groupCodeOf(record_), QString::fromLatin1(count), problem);
}

void DownloadNormaliser::throwError(const PendingError &e) const
{
    throw DownloadFormatError(filePath_, e.recordNumber, e.groupCode, e.offendingText, e.problem);
}

} // namespace al3
