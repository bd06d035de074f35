// Fuzz target over a download's way into the database: normalising the bytes
// (runs, record lengths, line breaks), cutting the lines, and importing them
// into a scratch SQLite database inside a transaction that is rolled back, so
// every input meets the same empty tables. Only crashes, sanitizer reports and
// exceptions other than the import's own errors count as findings.

#include "base/ProgressSink.h"
#include "base/Prompt.h"
#include "format/AL3Decompression.h"
#include "format/DownloadFileError.h"
#include "import/AL3TransferMethods.h"
#include "store/Connection.h"
#include "store/DatabaseCreator.h"
#include "store/DatabaseError.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

class QuietPrompt : public al3::Prompt {
public:
    void inform(const QString &) override {}
    void warn(const QString &) override {}
    void error(const QString &) override {}
    bool confirm(const QString &) override { return false; }
};

struct Scratch {
    Scratch()
    {
        static int argc = 1;
        static char name[] = "fuzz_download";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            app = std::make_unique<QCoreApplication>(argc, argv);
        if (!folder.isValid())
            std::abort();
        al3::createDatabase(folder.filePath(QStringLiteral("data")), al3::Engine::Sqlite);
        connection = al3::Connection::open(folder.filePath(QStringLiteral("data")), al3::Engine::Sqlite);
        file = folder.filePath(QStringLiteral("download.al3"));
    }
    std::unique_ptr<QCoreApplication> app;
    QTemporaryDir folder;
    std::unique_ptr<al3::Connection> connection;
    QString file;
};

Scratch &scratch()
{
    static Scratch s;
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Scratch &s = scratch();
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    al3::NullProgress quiet;
    QuietPrompt prompt;

    QByteArray normalised;
    try {
        normalised = al3::normaliseDownload(input, s.file, quiet);
    } catch (const al3::DownloadFileError &) {
        return 0; // a bad record: the import reports the same and stores nothing
    }
    // Normalising twice must change nothing, unless the text holds the run
    // marker byte: a download is read as compressed whenever it holds one, so
    // such a text is never written back over the file.
    if (!normalised.contains(al3::RunMarker) && al3::normaliseDownload(normalised, s.file, quiet) != normalised)
        std::abort();
    const QStringList lines = al3::splitDownloadLines(normalised);
    Q_UNUSED(lines);

    QFile out(s.file);
    if (!out.open(QIODevice::WriteOnly) || out.write(input) != input.size())
        std::abort();
    out.close();
    s.connection->begin();
    try {
        al3::ImportOptions options;
        options.sessionId = 1;
        al3::importDownloadFile(*s.connection, s.file, options, quiet, prompt);
    } catch (const al3::DownloadFileError &) {
    } catch (const al3::DatabaseError &) {
    }
    s.connection->rollback();
    return 0;
}
