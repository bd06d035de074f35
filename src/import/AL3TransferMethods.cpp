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
#include <QScopeGuard>

namespace al3 {

namespace {

// Rows per database transaction: big enough that the commit and the counters
// cost little per row, small enough that another workstation waiting for the
// counters waits only a moment.
constexpr std::size_t BatchRows = 4000;

// Lines kept for the next file when the last one needed no more: the lines
// of one batch, unless a single transaction was larger.
constexpr qsizetype ReusedLines = 4 * BatchRows;

struct Reused {
    explicit Reused(Connection &connection) : writer(connection) {}
    ImportWriter writer;
    ImportBatch batch;
    QStringList lines;
};

bool isTransactionHeader(QByteArrayView record)
{
    return record.startsWith("2TRG");
}

// Imports the records of one normalised file as they are read, batch by
// batch; only the records of the batch in hand are kept.
class FileImport {
public:
    // lines and batch are the caller's, so their memory serves file after file.
    FileImport(Connection &connection, ImportWriter &writer, const QString &path, QStringList &lines,
               ImportBatch &batch, const ImportOptions &options)
        : path_(path), lines_(lines), batch_(batch), builder_(connection, path, options), writer_(writer)
    {
        ImportRowStore *store = &writer.rowStore();
        builder_.setFormatLoader([store](const QString &code) { return store->policyFormat(code); });
        batch_.clear();
    }

    void add(QByteArrayView record)
    {
        const int index = start_ + count_; // of the record in the file, from 0
        if (isTransactionHeader(record) && batch_.transactions.size() + batch_.groups.size() >= BatchRows) {
            store(batch_, index);
            batch_.clear();
            start_ = index;
            count_ = 0;
            startState_ = builder_.state();
            builder_.restart(startState_);
        }
        if (count_ == lines_.size())
            lines_.append(QString());
        assignLatin1(lines_[count_], record);
        ++count_;
        try {
            builder_.add(lines_.at(count_ - 1), index + 1, batch_);
        } catch (const DownloadFormatError &) {
            store(batch_, index);
            throw;
        }
    }

    ImportBatchBuilder::State finish()
    {
        store(batch_, start_ + count_);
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
            builder_.add(lines_.at(i - start_), i + 1, batch);
        return batch;
    }

    QString groupCodeAt(int index) const
    {
        return index >= start_ && index < start_ + count_ ? AL3Record(lines_.at(index - start_)).groupCode()
                                                          : QString();
    }

    QString path_;
    QStringList &lines_; // the batch's records, from start_; count_ of them in use
    ImportBatch &batch_;
    ImportBatchBuilder builder_;
    ImportWriter &writer_;
    int start_ = 0;
    int count_ = 0;
    ImportBatchBuilder::State startState_;
};

} // namespace

ImportResult importDownloadFile(Connection &connection, const QString &path, const ImportOptions &options,
                                ProgressSink &progress, Prompt &prompt)
{
    progress.setLabel(QStringLiteral("decompressing..."));
    const NormalisedDownload download = decompressDownloadFile(path, progress);

    // The writer's prepared statements, the batch's memory and its lines are
    // kept with the connection for the next file.
    std::shared_ptr<void> &slot = connection.attachment(QByteArrayLiteral("al3::ImportDownloadFile"));
    if (!slot)
        slot = std::make_shared<Reused>(connection);
    Reused &reused = *std::static_pointer_cast<Reused>(slot);
    reused.batch.clear(); // lets go of the last file's lines

    progress.setLabel(QStringLiteral("importing..."));
    progress.setRange(0, qMax(0, download.records - 1));
    progress.setPosition(0);

    ImportOptions fileOptions = options;
    if (!fileOptions.importDate.isValid())
        fileOptions.importDate = connection.serverNow();
    const auto letGo = qScopeGuard([&reused] {
        reused.batch.clear();
        if (reused.lines.size() > ReusedLines)
            reused.lines = QStringList();
    });
    FileImport import(connection, reused.writer, path, reused.lines, reused.batch, fileOptions);
    forEachNormalisedRecord(download, [&](QByteArrayView record) {
        import.add(record);
        progress.step();
    });
    const ImportBatchBuilder::State state = import.finish();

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
