/*
 * Measures how well and how fast the client suggestions find the right insured, on a generated
 * lookalike agency of 10,000 and 100,000 clients. For each size, LookalikeAgency::fill writes the
 * agency and returns its cases. ClientMatchIndex::refreshQueued then builds the match index. The
 * case transactions go in pages of 50 to ClientSuggestions::forTransactions for several timed
 * rounds, and the first round's results are scored into Tally counts, overall and per kind of
 * change. The last line gives the large/small ratio of the time per page.
 */
#include "SuggestBench.h"

#include "BenchDatabase.h"

#include "assign/ClientSuggestions.h"
#include "samples/LookalikeAgency.h"
#include "store/ClientMatchIndex.h"
#include "store/Connection.h"
#include "store/DatabaseError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QTextStream>

#include <algorithm>

namespace {

using al3::ClientSuggestion;
using al3::LookalikeAgency;

struct Options {
    QString serverUri;
    int known = 1000;
    int newcomers = 200;
    int rounds = 3;
};

// Every option needs a following value; known and rounds must be at least 1, new may be 0.
bool parse(const QStringList &args, Options &options)
{
    for (int i = 0; i < args.size(); ++i) {
        bool ok = i + 1 < args.size();
        if (ok && args[i] == QLatin1String("--data"))
            options.serverUri = args[++i];
        else if (ok && args[i] == QLatin1String("--known"))
            options.known = args[++i].toInt(&ok);
        else if (ok && args[i] == QLatin1String("--new"))
            options.newcomers = args[++i].toInt(&ok);
        else if (ok && args[i] == QLatin1String("--rounds"))
            options.rounds = args[++i].toInt(&ok);
        else
            ok = false;
        if (!ok || options.rounds < 1 || options.known < 1 || options.newcomers < 0) {
            QTextStream(stderr) << "al3bench suggest: unexpected argument " << args[i]
                                << "\nusage: al3bench suggest [--data <postgresql://host:port/db>] [--known N] "
                                   "[--new M] [--rounds R]\n";
            return false;
        }
    }
    return true;
}

QString percent(int part, int whole)
{
    // An empty whole prints "0.0%" instead of dividing by zero; 37 of 200 gives "18.5%".
    return QString::number(whole > 0 ? 100.0 * part / whole : 0, 'f', 1) + QLatin1Char('%');
}

struct Tally {
    // known counts the scored known cases; top1 and top3 count the right client ranked first or
    // listed at all; the confident pair splits confident top suggestions by whether they are
    // right.
    int known = 0, top1 = 0, top3 = 0, confidentRight = 0, confidentWrong = 0;
    // Counts for new insureds, and how many of them got no confident suggestion.
    int strangers = 0, strangersUnsure = 0;
};

} // namespace

