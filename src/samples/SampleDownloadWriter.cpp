/*
 * Turns download options into AL3 files and a record of every transaction written. One
 * QRandomGenerator seeded from the options is drawn from in a fixed order: first the planner for
 * every transaction, then the group writer, then planFiles to cut the transactions into messages
 * and files. The constructor then numbers the messages and the transactions within them, adds
 * headers and trailers, and joins each file's records with assemble. The accessors and writeTo
 * only read the finished results.
 */
#include "samples/SampleDownloadWriter.h"

#include "format/AL3Decompression.h"
#include "format/DownloadFileError.h"
#include "samples/SampleGroupWriter.h"
#include "samples/SampleTransactionPlanner.h"

#include <QDir>
#include <QHash>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>

#include <algorithm>

namespace al3 {

namespace {

SampleCarrier publicCarrier(const SampleCarrierProfile &p)
{
    // Fills SampleCarrier by position, so this list must follow the order of its fields.
    return {p.naic, p.name, p.messageAddress, p.policyMask, p.basePolicyMask, p.removeLast};
}

// A run of one sender's transactions that goes into one message.
struct Chunk {
    int carrier = 0;
    // Indices into the written transactions, in ascending order.
    QList<int> transactions;
};

// Groups the transactions into files: each sender's transactions in their
// order, cut into messages of random size, the messages in the order of their
// first transaction, and now and then two senders' messages in one file.
QList<QList<Chunk>> planFiles(const QList<SampleWrittenTransaction> &written,
                              const QList<SampleCarrierProfile> &carriers, int maxPerFile, QRandomGenerator &random)
{
    // Keeps senders in order of first appearance, because iterating the QHash would give an
    // unspecified order and break same-seed output.
    QList<QString> senders;
    QHash<QString, QList<int>> bySender;
    for (int i = 0; i < written.size(); ++i) {
        const QString &sender = carriers[written[i].carrier].messageAddress;
        if (!bySender.contains(sender))
            senders.append(sender);
        bySender[sender].append(i);
    }
    QList<Chunk> chunks;
    for (const QString &sender : senders) {
        const QList<int> &list = bySender[sender];
        for (qsizetype at = 0; at < list.size();) {
            // Message size is 1 to maxPerFile, clipped to what is left, and a maxPerFile of zero
            // or less counts as 1; with a maximum of 20, a draw of 12 and 7 left, the size is 7.
            const qsizetype size = qMin<qsizetype>(list.size() - at, 1 + random.bounded(qMax(1, maxPerFile)));
            chunks.append({written[list[at]].carrier, list.mid(at, size)});
            at += size;
        }
    }
    // First indices never repeat, so the sort gives each chunk one fixed place.
    std::stable_sort(chunks.begin(), chunks.end(),
                     [](const Chunk &a, const Chunk &b) { return a.transactions.first() < b.transactions.first(); });
    QList<QList<Chunk>> files;
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        QList<Chunk> file{chunks[i]};
        // A 15 in 100 draw pairs the chunk with the next one only when the senders differ; ++i
        // then skips that chunk, so each chunk lands in exactly one file.
        if (i + 1 < chunks.size() && random.bounded(100) < 15 &&
            carriers[chunks[i + 1].carrier].messageAddress != carriers[chunks[i].carrier].messageAddress)
            file.append(chunks[++i]);
        files.append(file);
    }
    return files;
}

// The reserve counts a CR LF for every record. Without oneLine each record is compressed on its
// own and followed by CR LF; with oneLine the records are joined without breaks and the whole text
// is compressed once.
QByteArray assemble(const QList<QByteArray> &records, const SampleDownloadOptions &options)
{
    QByteArray text;
    qsizetype size = 0;
    for (const QByteArray &record : records)
        size += record.size() + 2;
    text.reserve(size);
    for (const QByteArray &record : records) {
        if (options.compressed && !options.oneLine)
            text += compressRuns(record);
        else
            text += record;
        if (!options.oneLine)
            text += "\r\n";
    }
    return options.compressed && options.oneLine ? compressRuns(text) : text;
}

} // namespace

