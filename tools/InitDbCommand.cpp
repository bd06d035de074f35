/*
 * Creates the database for al3admin in one of two ways. Without --existing it creates every table
 * and the counter rows and, with --demo, loads the dictionary and fills a demo agency. With
 * --existing it adds the program's own tables, indexes and search structures beside an agency
 * database and reports how many were missing. It then indexes the queued clients, with
 * TenthsProgress printing the progress. Bad arguments give status 2 and failures give 1.
 */
#include "AdminCommands.h"

#include "base/ProgressSink.h"
#include "base/Prompt.h"
#include "samples/DemoAgency.h"
#include "store/ClientMatchIndex.h"
#include "store/Connection.h"
#include "store/DatabaseCreator.h"
#include "store/DatabaseError.h"
#include "store/DictionaryLoader.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace {

const char *const InitDbUsage = "usage: al3admin init-db --data <folder|postgresql://host:port/db> [--demo] "
                                "[--dictionary <folder>]\n"
                                "       al3admin init-db --existing --data <folder|postgresql://host:port/db>\n";

// Prints a line at every tenth of long work.
class TenthsProgress : public al3::ProgressSink {
public:
    // Keeps a reference to out and the what pointer, so both must outlive the object; a string
    // literal serves as what here.
    TenthsProgress(QTextStream &out, const char *what) : out_(out), what_(what) {}
    void setRange(int, int maximum) override
    {
        maximum_ = maximum;
        position_ = 0;
        printed_ = 0;
    }
    void setPosition(int position) override
    {
        position_ = position;
        // The tenth reached so far, from 0 to 10, with a maximum of 0 counted as finished.
        // Example: a maximum of 20000 and a position of 4100 give 4100*10/20000 = 2, printed as
        // 20%.
        const int tenth = maximum_ > 0 ? position * 10 / maximum_ : 10;
        // Only ranges of 5000 or more print, and only when the tenth grows, so a jump from 10% to
        // 40% prints one line for 40% and a repeated position prints nothing.
        if (maximum_ >= 5000 && tenth > printed_) {
            printed_ = tenth;
            out_ << what_ << ": " << tenth * 10 << "%\n";
            // Flushed at once so each line appears while the work is still running.
            out_.flush();
        }
    }
    void setLabel(const QString &) override {}
    int position() const override { return position_; }

private:
    QTextStream &out_;
    const char *what_;
    int maximum_ = 0, position_ = 0, printed_ = 0;
};

} // namespace

