#include "format/AL3Decompression.h"

#include "base/ProgressSink.h"
#include "format/AL3Record.h"
#include "format/DownloadFormatError.h"
#include "format/DownloadNormaliser.h"

#include <QFile>
#include <QSaveFile>

#include <memory>

#include <algorithm>
#include <cstring>
#include <optional>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace al3 {

namespace {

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

QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DownloadFileError(path, QStringLiteral("cannot be read: ") + file.errorString());
    return file.readAll();
}

// Bytes read from a download at a time.
constexpr qint64 ChunkSize = 1024 * 1024;

void openForReading(QFile &file)
{
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw DownloadFileError(file.fileName(), QStringLiteral("cannot be read: ") + file.errorString());
}

// One chunk buffer per thread, kept from file to file: allocating and
// freeing a large buffer a few times for every small file costs more than
// reading it. A read inside another (none today) gets a buffer of its own.
class ChunkBuffer {
public:
    ChunkBuffer() : owner_(!inUse_)
    {
        inUse_ = true;
        if (owner_ && kept_.size() < ChunkSize)
            kept_.resize(ChunkSize);
        if (!owner_)
            local_.resize(ChunkSize);
    }
    ~ChunkBuffer()
    {
        if (owner_)
            inUse_ = false;
    }
    ChunkBuffer(const ChunkBuffer &) = delete;
    ChunkBuffer &operator=(const ChunkBuffer &) = delete;
    char *data() { return owner_ ? kept_.data() : local_.data(); }

private:
    static thread_local QByteArray kept_;
    static thread_local bool inUse_;
    bool owner_;
    QByteArray local_;
};

thread_local QByteArray ChunkBuffer::kept_;
thread_local bool ChunkBuffer::inUse_ = false;

// Hands the file's bytes to use, a chunk at a time, from the start.
template <typename Use> void readInChunks(QFile &file, Use use)
{
    if (!file.seek(0))
        throw DownloadFileError(file.fileName(), QStringLiteral("cannot be read: ") + file.errorString());
    ChunkBuffer chunk;
    for (;;) {
        const qint64 n = file.read(chunk.data(), ChunkSize);
        if (n < 0)
            throw DownloadFileError(file.fileName(), QStringLiteral("cannot be read: ") + file.errorString());
        if (n == 0)
            return;
        use(QByteArrayView(chunk.data(), n));
    }
}

// Whether the file holds the run marker, and how many working lines it has.
struct FirstLook {
    bool compressed = false;
    int workingLines = 0;
};

FirstLook lookAt(QFile &file)
{
    FirstLook look;
    DownloadNormaliser counter(file.fileName(), false, {});
    readInChunks(file, [&](QByteArrayView chunk) {
        look.compressed = look.compressed || chunk.contains(RunMarker);
        counter.feed(chunk);
    });
    counter.finish();
    look.workingLines = counter.workingLines();
    return look;
}

// The normalised text written over the file as it comes, but only once it
// differs from what the file holds: a file that is normalised already is
// neither rewritten nor touched. The new text replaces the file atomically
// (a temporary file beside it, then a rename) on commit only.
class InPlaceRewrite {
public:
    InPlaceRewrite(const QString &path, qint64 originalSize) : path_(path), originalSize_(originalSize), original_(path)
    {
        openForReading(original_);
    }

    void append(QByteArrayView bytes)
    {
        if (!out_ && matchesOriginal(bytes)) {
            written_ += bytes.size();
            return;
        }
        if (!out_)
            startWriting();
        write(bytes);
    }

    bool unchanged() const { return !out_ && written_ == originalSize_; }

    void commit()
    {
        if (!out_)
            startWriting(); // the text is what the file begins with
        if (!out_->commit())
            fail(*out_);
    }

private:
    bool matchesOriginal(QByteArrayView bytes)
    {
        qsizetype matched = 0;
        while (matched < bytes.size()) {
            const qint64 at = written_ + matched;
            if (at >= bufferStart_ + buffer_.size()) {
                bufferStart_ += buffer_.size();
                buffer_.resize(qBound<qint64>(qint64(1), originalSize_ - bufferStart_, qint64(64 * 1024)));
                const qint64 n = original_.read(buffer_.data(), buffer_.size());
                buffer_.resize(qMax<qint64>(n, 0)); // keeps its memory for the next read
                if (buffer_.isEmpty())
                    return false;
            }
            const qsizetype offset = qsizetype(at - bufferStart_);
            const qsizetype n = qMin(bytes.size() - matched, buffer_.size() - offset);
            if (std::memcmp(bytes.data() + matched, buffer_.constData() + offset, std::size_t(n)) != 0)
                return false;
            matched += n;
        }
        return true;
    }

    // The text so far is what the file begins with: copied from there.
    void startWriting()
    {
        out_ = std::make_unique<QSaveFile>(path_);
        if (!out_->open(QIODevice::WriteOnly))
            fail(*out_);
        QFile source(path_);
        openForReading(source);
        qint64 left = written_;
        written_ = 0;
        while (left > 0) {
            const QByteArray bytes = source.read(qMin<qint64>(left, ChunkSize));
            if (bytes.isEmpty())
                throw DownloadFileError(path_, QStringLiteral("cannot be read: ") + source.errorString());
            write(bytes);
            left -= bytes.size();
        }
    }