int runSuggestBench(const QStringList &args)
{
    Options options;
    if (!parse(args, options))
        return 2;
    QTextStream out(stdout);
    const int sizes[2] = {10000, 100000};
    double perPage[2] = {};
    constexpr int PageRows = 50;
    try {
        for (int s = 0; s < 2; ++s) {
            BenchDatabase db(
                options.serverUri,
                QStringLiteral("al3bench_suggest_%1_%2").arg(QCoreApplication::applicationPid()).arg(sizes[s]));
            auto c = db.open();
            QElapsedTimer timer;
            timer.start();
            const QList<LookalikeAgency::Case> cases =
                LookalikeAgency::fill(*c, sizes[s], options.known, options.newcomers, 2026);
            // elapsed() is in milliseconds, so the printed figures are seconds.
            const double filled = double(timer.elapsed()) / 1000;
            timer.restart();
            const int indexed = al3::ClientMatchIndex(*c).refreshQueued();
            const double indexing = double(timer.elapsed()) / 1000;
            // The table name is written with the dot turned into a backslash, the form the other
            // statements use for table names.
            const int keys = c->scalar(QStringLiteral("select count(*) from ") +
                                       al3::ClientMatchIndex::structureName(c->engine()).replace(u'.', u'\\'))
                                 .toInt();
            // Statistics are refreshed only after the index exists, so the timed lookups plan with
            // it.
            if (db.engine() == al3::Engine::Postgres)
                c->execute(QStringLiteral("analyze"));
            out << "  " << sizes[s] << " clients: agency written in " << QString::number(filled, 'f', 1)
                << " s; index of " << indexed << " clients (" << keys << " keys) built in "
                << QString::number(indexing, 'f', 1) << " s\n";

            QList<QList<int>> pages;
            // Transaction ids are cut into pages of 50; 1,200 cases give 24 pages, the last
            // possibly shorter.
            for (qsizetype from = 0; from < cases.size(); from += PageRows) {
                QList<int> page;
                for (qsizetype k = from; k < std::min(cases.size(), from + PageRows); ++k)
                    page << cases.at(k).transactionId;
                pages << page;
            }
            QHash<int, QList<ClientSuggestion>> found;
            double best = -1;
            for (int round = 0; round < options.rounds; ++round) {
                // A new ClientSuggestions each round, so no state from an earlier pass carries
                // into a timed one.
                al3::ClientSuggestions suggestions(*c);
                timer.restart();
                for (const QList<int> &page : pages) {
                    const auto part = suggestions.forTransactions(page);
                    // Only the first pass's answers are kept for scoring; later passes only give
                    // timings.
                    if (round == 0)
                        found.insert(part);
                }
                const double ms = double(timer.nsecsElapsed()) / 1e6;
                best = best < 0 ? ms : std::min(best, ms);
            }
            // The fastest full pass divided by the page count.
            perPage[s] = best / double(pages.size());

            Tally all;
            QMap<QString, Tally> byChange;
            for (const LookalikeAgency::Case &k : cases) {
                const QList<ClientSuggestion> list = found.value(k.transactionId);
                // Confidence is judged by the first suggestion alone; an empty list is never
                // confident.
                const bool confident = !list.isEmpty() && list.first().confident;
                // A client id of 0 marks a new insured, scored only by whether it drew a confident
                // suggestion.
                if (k.clientId == 0) {
                    ++all.strangers;
                    all.strangersUnsure += confident ? 0 : 1;
                    continue;
                }
                int rank = -1;
                // rank ends as the index of the right client, or -1 when absent; without a break,
                // a repeated entry leaves its last index.
                for (int i = 0; i < list.size(); ++i)
                    if (list.at(i).clientId == k.clientId)
                        rank = i;
                QList<Tally *> tallies{&all};
                // A case counts once in the overall tally and once under each '+'-separated
                // change, so "name+address" counts under both; an empty changes string yields one
                // empty key.
                for (const QString &change : k.changes.split(u'+'))
                    tallies << &byChange[change];
                for (Tally *t : tallies) {
                    ++t->known;
                    t->top1 += rank == 0 ? 1 : 0;
                    t->top3 += rank >= 0 ? 1 : 0;
                    t->confidentRight += confident && rank == 0 ? 1 : 0;
                    t->confidentWrong += confident && rank != 0 ? 1 : 0;
                }
            }
            out << "  " << sizes[s] << " clients: known insureds " << all.known << ": top-1 right "
                << percent(all.top1, all.known) << ", top-3 right " << percent(all.top3, all.known)
                << ", confident and right " << percent(all.confidentRight, all.known) << ", confident and wrong "
                << percent(all.confidentWrong, all.known) << "\n";
            out << "  " << sizes[s] << " clients: new insureds " << all.strangers << ": no confident suggestion "
                << percent(all.strangersUnsure, all.strangers) << "\n";
            // QMap keeps the change names in sorted order.
            for (auto it = byChange.cbegin(); it != byChange.cend(); ++it)
                out << "      with " << it.key().leftJustified(12) << QString::number(it->known).rightJustified(5)
                    << "  top-1 " << percent(it->top1, it->known).rightJustified(6) << "  top-3 "
                    << percent(it->top3, it->known).rightJustified(6) << "\n";
            out << "  " << sizes[s] << " clients: suggestions for a page of " << PageRows << " rows "
                << QString::number(perPage[s], 'f', 2) << " ms (best of " << options.rounds << " passes over "
                << pages.size() << " pages)\n";
            out.flush();
        }
    } catch (const al3::DatabaseError &e) {
        QTextStream(stderr) << e.message() << "\n";
        return 1;
    }
    // The 10,000-client figure is floored at 0.001 ms so the ratio cannot divide by zero.
    out << "page of 50 rows 10k/100k: " << QString::number(perPage[0], 'f', 2) << " ms / "
        << QString::number(perPage[1], 'f', 2) << " ms, ratio "
        << QString::number(perPage[1] / std::max(perPage[0], 0.001), 'f', 2) << "\n";
    return 0;
}