int runInitDb(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QString dataPath;
    // An installed al3admin has the starter dictionary beside it; a build uses the source tree's.
    QString dictionaryFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/Dictionary");
    // Falls back to the dictionary folder compiled in as AL3_RESOURCES_DIR when none sits beside
    // the executable; --dictionary overrides either one.
    if (!QFileInfo::exists(dictionaryFolder))
        dictionaryFolder = QStringLiteral(AL3_RESOURCES_DIR "/dictionary");
    bool demo = false;
    bool besideExisting = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("--demo")) {
            demo = true;
        } else if (arg == QLatin1String("--existing")) {
            besideExisting = true;
        } else if ((arg == QLatin1String("--data") || arg == QLatin1String("--dictionary")) && i + 1 < args.size()) {
            (arg == QLatin1String("--data") ? dataPath : dictionaryFolder) = args.at(++i);
        } else {
            err << "al3admin init-db: unexpected argument " << arg << "\n" << InitDbUsage;
            return 2;
        }
    }
    if (dataPath.isEmpty()) {
        err << "al3admin init-db: --data is required\n" << InitDbUsage;
        return 2;
    }
    if (demo && besideExisting) {
        err << "al3admin init-db: --demo fills a new database; it cannot be used with --existing\n" << InitDbUsage;
        return 2;
    }
    const al3::Engine engine = engineOfDataPath(dataPath);
    // A PostgreSQL address is shown as typed; only a SQLite folder is turned into native
    // separators.
    const QString shownPath = engine == al3::Engine::Sqlite ? QDir::toNativeSeparators(dataPath) : dataPath;

    // Read the dictionary before touching the database, so a bad one changes nothing.
    al3::DictionaryLoader dictionary;
    // The dictionary is read only for --demo; without it the folder is never opened.
    if (demo && !dictionary.readFolder(dictionaryFolder)) {
        for (const QString &e : dictionary.errors())
            err << e << "\n";
        err << "al3admin init-db: the dictionary cannot be loaded (another folder: --dictionary <folder>); "
               "nothing was changed.\n";
        return 1;
    }

    if (besideExisting) {
        try {
            // before ends up as the number of own structures that were missing. A SQLite folder
            // without al3data/al3data.sqlite counts all of them; otherwise they are counted on the
            // open database before anything is created.
            int before = int(al3::ownStructureNames(engine).size());
            if (engine == al3::Engine::Sqlite) {
                const QDir folder(dataPath);
                // kav3.sqlite must already be in the folder; without it nothing is created and the
                // status is 1.
                if (!QFileInfo::exists(folder.filePath(QStringLiteral("kav3.sqlite")))) {
                    err << "al3admin init-db: no agency database in " << shownPath << " (expected kav3.sqlite)\n";
                    return 1;
                }
                if (QFileInfo::exists(folder.filePath(QStringLiteral("al3data/al3data.sqlite"))))
                    before = int(al3::missingOwnStructures(*al3::Connection::open(dataPath, engine)).size());
            } else {
                before = int(al3::missingOwnStructures(*al3::Connection::open(dataPath, engine)).size());
            }
            const QStringList notes = al3::createDatabase(dataPath, engine, al3::SchemaMode::BesideExisting);
            for (const QString &note : notes)
                out << note << "\n";
            // The agency's clients, queued when the index was made, are indexed now
            // rather than at the first look-up.
            const auto connection = al3::Connection::open(dataPath, engine);
            al3::ClientMatchIndex index(*connection);
            TenthsProgress progress(out, "Indexing the clients");
            // TenthsProgress prints only when the range it is given reaches 5000.
            const int indexed = index.refreshQueued(-1, &progress);
            if (indexed > 0)
                out << "Indexed " << indexed << " clients for the suggestions of the assign window.\n";
            // before was taken ahead of createDatabase, so the message reports what was missing
            // rather than what remains.
            if (before == 0)
                out << "The program's own tables were all in place in " << shownPath << "; nothing was missing.\n";
            else
                out << "Created the program's own tables, indexes and search structures beside the agency's "
                       "tables in "
                    << shownPath << " (" << before << " were missing); no agency row was changed.\n";
        } catch (const al3::DatabaseError &e) {
            err << "al3admin init-db: " << e.message() << "\n";
            return 1;
        }
        return 0;
    }

    try {
        al3::createDatabase(dataPath, engine);
    } catch (const al3::DatabaseError &e) {
        err << "al3admin init-db: " << e.message() << "\n";
        return 1;
    }
    out << "Created " << al3::schema().size() << " tables and the counter rows in " << shownPath << ".\n";
    if (!demo)
        return 0;

    // A failure here leaves the new tables in place; the message says so and the status is 1.
    try {
        auto connection = al3::Connection::open(dataPath, engine);
        dictionary.load(*connection);
        out << "Loaded " << dictionary.elementCount() << " dictionary elements and " << dictionary.codeCount()
            << " codes.\n";
        al3::TerminalPrompt prompt;
        const al3::DemoAgency::Counts n = al3::DemoAgency::fill(*connection, prompt);
        out << "Demo agency: " << n.users << " users, " << n.carriers << " carriers under " << n.umbrellas
            << " umbrellas, " << n.codes << " codes, " << n.clients << " clients, " << n.policies << " policies.\n";
        out << "Every demo user's password is \"demo\".\n";
    } catch (const al3::DatabaseError &e) {
        err << "al3admin init-db: the tables were created, but filling the demo agency failed: " << e.message() << "\n";
        return 1;
    }
    return 0;
}