    void write(QByteArrayView bytes)
    {
        if (out_->write(bytes.data(), bytes.size()) != bytes.size())
            fail(*out_);
        written_ += bytes.size();
    }

    [[noreturn]] void fail(const QFileDevice &file) const
    {
        throw DownloadFileError(path_, QStringLiteral("cannot be rewritten: ") + file.errorString());
    }

    QString path_;
    qint64 originalSize_;
    QFile original_;
    QByteArray buffer_;
    qint64 bufferStart_ = 0;
    qint64 written_ = 0;
    std::unique_ptr<QSaveFile> out_;
};

} // namespace

bool isCompressedDownload(QByteArrayView content)
{
    return content.contains(RunMarker);
}

QByteArray normaliseDownload(const QByteArray &content, const QString &filePath, ProgressSink &progress)
{
    DownloadNormaliser counter(filePath, false, {});
    counter.feed(content);
    counter.finish();
    progress.setRange(0, qMax(0, counter.workingLines() - 1));

    QByteArray output;
    output.reserve(content.size() + content.size() / 8 + 64);
    DownloadNormaliser normaliser(filePath, isCompressedDownload(content), [&output](QByteArrayView record) {
        output.append(record);
        output.append("\r\n", 2);
    });
    normaliser.setLineDone([&progress] { progress.step(); });
    normaliser.feed(content);
    normaliser.finish();
    return output;
}

void normaliseDownloadFile(const QString &path, const DownloadNormaliser::RecordSink &onRecord)
{
    QFile file(path);
    openForReading(file);
    bool compressed = false;
    readInChunks(file, [&](QByteArrayView chunk) { compressed = compressed || chunk.contains(RunMarker); });
    DownloadNormaliser normaliser(path, compressed, onRecord);
    readInChunks(file, [&](QByteArrayView chunk) { normaliser.feed(chunk); });
    normaliser.finish();
}

NormalisedDownload decompressDownloadFile(const QString &path, ProgressSink &progress)
{
    QFile file(path);
    openForReading(file);
    const FirstLook look = lookAt(file);
    progress.setRange(0, qMax(0, look.workingLines - 1));

    InPlaceRewrite rewrite(path, file.size());
    bool holdsMarker = false;
    DownloadNormaliser normaliser(path, look.compressed, [&](QByteArrayView record) {
        holdsMarker = holdsMarker || record.contains(RunMarker);
        rewrite.append(record);
        rewrite.append(QByteArrayView("\r\n", 2));
    });
    normaliser.setLineDone([&progress] { progress.step(); });
    readInChunks(file, [&](QByteArrayView chunk) { normaliser.feed(chunk); });
    normaliser.finish();

    NormalisedDownload download;
    download.path = path;
    download.records = normaliser.records();
    if (rewrite.unchanged())
        return download;
    // A run of the marker byte itself expands to marker bytes; written back,
    // the next read would take them for runs. Such a file stays as delivered
    // and is expanded again on every read, to the same text.
    if (holdsMarker) {
        download.expandOnRead = true;
        return download;
    }
    rewrite.commit();
    return download;
}

void forEachNormalisedRecord(const NormalisedDownload &download, const DownloadNormaliser::RecordSink &onRecord)
{
    if (download.expandOnRead) {
        normaliseDownloadFile(download.path, onRecord);
        return;
    }
    QFile file(download.path);
    openForReading(file);
    QByteArray partial; // a line that runs over the end of a chunk
    readInChunks(file, [&](QByteArrayView chunk) {
        qsizetype start = 0;
        const char *const data = chunk.data();
        const char *const end = data + chunk.size();
        // Every line ends with CR LF: the CR is found, the LF makes an empty line that is passed over.
        for (const char *at = data; at < end; ++at) {
            at = std::find_if(at, end, [](char c) { return c == '\r' || c == '\n'; });
            if (at == end)
                break;
            const qsizetype i = at - data;
            if (!partial.isEmpty()) {
                partial.append(chunk.sliced(start, i - start));
                onRecord(partial);
                partial.resize(0);
            } else if (i > start) {
                onRecord(chunk.sliced(start, i - start));
            }
            start = i + 1;
        }
        partial.append(chunk.sliced(start));
    });
    if (!partial.isEmpty())
        onRecord(partial);
}

QByteArray readNormalisedDownload(const NormalisedDownload &download)
{
    QByteArray text;
    forEachNormalisedRecord(download, [&text](QByteArrayView record) {
        text.append(record);
        text.append("\r\n", 2);
    });
    return text;
}

void assignLatin1(QString &target, QByteArrayView bytes)
{
    if (target.capacity() < bytes.size())
        target.reserve(qMax<qsizetype>(bytes.size(), 256)); // room for most records once and for all
    target.resize(bytes.size()); // keeps the buffer when nobody shares it and it is big enough
    widenLatin1(bytes, reinterpret_cast<char16_t *>(target.data()));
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
        assignLatin1(lines[count++], line);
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
