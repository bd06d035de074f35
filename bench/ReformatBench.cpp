/*
 * Times how long applying a carrier's display settings takes for two carriers of different size in
 * one scratch database, and how long the run goes between progress reports. fill stores the rows
 * for each carrier. runReformatBench then applies alternating masks round after round, using a
 * fresh GapProgress for each carrier and round that records the widest silence between callbacks.
 * The best time and the widest gap are kept per carrier and compared at the end.
 */
#include "ReformatBench.h"

#include "BenchDatabase.h"

#include "base/ErrorMessage.h"
#include "base/ProgressSink.h"
#include "import/CarrierSettingsApply.h"
#include "store/Connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>

namespace {

const char *const Usage =
    "usage: al3bench reformat [--data <postgresql://host:port/db>] [--small N] [--large M] [--rounds R]\n"
    "  Without --data the bench runs on SQLite in a temporary folder. With a PostgreSQL\n"
    "  server URI it makes a scratch database there and drops it afterwards.\n";

// Measures the longest time between two progress reports.
class GapProgress : public al3::ProgressSink {
public:
    // A new range restarts the position at 0 and, like every other callback, ends a gap.
    void setRange(int, int) override
    {
        position_ = 0;
        mark();
    }
    void setPosition(int position) override
    {
        position_ = position;
        mark();
    }
    void setLabel(const QString &) override { mark(); }
    int position() const override { return position_; }
    void start()
    {
        // Must be called before the run starts. It resets last_ but not longest_, so each object
        // serves one run.
        clock_.start();
        last_ = 0;
    }
    // Up to the end of the run, too.
    qint64 longestGap()
    {
        // Marking here counts the quiet time after the last report. A second call right after only
        // adds a tiny gap, so it returns at least the same value.
        mark();
        return longest_;
    }

private:
    // Every callback passes through here. With reports at 0, 100 and 400 ms and longestGap called
    // at 450, the gaps are 100, 300 and 50 ms, so 300 is kept along with the position set at 400.
    void mark()
    {
        const qint64 now = clock_.elapsed();
        if (now - last_ > longest_) {
            longest_ = now - last_;
            longestAt_ = position_;
        }
        last_ = now;
    }
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
    int position_ = 0;

public:
    int longestAt_ = 0; // the position reached when the longest gap ended
};

// Transactions `from`..`from + count - 1` of the carrier, a third of them
// current with a policy of the same number.
void fill(al3::Connection &c, const QString &naic, int from, int count)
{
    // The recursive CTE yields every number from `from` to `from + count - 1`, for example 1 to
    // 20,000 for the small carrier.
    const QString numbers =
        QStringLiteral("with recursive g(x) as (select %1 union all select x + 1 from g where x < %2) ")
            .arg(from)
            .arg(from + count - 1);
    al3::Transaction transaction(c);
    // Each number becomes one transaction whose policy number is AB plus the number, current when
    // the number divides by three. The doubled percent signs become SQL's modulo after arg.
    c.execute(numbers + QStringLiteral("insert into al3data\\al3transactions (transaction_id, naic, policy_number, "
                                       "policy_number_masked, policy_number_raw, \"current\", assigned, active) "
                                       "select x, '%1', 'AB' || x, 'AB' || x, 'AB-' || x, x %% 3 = 0, true, true "
                                       "from g")
                            .arg(naic)
                            .replace(QStringLiteral("%%"), QStringLiteral("%")));
    // Only the current third get a policy, and each policy's al3id matches its transaction's
    // policy number.
    c.execute(numbers + QStringLiteral("insert into cpolicy (id, naic, policyno, al3id) select x, '%1', 'AB' || x, "
                                       "'AB' || x from g where x %% 3 = 0")
                            .arg(naic)
                            .replace(QStringLiteral("%%"), QStringLiteral("%")));
    // Both inserts commit together or not at all.
    transaction.commit();
}

} // namespace

