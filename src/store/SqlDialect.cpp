/*
 * Rewrites a statement from the program's dialect into SQLite's or PostgreSQL's in one
 * left-to-right scan, copying each character to the output unless one of the constructs applies.
 * readLiteral steps over quoted strings so nothing inside them changes, skipSpaces moves past
 * whitespace between tokens, and dateLiteral turns the text of a {d '...'} escape into the
 * engine's literal. The word state (whether the first word was select, a captured top count) lives
 * in translateSql's locals, so each call stands alone.
 */
#include "store/SqlDialect.h"

#include "store/DatabaseError.h"

#include <QDate>

namespace al3 {

namespace {

// Letters, digits and underscore make up a word, so the 10 of top 10 is read as a word of its own.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Reads a single-quoted literal starting at `pos` (on the opening quote);
// returns the index just past the closing quote and the literal's value.
qsizetype readLiteral(const QString &sql, qsizetype pos, QString *value)
{
    // Starts just past the opening quote; a doubled quote is one quote in the value and does not
    // end the literal, so 'it''s' yields it's and the index after the last quote.
    qsizetype i = pos + 1;
    while (i < sql.size()) {
        if (sql[i] == QLatin1Char('\'')) {
            if (i + 1 < sql.size() && sql[i + 1] == QLatin1Char('\'')) {
                if (value)
                    value->append(QLatin1Char('\''));
                i += 2;
                continue;
            }
            return i + 1;
        }
        if (value)
            value->append(sql[i]);
        ++i;
    }
    return i; // unterminated: the engine will report it
}

qsizetype skipSpaces(const QString &sql, qsizetype i)
{
    while (i < sql.size() && sql[i].isSpace())
        ++i;
    return i;
}

// {d 'mm/dd/yyyy'} (or an ISO date) as the engine's literal.
QString dateLiteral(const QString &text, Engine engine, const QString &statement)
{
    // A blank escape such as {d ''} or {d ' '} becomes null; otherwise mm/dd/yyyy is tried before
    // yyyy-mm-dd, and the result is quoted ISO text with the date keyword in front on PostgreSQL.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("null");
    QDate date = QDate::fromString(trimmed, QStringLiteral("MM/dd/yyyy"));
    if (!date.isValid())
        date = QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        throw DatabaseError(QStringLiteral("Invalid date: %1").arg(trimmed), statement);
    const QString iso = QLatin1Char('\'') + date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
    return engine == Engine::Postgres ? QStringLiteral("date ") + iso : iso;
}

} // namespace

QString translateSql(const QString &statement, Engine engine)
{
    QString out;
    out.reserve(statement.size() + 16);
    QString limit;
    bool firstWord = true;
    bool afterSelect = false;
    qsizetype i = 0;
    const qsizetype n = statement.size();
    while (i < n) {
        const QChar c = statement[i];
        if (c == QLatin1Char('\'')) {
            const qsizetype end = readLiteral(statement, i, nullptr);
            out += QStringView(statement).mid(i, end - i);
            i = end;
            continue;
        }
        if (c == QLatin1Char('"')) {
            // An unclosed quoted name runs to the end of the statement, and the whole span, quotes
            // included, is lowered.
            qsizetype end = statement.indexOf(QLatin1Char('"'), i + 1);
            if (end < 0)
                end = n - 1;
            out += QStringView(statement).mid(i, end - i + 1).toString().toLower();
            i = end + 1;
            continue;
        }
        if (c == QLatin1Char('{')) {
            qsizetype j = skipSpaces(statement, i + 1);
            // Only { d 'text' } with whitespace after the d and a closing brace counts as an
            // escape; any other brace is copied as it stands.
            if (j < n && statement[j].toLower() == QLatin1Char('d') && j + 1 < n && statement[j + 1].isSpace()) {
                j = skipSpaces(statement, j + 1);
                if (j < n && statement[j] == QLatin1Char('\'')) {
                    QString value;
                    qsizetype k = skipSpaces(statement, readLiteral(statement, j, &value));
                    if (k < n && statement[k] == QLatin1Char('}')) {
                        out += dateLiteral(value, engine, statement);
                        i = k + 1;
                        continue;
                    }
                }
            }
            out += c;
            ++i;
            continue;
        }
        if (isWordChar(c) && (i == 0 || !isWordChar(statement[i - 1]))) {
            qsizetype end = i;
            while (end < n && isWordChar(statement[end]))
                ++end;
            const QString word = statement.mid(i, end - i);
            const QString lower = word.toLower();
            i = end;
            if (lower == QLatin1String("al3data") && i < n && statement[i] == QLatin1Char('\\')) {
                out += QStringLiteral("al3data.");
                ++i;
            } else if (lower == QLatin1String("like") && engine == Engine::Postgres) {
                out += QStringLiteral("ilike");
            } else if (lower == QLatin1String("top") && afterSelect && limit.isEmpty()) {
                const qsizetype j = skipSpaces(statement, i);
                qsizetype k = j;
                while (k < n && statement[k].isDigit())
                    ++k;
                if (k > j) {
                    limit = statement.mid(j, k - j);
                    i = skipSpaces(statement, k);
                    afterSelect = false;
                    continue;
                }
                out += word;
            } else {
                out += word;
            }
            // Recomputed after every word, so any other word between select and top means no limit
            // is taken.
            afterSelect =
                (firstWord && lower == QLatin1String("select")) || (afterSelect && lower == QLatin1String("distinct"));
            firstWord = false;
            continue;
        }
        out += c;
        ++i;
    }
    if (!limit.isEmpty()) {
        while (!out.isEmpty() && (out.back().isSpace() || out.back() == QLatin1Char(';')))
            out.chop(1);
        out += QStringLiteral(" limit ") + limit;
    }
    return out;
}

} // namespace al3
