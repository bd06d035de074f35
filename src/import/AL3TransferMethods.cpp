#include "import/AL3TransferMethods.h"

#include "base/ProgressSink.h"
#include "base/Prompt.h"
#include "format/AL3Decompression.h"
#include "format/AL3Record.h"
#include "format/DownloadFormatError.h"
#include "import/ImportBatchBuilder.h"
#include "import/ImportError.h"
#include "import/ImportWriter.h"
#include "store/Connection.h"
#include "store/DatabaseError.h"
#include "store/ImportRowStore.h"

#include <QDir>

namespace al3 {

namespace {

// Rows per database transaction: big enough that the commit and the counters
// cost little per row, small enough that another workstation waiting for the
// counters waits only a moment.
constexpr std::size_t BatchRows = 4000;

// Lines of files up to this size are kept in Reused::lines for the next file.
constexpr qsizetype ReusedLinesBytes = 8 * 1024 * 1024;

struct Reused {
    explicit Reused(Connection &connection) : writer(connection) {}
    ImportWriter writer;
    ImportBatch batch;
    QStringList lines;
};

bool isTransactionHeader(const QString &line)
{
    return line.size() >= 4 && line.at(0) == u'2' && line.at(1) == u'T' && line.at(2) == u'R' && line.at(3) == u'G';
}

// Imports the lines of one normalised file batch by batch.
class FileImport {
public:
    FileImport(Connection &connection, ImportWriter &writer, const QString &path, const QStringList &lines,
               const ImportOptions &options)
        : path_(path), lines_(lines), builder_(connection, path, options), writer_(writer)
    {
        ImportRowStore *store = &writer.rowStore();
        builder_.setFormatLoader([store](const QString &code) { return store->policyFormat(code); });
    }

    // The batch is the caller's, so its memory serves file after file.
    ImportBatchBuilder::State run(ImportBatch &batch, ProgressSink &progress)
    {
        batch.clear();
        for (int i = 0; i < int(lines_.size()); ++i) {
            if (isTransactionHeader(lines_.at(i)) && batch.transactions.size() + batch.groups.size() >= BatchRows) {
                store(batch, i);
                batch.clear();
                start_ = i;
                startState_ = builder_.state();
                builder_.restart(startState_);
            }
            try {
                builder_.add(lines_.at(i), i + 1, batch);
            } catch (const DownloadFormatError &) {
                store(batch, i);
                throw;
            }
            progress.step();
        }
        store(batch, int(lines_.size()));
        return builder_.state();
    }

private:
    // Stores the batch made of the records from start_ up to end. On a
    // database error, finds the first record whose rows cannot be stored,
    // stores everything before it and reports that record.
    void store(ImportBatch &batch, int end)
    {
        try {
            writer_.write(batch);
            builder_.adoptFormats(batch.formats);
            return;
        } catch (const ImportWriter::LockTimeout &e) {
            throw ImportError(path_, start_ + 1, groupCodeAt(start_), e.engineText());
        } catch (const DatabaseError &e) {
            int failing = start_;
            try {
                failing = storeLongestPrefix(end);
            } catch (const DatabaseError &) {
                // The database fails whatever is tried: nothing of this batch is stored.
            }
            throw ImportError(path_, failing + 1, groupCodeAt(failing), e.engineText());
        }
    }

    // Batches that hold fewer records are tried without keeping them; the
    // longest that stores is then kept. Returns the index of the first record
    // left out.
    int storeLongestPrefix(int end)
    {
        int good = start_; // storing nothing always works
        int bad = end;
        while (bad - good > 1) {
            const int middle = good + (bad - good) / 2;
            ImportBatch trial = rebuild(middle);
            try {
                writer_.write(trial, false);
                good = middle;
            } catch (const DatabaseError &) {
                bad = middle;
            }
        }
        ImportBatch kept = rebuild(good);
        writer_.write(kept);
        return good;
    }

    ImportBatch rebuild(int end)
    {
        ImportBatch batch;
        builder_.restart(startState_);
        for (int i = start_; i < end; ++i)
            builder_.add(lines_.at(i), i + 1, batch);
        return batch;
    }

    QString groupCodeAt(int index) const
    {
        return index < int(lines_.size()) ? AL3Record(lines_.at(index)).groupCode() : QString();
    }

    QString path_;
    const QStringList &lines_;
    ImportBatchBuilder builder_;
    ImportWriter &writer_;
    int start_ = 0;
    ImportBatchBuilder::State startState_;
};

} // namespace

ImportResult importDownloadFile(Connection &connection, const QString &path, const ImportOptions &options,
                                ProgressSink &progress, Prompt &prompt)
{
    progress.setLabel(QStringLiteral("decompressing..."));
    const QByteArray normalised = decompressDownloadFile(path, progress);

    // The writer's prepared statements, the batch's memory and the lines of
    // files that are not large are kept with the connection for the next file.
    std::shared_ptr<void> &slot = connection.attachment(QByteArrayLiteral("al3::ImportDownloadFile"));
    if (!slot)
        slot = std::make_shared<Reused>(connection);
    Reused &reused = *std::static_pointer_cast<Reused>(slot);
    reused.batch.clear(); // lets go of the last file's lines

    progress.setLabel(QStringLiteral("importing..."));
    QStringList largeFileLines;
    QStringList &lines = normalised.size() <= ReusedLinesBytes ? reused.lines : largeFileLines;
    splitDownloadLines(normalised, lines);
    progress.setRange(0, qMax(0, int(lines.size()) - 1));
    progress.setPosition(0);

    ImportOptions fileOptions = options;
    if (!fileOptions.importDate.isValid())
        fileOptions.importDate = connection.serverNow();
    FileImport import(connection, reused.writer, path, lines, fileOptions);
    const ImportBatchBuilder::State state = import.run(reused.batch, progress);
    reused.batch.clear();

    ImportResult result;
    result.transactions = state.transactions;
    result.groups = state.groups;
    result.skippedRecords = state.skippedRecords;
    if (result.skippedRecords > 0)
        prompt.warn(QStringLiteral("Download file \"%1\": %2 record(s) before its first transaction header were "
                                   "skipped.")
                        .arg(QDir::toNativeSeparators(path))
                        .arg(result.skippedRecords));
    return result;
}

} // namespace al3