int runReformatBench(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QString serverUri;
    int small = 20000;
    int large = 200000;
    int rounds = 2;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--data") && hasValue)
            serverUri = args.at(++i);
        else if (arg == QLatin1String("--small") && hasValue)
            small = args.at(++i).toInt();
        else if (arg == QLatin1String("--large") && hasValue)
            large = args.at(++i).toInt();
        else if (arg == QLatin1String("--rounds") && hasValue)
            rounds = args.at(++i).toInt();
        else {
            err << Usage;
            return 2;
        }
    }
    if (small <= 0 || large <= 0 || rounds <= 0) {
        err << Usage;
        return 2;
    }
    try {
        // The process id keeps this scratch database's name apart from other runs on the same
        // server.
        BenchDatabase db(serverUri, QStringLiteral("al3bench_reformat_%1").arg(QCoreApplication::applicationPid()));
        auto connection = db.open();
        al3::Connection &c = *connection;
        out << (db.engine() == al3::Engine::Sqlite ? "SQLite" : "PostgreSQL") << ": " << small << " and " << large
            << " stored transactions\n";
        out.flush();
        c.execute(QStringLiteral("insert into naiccodes (naic_code, al3_company_name, remove_last, umbrella_id) "
                                 "values ('11111', 'Small', 0, -1), ('22222', 'Large', 0, -1)"));
        fill(c, QStringLiteral("11111"), 1, small);
        // The large carrier's numbers start after the small one's; with the defaults they run from
        // 20,001 to 220,000, so no transaction id repeats.
        fill(c, QStringLiteral("22222"), small + 1, large);

        struct Size {
            QString naic;
            int transactions;
            double best = 0;
            qint64 gap = 0;
        };
        Size sizes[] = {{QStringLiteral("11111"), small}, {QStringLiteral("22222"), large}};
        for (int round = 0; round < rounds; ++round) {
            // Every round changes every number, so every row is rewritten.
            al3::CompanyCodes::DisplaySettings settings;
            settings.kavName = QStringLiteral("Carrier");
            // Even rounds use one pair of masks and odd rounds the other, so from the second round
            // on every stored number changes.
            settings.basePolicyMask = round % 2 == 0 ? QStringLiteral("XX##########") : QStringLiteral("############");
            settings.policyMask = round % 2 == 0 ? QStringLiteral("XX###-######") : QStringLiteral("##-##########");
            for (Size &size : sizes) {
                GapProgress progress;
                QElapsedTimer timer;
                timer.start();
                progress.start();
                const auto report = al3::applyCarrierSettings(c, {size.naic}, settings, true, progress);
                const double ms = double(timer.nsecsElapsed()) / 1e6;
                // Anything but exactly one saved carrier ends the bench with 1.
                if (report.saved.size() != 1) {
                    err << "al3bench reformat: the carrier was not saved\n";
                    return 1;
                }
                // The first round sets the best time and later rounds can only lower it, while the
                // gap keeps the highest value seen.
                size.best = round == 0 ? ms : std::min(size.best, ms);
                size.gap = std::max(size.gap, progress.longestGap());
                // Time per transaction in microseconds is 1000 × ms / count, so 4,000 ms over
                // 200,000 transactions gives 20 us.
                out << QStringLiteral(
                           "round %1: %2 transactions in %3 ms (%4 us each), longest progress gap %5 ms (at %6)\n")
                           .arg(round + 1)
                           .arg(size.transactions)
                           .arg(ms, 0, 'f', 0)
                           .arg(1000.0 * ms / size.transactions, 0, 'f', 2)
                           .arg(progress.longestGap())
                           .arg(progress.longestAt_);
                out.flush();
            }
        }
        // Compares best times per transaction: 5,000 ms over 200,000 against 400 ms over 20,000
        // gives 0.025 / 0.02 = 1.25.
        const double ratio = (sizes[1].best / sizes[1].transactions) / (sizes[0].best / sizes[0].transactions);
        out << QStringLiteral("time per transaction %1/%2: %3 (goal <= 1.5); longest progress gap %4 ms (goal <= "
                              "250)\n")
                   .arg(large)
                   .arg(small)
                   .arg(ratio, 0, 'f', 2)
                   .arg(std::max(sizes[0].gap, sizes[1].gap));
    } catch (const std::exception &e) {
        err << "al3bench reformat: " << al3::errorMessage(e) << "\n";
        return 1;
    }
    return 0;
}
