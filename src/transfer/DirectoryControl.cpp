/*
 * Lists, creates, removes and renames files for the transfer run. listFiles splits the text into a
 * folder and a pattern, checks the folder, collects the matching regular files through QDir and
 * sorts them. On systems other than Windows it walks the folder again with std::filesystem to find
 * names whose bytes do not survive decoding to text. Patterns become anchored, case-insensitive
 * regular expressions.
 */
#include "transfer/DirectoryControl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace al3::DirectoryControl {

namespace {

std::filesystem::path fsPath(const QString &path)
{
#ifdef Q_OS_WIN
    // On Windows the path goes in as a wide string with backslashes; elsewhere as the bytes QFile
    // uses for file names, so std::filesystem reaches the same file QFile would.
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QRegularExpression patternExpression(const QString &pattern)
{
    QString expression;
    // Every character other than * and ? is escaped. "a.b*" becomes a\.b.*, so a dot matches only
    // a dot.
    for (const QChar c : pattern) {
        if (c == QLatin1Char('*'))
            expression += QStringLiteral(".*");
        else if (c == QLatin1Char('?'))
            expression += QLatin1Char('.');
        else
            expression += QRegularExpression::escape(QString(c));
    }
    // Anchoring makes the whole name match; DotMatchesEverything lets * span any character,
    // including a line break.
    return QRegularExpression(QRegularExpression::anchoredPattern(expression),
                              QRegularExpression::CaseInsensitiveOption |
                                  QRegularExpression::DotMatchesEverythingOption);
}

bool isPattern(const QString &text)
{
    return text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?'));
}

} // namespace

Error::Error(const QString &message, const QString &path) : al3::Error(message), path_(path) {}

bool matchesPattern(const QString &fileName, const QString &pattern)
{
    if (patternExpression(pattern).match(fileName).hasMatch())
        return true;
    const QString dotStar = QStringLiteral(".*");
    // For "*.*" and the name "README", the first match fails for lack of a dot. The pattern ends
    // in ".*" and the name has no dot, so "*" is tried and matches, and the result is true.
    return pattern.endsWith(dotStar) && !fileName.contains(QLatin1Char('.')) &&
           patternExpression(pattern.chopped(dotStar.size())).match(fileName).hasMatch();
}

QStringList listFiles(const QString &folderAndPattern, QStringList *unusableNames)
{
    const QString text = QDir::fromNativeSeparators(folderAndPattern);
    QString folder = text;
    QString pattern;
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    if (isPattern(text.mid(slash + 1))) {
        pattern = text.mid(slash + 1);
        folder = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : text.left(slash);
    }
    if (folder.isEmpty())
        throw Error(QStringLiteral("No folder given to list"), folderAndPattern);
    const QFileInfo info(folder);
    if (!info.isDir())
        throw Error(QStringLiteral("Folder \"%1\" does not exist").arg(QDir::toNativeSeparators(folder)), folder);
    if (!info.isReadable())
        throw Error(QStringLiteral("Folder \"%1\" cannot be read").arg(QDir::toNativeSeparators(folder)), folder);

    const QDir dir(folder);
    QStringList files;
    // QDir::Files without Hidden or System leaves folders, hidden files and system files out.
    // NoSort is used because the list is sorted below.
    for (const QString &name : dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort)) {
        if (pattern.isEmpty() || matchesPattern(name, pattern))
            files << dir.filePath(name);
    }
    // Letter case is ignored first, and ties fall back to exact comparison, so the order is total.
    // "A.txt" and "a.txt" compare equal folded; then "A.txt" comes first by code unit.
    std::sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
#ifndef Q_OS_WIN
    // Names are bytes here; one that does not decode cannot be opened through
    // its decoded text, and the listing above passes over it without a word.
    if (unusableNames) {
        std::error_code error;
        // A read error ends the walk quietly, keeping the names found so far.
        for (std::filesystem::directory_iterator it(fsPath(folder), error), end; !error && it != end;
             it.increment(error)) {
            const std::string raw = it->path().filename().native();
            const QByteArray bytes(raw.data(), qsizetype(raw.size()));
            // A name whose bytes come back unchanged after decoding and encoding again was already
            // listed above. Names starting with a dot are hidden, as in the QDir listing.
            if (bytes.startsWith('.') || QFile::encodeName(QFile::decodeName(bytes)) == bytes)
                continue; // hidden, or listed above
            std::error_code typeError;
            if (!it->is_regular_file(typeError))
                continue;
            // fromUtf8 puts U+FFFD in place of invalid bytes, giving a name to report rather than
            // one that opens the file.
            const QString shown = QString::fromUtf8(bytes);
            if (pattern.isEmpty() || matchesPattern(shown, pattern))
                *unusableNames << dir.filePath(shown);
        }
        unusableNames->sort(Qt::CaseInsensitive);
    }
#endif
    return files;
}

bool ensureDirectory(const QString &folder)
{
    if (QFileInfo(folder).isDir())
        return true;
    // mkdir makes one level only and returns false when the parent is missing or creation fails.
    return QDir().mkdir(folder);
}

bool removeFile(const QString &path)
{
    const QFileInfo info(path);
    // A dangling symlink reports exists() as false but isSymLink() as true, so it is removed
    // rather than taken as already gone.
    if (!info.exists() && !info.isSymLink())
        return true;
    // A symlink to a folder is removed as a link; a real folder is refused.
    if (info.isDir() && !info.isSymLink())
        return false;
    return QFile::remove(path);
}

bool renameFile(const QString &from, const QString &to)
{
    const QFileInfo source(from);
    if (!source.exists() || source.isDir())
        return false;
    std::error_code error;
    // rename replaces a file already at the target. With the error_code overload, a failure
    // returns false instead of throwing.
    std::filesystem::rename(fsPath(from), fsPath(to), error);
    return !error;
}

} // namespace al3::DirectoryControl
