/*
 * Reduces a name to the words and initials it is compared by, and scores how alike two such names
 * are. NameWords::of cleans the text with rawWords, joins "MC" to the next word, writes
 * abbreviations out and drops noise words. similarity pairs words across the two names greedily by
 * wordSimilarity, which rests on editDistance, and weighs each word by its length. Both tables are
 * built on first use and only read afterwards.
 */
#include "format/NameWords.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <vector>

namespace al3 {

namespace {

// Words that say nothing about who is meant.
const QSet<QString> &noiseWords()
{
    static const QSet<QString> words = {
        // joining words
        QStringLiteral("AND"), QStringLiteral("THE"), QStringLiteral("OF"),
        // titles and generation suffixes
        QStringLiteral("MR"), QStringLiteral("MRS"), QStringLiteral("MS"), QStringLiteral("MISS"), QStringLiteral("DR"),
        QStringLiteral("JR"), QStringLiteral("SR"), QStringLiteral("II"), QStringLiteral("III"), QStringLiteral("IV"),
        QStringLiteral("MD"),
        // legal forms
        QStringLiteral("INC"), QStringLiteral("INCORPORATED"), QStringLiteral("LLC"), QStringLiteral("LLP"),
        QStringLiteral("LP"), QStringLiteral("PLLC"), QStringLiteral("CO"), QStringLiteral("COMPANY"),
        QStringLiteral("CORP"), QStringLiteral("CORPORATION"), QStringLiteral("LTD"), QStringLiteral("LIMITED"),
        QStringLiteral("SC"), QStringLiteral("PC")};
    return words;
}

// Abbreviations and nicknames, written out.
const QHash<QString, QString> &fullForms()
{
    // Each word is looked up once, before the noise check, so "ST" becomes "SAINT" and a full form
    // is never expanded again.
    static const QHash<QString, QString> forms = {
        {QStringLiteral("BROS"), QStringLiteral("BROTHERS")},
        {QStringLiteral("SVC"), QStringLiteral("SERVICE")},
        {QStringLiteral("SVCS"), QStringLiteral("SERVICES")},
        {QStringLiteral("ASSOC"), QStringLiteral("ASSOCIATES")},
        {QStringLiteral("INTL"), QStringLiteral("INTERNATIONAL")},
        {QStringLiteral("NATL"), QStringLiteral("NATIONAL")},
        {QStringLiteral("MFG"), QStringLiteral("MANUFACTURING")},
        {QStringLiteral("MGMT"), QStringLiteral("MANAGEMENT")},
        {QStringLiteral("CONSTR"), QStringLiteral("CONSTRUCTION")},
        {QStringLiteral("ST"), QStringLiteral("SAINT")},
        {QStringLiteral("MT"), QStringLiteral("MOUNT")},
        {QStringLiteral("FT"), QStringLiteral("FORT")},
        {QStringLiteral("WM"), QStringLiteral("WILLIAM")},
        {QStringLiteral("BILL"), QStringLiteral("WILLIAM")},
        {QStringLiteral("CHAS"), QStringLiteral("CHARLES")},
        {QStringLiteral("ROBT"), QStringLiteral("ROBERT")},
        {QStringLiteral("BOB"), QStringLiteral("ROBERT")},
        {QStringLiteral("THOS"), QStringLiteral("THOMAS")},
        {QStringLiteral("TOM"), QStringLiteral("THOMAS")},
        {QStringLiteral("JOS"), QStringLiteral("JOSEPH")},
        {QStringLiteral("JOE"), QStringLiteral("JOSEPH")},
        {QStringLiteral("JAS"), QStringLiteral("JAMES")},
        {QStringLiteral("JIM"), QStringLiteral("JAMES")},
        {QStringLiteral("GEO"), QStringLiteral("GEORGE")},
        {QStringLiteral("EDW"), QStringLiteral("EDWARD")},
        {QStringLiteral("MIKE"), QStringLiteral("MICHAEL")},
        {QStringLiteral("DAVE"), QStringLiteral("DAVID")},
        {QStringLiteral("DAN"), QStringLiteral("DANIEL")},
        {QStringLiteral("MATT"), QStringLiteral("MATTHEW")},
        {QStringLiteral("STEVE"), QStringLiteral("STEVEN")},
        {QStringLiteral("TONY"), QStringLiteral("ANTHONY")},
        {QStringLiteral("ANDY"), QStringLiteral("ANDREW")},
        {QStringLiteral("GREG"), QStringLiteral("GREGORY")},
        {QStringLiteral("RICK"), QStringLiteral("RICHARD")},
        {QStringLiteral("DICK"), QStringLiteral("RICHARD")},
        {QStringLiteral("CHUCK"), QStringLiteral("CHARLES")},
        {QStringLiteral("KATHY"), QStringLiteral("KATHERINE")},
        {QStringLiteral("PEGGY"), QStringLiteral("MARGARET")},
        {QStringLiteral("SUE"), QStringLiteral("SUSAN")},
        {QStringLiteral("JENNY"), QStringLiteral("JENNIFER")},
    };
    return forms;
}

// Upper-case letters and digits; accents dropped, "&" a word of its own,
// apostrophes closed up ("O'BRIEN"), every other character a word break.
QStringList rawWords(const QString &name)
{
    // Form D splits an accented letter into its base letter and a non-spacing mark, and the loop
    // drops the mark: "José" becomes "JOSE".
    const QString decomposed = name.normalized(QString::NormalizationForm_D).toUpper();
    QString cleaned;
    cleaned.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.isLetterOrNumber())
            cleaned += c;
        else if (c == u'&')
            cleaned += QStringLiteral(" AND ");
        else if (c == u'\'' || c.category() == QChar::Mark_NonSpacing)
            continue;
        else
            cleaned += u' ';
    }
    return cleaned.split(u' ', Qt::SkipEmptyParts);
}

