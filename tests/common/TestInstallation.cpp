/*
 * Builds an installation tree in a temporary folder: the constructor makes Program/Data,
 * Program/Html and download, copies the pages from the source tree's resources/html into
 * Program/Html, and writes Data.INI when a database is given. The other methods then write pages
 * and Data.INI, copy the built program and fixtures into the tree, and list the files waiting in
 * download.
 */
#include "TestInstallation.h"

#include "TestDatabase.h"

#include <QDir>
#include <QFile>

namespace al3::test {

namespace {

void writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    // A failed open or a short write aborts the whole test run through qFatal instead of
    // returning.
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

TestInstallation::TestInstallation(const TestDatabase *db)
{
    QDir dir(root_.path());
    // mkpath also makes the missing parents, so Program is created by the first entry.
    for (const char *folder : {"Program/Data", "Program/Html", "download"})
        dir.mkpath(QLatin1String(folder));
    const QDir pages(QStringLiteral(AL3_SOURCE_DIR "/resources/html"));
    for (const QString &name : pages.entryList(QDir::Files))
        QFile::copy(pages.filePath(name), htmlFolder() + QLatin1Char('/') + name);
    // CONTYPE is written as 1 for SQLite and 0 for PostgreSQL; DATA is the folder or URI from
    // dataPath().
    if (db)
        writeDataIni(QStringLiteral("[SERVER]\nCONTYPE=%1\n[PATHS]\nDATA=%2\n")
                         .arg(db->engine() == Engine::Sqlite ? 1 : 0)
                         .arg(db->dataPath())
                         .toUtf8());
}

void TestInstallation::writeDataIni(const QByteArray &text)
{
    writeFile(programFolder() + QStringLiteral("/Data.INI"), text);
}

void TestInstallation::writeHtml(const QString &name, const QByteArray &text)
{
    writeFile(htmlFolder() + QLatin1Char('/') + name, text);
}

QString TestInstallation::installProgram()
{
    const QString program = programFolder() + QStringLiteral("/al3import");
    // A copy already present is kept; otherwise the build's al3import is copied, and a failed copy
    // yields an empty string.
    if (!QFile::exists(program) && !QFile::copy(QStringLiteral(AL3_BINARY_DIR "/al3import"), program))
        return QString();
    // The owner execute bit is added to whatever permissions the copy already has.
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    return program;
}

QString TestInstallation::deliver(const QString &fixture, const QString &folder, const QString &name)
{
    QDir(root_.path()).mkpath(folder);
    const QString target = path(folder + QLatin1Char('/') + name);
    // QFile::copy does not overwrite, so an earlier file of that name is removed first.
    QFile::remove(target);
    if (!QFile::copy(fixture, target))
        qFatal("cannot copy %s", qPrintable(fixture));
    return target;
}

QStringList TestInstallation::waiting() const
{
    // Only regular files are listed, sorted by name.
    return QDir(downloadFolder()).entryList(QDir::Files, QDir::Name);
}

} // namespace al3::test