SampleDownloadWriter::SampleDownloadWriter(const SampleDownloadOptions &options)
{
    QRandomGenerator random(options.seed);
    SampleTransactionPlanner planner(options, random);
    QList<SampleWrittenTransaction> written;
    written.reserve(options.transactions);
    // Every transaction is planned before any file layout, because planFiles needs each one's
    // carrier.
    for (int i = 0; i < options.transactions; ++i)
        written.append(planner.next());

    const QList<SampleCarrierProfile> &profiles = planner.carriers();
    const SampleGroupWriter groups(random);
    QHash<QString, int> messageNumbers;
    const QList<QList<Chunk>> plan = planFiles(written, profiles, options.maxTransactionsPerFile, random);
    for (int f = 0; f < plan.size(); ++f) {
        // The first file is DL00001.AL3.
        const QString name = QStringLiteral("DL%1.AL3").arg(f + 1, 5, 10, QLatin1Char('0'));
        // Send times stay within four hours after 02:00; the third file (f = 2) is sent at
        // 02:03:14.
        const QDateTime sent(options.downloadDate, QTime(2, 0).addSecs(f * 97 % 14400));
        QList<QByteArray> records;
        for (const Chunk &chunk : plan[f]) {
            const SampleCarrierProfile &carrier = profiles[chunk.carrier];
            const qsizetype first = records.size();
            // Numbers count per message address, so carriers that share a sender share one
            // sequence, starting at 1.
            records.append(groups.messageHeader(carrier, ++messageNumbers[carrier.messageAddress], sent));
            int sequence = 0;
            for (const int index : chunk.transactions) {
                SampleWrittenTransaction &w = written[index];
                // Transaction sequence within the message (2TRG 143/4).
                w.records.first().replace(142, 4, QByteArray::number(++sequence).rightJustified(4, '0'));
                records += w.records;
                w.info.fileName = name;
                transactions_.append(w.info);
            }
            // The length covers the header, the message's transaction records and the trailer
            // itself, without line breaks.
            qint64 length = SampleGroupWriter::MessageTrailerLength;
            for (qsizetype i = first; i < records.size(); ++i)
                length += records[i].size();
            records.append(groups.messageTrailer(carrier, length));
        }
        files_.append({name, assemble(records, options)});
    }
    // Taken from the planner, whose list may hold more carriers than the options asked for.
    for (const SampleCarrierProfile &p : profiles)
        carriers_.append(publicCarrier(p));
}

QList<SamplePolicy> SampleDownloadWriter::policies() const
{
    QList<SamplePolicy> list;
    QSet<QString> seen;
    for (const SampleTransaction &t : transactions_) {
        if (t.policyNumber.isEmpty())
            continue;
        // A newline cannot occur in either part, so different NAIC and policy pairs never make the
        // same key.
        const QString key = t.naic + QLatin1Char('\n') + t.policyNumber;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        list.append({t.naic, t.policyNumber, t.insuredName, t.commercial});
    }
    return list;
}

// QSaveFile writes to a temporary file and replaces the target only on commit. A failure throws at
// once, and files written before it stay in the folder.
QStringList SampleDownloadWriter::writeTo(const QString &folder) const
{
    if (!QDir().mkpath(folder))
        throw DownloadFileError(folder, QStringLiteral("the folder cannot be created"));
    QStringList paths;
    for (const SampleFile &file : files_) {
        const QString path = QDir(folder).filePath(file.name);
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(file.content) != file.content.size() || !out.commit())
            throw DownloadFileError(path, QStringLiteral("cannot be written: ") + out.errorString());
        paths.append(path);
    }
    return paths;
}

// Gives the same carriers a writer uses, without building any download.
QList<SampleCarrier> SampleDownloadWriter::standardCarriers(int count)
{
    QList<SampleCarrier> list;
    for (const SampleCarrierProfile &p : standardCarrierProfiles(count))
        list.append(publicCarrier(p));
    return list;
}

} // namespace al3