double wordSimilarity(const QString &a, const QString &b)
{
    // Equal words return 1 before the division, which also covers two empty words where longer
    // would be 0. "SMITH" and "SMYTH" are one edit apart in five letters, which gives 0.8.
    if (a == b)
        return 1;
    const int longer = int(std::max(a.size(), b.size()));
    return std::max(0.0, 1.0 - double(NameWords::editDistance(a, b)) / longer);
}

double weight(const QString &word)
{
    // Words of one or two characters weigh as three, so "JO" weighs 3 and "JOHNSON" 7.
    return double(std::max<qsizetype>(word.size(), 3));
}

} // namespace

NameWords NameWords::of(const QString &name)
{
    NameWords result;
    const QStringList raw = rawWords(name);
    for (int i = 0; i < raw.size(); ++i) {
        QString word = raw.at(i);
        // MC is joined before the full-form and noise checks, so "MC DONALD" and "MCDONALD" give
        // the same word; ++i skips the word just taken.
        if (word == u"MC" && i + 1 < raw.size())
            word += raw.at(++i);
        word = fullForms().value(word, word);
        if (noiseWords().contains(word))
            continue;
        // Only a single letter becomes an initial; a single digit stays a word.
        if (word.size() == 1 && word.at(0).isLetter())
            result.initials_ += word;
        else
            result.words_ << word;
    }
    // A name of nothing but such words keeps them: "The Co" is still a name.
    if (result.isEmpty())
        for (const QString &word : raw)
            result.words_ << word;
    return result;
}

