// A stand-in for libFuzzer where the compiler has none: runs every input of
// the corpus folders, then random mutations of them until the time is up.
//   fuzz_download [-max_total_time=SECONDS] [-seed=N] [-runs=N] CORPUS...
// -runs=0 runs the corpus only. An input that crashes the target is written
// to crash-<seed>-<execution> in the current folder before the process ends.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

// The fuzz target is linked in from a separate object; this driver only feeds it bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace {

// Holds the bytes of the run in progress so the signal handler can write them out; it is set
// before each call into the target.
QByteArray g_current;
// A fixed buffer so the handler needs no allocation. It keeps its default name until the first run
// writes "crash-<seed>-<execution>" into it.
char g_crashName[64] = "crash-input";

// Writes the current input with plain open/write/close, then restores the default action and
// raises the signal again. The process therefore still ends with the original signal and exit
// status. O_TRUNC overwrites an older file of the same name.
void saveCrash(int sig)
{
    const int fd = ::open(g_crashName, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        [[maybe_unused]] const auto written = ::write(fd, g_current.constData(), std::size_t(g_current.size()));
        ::close(fd);
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Byte strings that mutate() inserts. Adjacent literals join into one token, and the "\0" entry
// has length 0 by strlen, which is why mutate() inserts one byte for it.
const char *const Tokens[] = {"2TRG",
                              "1MHG",
                              "5BIS",
                              "\r\n",
                              "\r",
                              "\n",
                              "\xFA",
                              "\xFA"
                              "FF",
                              "???",
                              "\0",
                              "999",
                              "-01",
                              "000",
                              "0x8",
                              "        "};

// Takes the input by value and applies 1 to 4 random steps. Each step picks a position `at` in [0,
// size) and one of seven edits.
QByteArray mutate(QByteArray data, const std::vector<QByteArray> &corpus, QRandomGenerator &rng)
{
    const int steps = 1 + int(rng.bounded(4));
    for (int i = 0; i < steps; ++i) {
        const qsizetype size = data.size();
        // With empty data `at` is 0, so every edit below stays in range; for example, a removal
        // then has a count bound of 1, giving 0 bytes.
        const qsizetype at = size > 0 ? qsizetype(rng.bounded(quint64(size))) : 0;
        switch (rng.bounded(7)) {
        case 0: // flip a byte
            if (size > 0)
                data[at] = char(rng.bounded(256));
            break;
        case 1: // insert a token
        {
            const char *token = Tokens[rng.bounded(int(std::size(Tokens)))];
            data.insert(at, token, qsizetype(token[0] ? std::strlen(token) : 1));
            break;
        }
        case 2: // delete a range
            // Removes between 0 and min(size - at, 64) bytes starting at `at`.
            data.remove(at, qsizetype(rng.bounded(1 + int(qMin<qsizetype>(size - at, 64)))));
            break;
        case 3: // duplicate a range
            // Copies up to 256 bytes starting at `at` and inserts them at the same place, so that
            // range appears twice in a row.
            data.insert(at, data.mid(at, qsizetype(rng.bounded(1 + int(qMin<qsizetype>(size - at, 256))))));
            break;
        case 4: // splice another input
        {
            const QByteArray &other = corpus.at(rng.bounded(int(corpus.size())));
            // Keeps the first `at` bytes and appends a suffix of a random corpus entry from a
            // random start. main() guarantees the corpus is never empty.
            data = data.left(at) + other.mid(other.isEmpty() ? 0 : qsizetype(rng.bounded(quint64(other.size()))));
            break;
        }
        case 5: // a digit in a length field
            if (size > 6)
                data[at] = char('0' + rng.bounded(10));
            break;
        default: // cut the end
            // Truncating at a random `at` below the size always removes at least one byte from
            // non-empty data.
            data.truncate(at);
            break;
        }
        // Caps the size at 64 KiB after each step, since repeated duplication could otherwise
        // double the input every step.
        if (data.size() > 64 * 1024)
            data.truncate(64 * 1024);
    }
    return data;
}

// Sets the bytes and the file name before calling the target, so a crash inside it saves exactly
// this input. Seed 1234 at execution 57, for example, gives "crash-1234-57".
void run(const QByteArray &input, long long executions, quint32 seed)
{
    g_current = input;
    std::snprintf(g_crashName, sizeof g_crashName, "crash-%u-%lld", seed, executions);
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(g_current.constData()),
                           std::size_t(g_current.size()));
}

} // namespace

// Defaults are a 10-second limit, unlimited runs and a seed drawn from the system generator.
int main(int argc, char **argv)
{
    long long seconds = 10;
    long long maxRuns = -1;
    quint32 seed = quint32(QRandomGenerator::system()->generate());
    std::vector<QByteArray> corpus;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        // The offsets 16 and 6 are the lengths of the option prefixes. A value that does not parse
        // becomes 0, so a malformed -runs value acts like -runs=0.
        if (arg.startsWith("-max_total_time="))
            seconds = arg.mid(16).toLongLong();
        else if (arg.startsWith("-seed="))
            seed = arg.mid(6).toUInt();
        else if (arg.startsWith("-runs="))
            maxRuns = arg.mid(6).toLongLong();
        else if (arg.startsWith('-'))
            continue; // libFuzzer options this driver does not know
        else {
            // Each non-option argument is read as a folder of inputs, loaded in name order; files
            // that cannot be opened are skipped.
            const QDir dir(QString::fromLocal8Bit(arg));
            for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
                QFile f(dir.filePath(name));
                if (f.open(QIODevice::ReadOnly))
                    corpus.push_back(f.readAll());
            }
        }
    }
    // An empty corpus gets one empty input, so picking a random entry and splicing always have
    // something to draw from.
    if (corpus.empty())
        corpus.push_back(QByteArray());
    // The handlers are installed only after the corpus is read, so they cover the target runs
    // alone.
    for (const int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL})
        std::signal(sig, saveCrash);

    QElapsedTimer clock;
    clock.start();
    long long executions = 0;
    // The corpus pass ignores both limits, and its runs count toward -runs.
    for (const QByteArray &input : corpus)
        run(input, executions++, seed);
    // Mutations use a generator seeded with the printed seed, so the same seed and corpus replay
    // the same sequence of inputs.
    QRandomGenerator rng(seed);
    // With 30 corpus files and -runs=100, for example, 70 mutated runs follow. With -runs=0 the
    // loop never starts.
    while ((maxRuns < 0 || executions < maxRuns) && clock.elapsed() < seconds * 1000) {
        run(mutate(corpus.at(rng.bounded(int(corpus.size()))), corpus, rng), executions, seed);
        ++executions;
    }
    // Reaching this line means no handled signal ended the process.
    std::printf("Done %lld runs in %lld s (seed %u, corpus %zu inputs, plain driver): no findings\n", executions,
                clock.elapsed() / 1000, seed, corpus.size());
    return 0;
}