int NameWords::editDistance(const QString &a, const QString &b)
{
    const int n = int(a.size()), m = int(b.size());
    // before holds the row two back, which a swap of neighbours needs; previous holds the row
    // above, and current the one being filled.
    std::vector<int> before(m + 1), previous(m + 1), current(m + 1);
    for (int j = 0; j <= m; ++j)
        previous[j] = j;
    for (int i = 1; i <= n; ++i) {
        current[0] = i;
        for (int j = 1; j <= m; ++j) {
            const int cost = a.at(i - 1) == b.at(j - 1) ? 0 : 1;
            int best = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            // A swap of neighbours costs one edit: "SMIHT" to "SMITH" is 1, where insert, delete
            // and replace alone would need 2.
            if (i > 1 && j > 1 && a.at(i - 1) == b.at(j - 2) && a.at(i - 2) == b.at(j - 1))
                best = std::min(best, before[j - 2] + 1);
            current[j] = best;
        }
        // The swaps rotate the rows without copying, so previous becomes the finished row and
        // before the one above it. The oldest row is reused as current, and each of its cells is
        // written before it is read.
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return previous[m];
}

double NameWords::similarity(const NameWords &other) const
{
    if (words_.isEmpty() && other.words_.isEmpty())
        return !initials_.isEmpty() && initials_ == other.initials_ ? 1 : 0;

    // Pairs of words, most alike first; each word takes one partner at most.
    struct Pair {
        double alike;
        int mine, theirs;
    };
    std::vector<Pair> pairs;
    for (int i = 0; i < words_.size(); ++i)
        for (int j = 0; j < other.words_.size(); ++j)
            pairs.push_back({wordSimilarity(words_.at(i), other.words_.at(j)), i, j});
    // stable_sort keeps equally alike pairs in index order, so ties go to the earlier words of
    // this name.
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair &x, const Pair &y) { return x.alike > y.alike; });
    std::vector<bool> mineUsed(words_.size()), theirsUsed(other.words_.size());
    double got = 0, total = 0;
    for (const Pair &p : pairs) {
        // Words less than half alike are no partners: each stands alone below.
        if (p.alike < 0.5 || mineUsed[p.mine] || theirsUsed[p.theirs])
            continue;
        // The best remaining pair is taken first: "SMITH JOHN" against "JOHN SMYTH" pairs JOHN
        // with JOHN (1, weight 8) and SMITH with SMYTH (0.8, weight 10), which gives 16 of 18,
        // about 0.89.
        mineUsed[p.mine] = theirsUsed[p.theirs] = true;
        const double w = weight(words_.at(p.mine)) + weight(other.words_.at(p.theirs));
        got += p.alike * w;
        total += w;
    }

    // A word left alone on one side only is extra (half its weight); words
    // left on both sides disagree (full weight). It may also be written as an
    // initial on the other side.
    const bool bothLeft = std::count(mineUsed.begin(), mineUsed.end(), false) > 0 &&
                          std::count(theirsUsed.begin(), theirsUsed.end(), false) > 0;
    // These are copies, so each initial can stand for only one unpaired word and is removed once
    // used.
    QString myInitials = initials_, theirInitials = other.initials_;
    const auto alone = [&](const QStringList &words, const std::vector<bool> &used, QString &initialsThere) {
        for (int i = 0; i < words.size(); ++i) {
            if (used[i])
                continue;
            // "JOHN Q SMITH" against "SMITH, J": SMITH pairs fully (weight 10). JOHN is alone on
            // one side only, so it weighs 2 and earns 0.85 of that through J. The left-over Q
            // meets no initial there, so the total is 11.7 of 12, or 0.975.
            const double w = bothLeft ? weight(words.at(i)) : weight(words.at(i)) / 2;
            total += w;
            const qsizetype at = initialsThere.indexOf(words.at(i).at(0));
            if (at >= 0) {
                got += 0.85 * w;
                initialsThere.remove(at, 1);
            }
        }
    };
    alone(words_, mineUsed, theirInitials);
    alone(other.words_, theirsUsed, myInitials);
    // Initials on both sides that disagree count a little.
    if (!myInitials.isEmpty() && !theirInitials.isEmpty()) {
        bool shared = false;
        for (const QChar c : myInitials)
            shared = shared || theirInitials.contains(c);
        if (!shared)
            total += 1;
    }
    return total > 0 ? got / total : 0;
}

} // namespace al3
