/*
 * Checks the DirectoryControl functions against a download folder that init rebuilds before every
 * test: listing files by folder or wildcard pattern, reporting names that are not valid text,
 * matching names against patterns, creating a folder one level deep, and removing and renaming
 * single files. Each data-driven test pairs a _data function that adds rows with a test function
 * that fetches them by column name, so the column names in each pair must stay identical. Tests
 * may change the folder freely, since the next init replaces it.
 */
#include "transfer/DirectoryControl.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace dc = al3::DirectoryControl;

namespace {

// A QVERIFY2 failure inside this void helper returns only from the helper, so the calling test
// goes on and then fails on the missing file.
void touch(const QString &path, const QByteArray &data = "x")
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(data);
}

} // namespace

class TestDirectoryControl : public QObject {
    Q_OBJECT

private slots:
    void init();

    void listFiles_data();
    void listFiles();
    void listMissingFolderFails();
    void namesThatAreNoTextAreReported();
    void matchesPattern_data();
    void matchesPattern();

    void ensureDirectory_data();
    void ensureDirectory();
    void removeFile();
    void renameFile();

private:
    // Reassigned in init, which deletes the previous QTemporaryDir and, with it, that test's
    // files.
    std::unique_ptr<QTemporaryDir> tmp_;
    QString path(const QString &name) const { return tmp_->filePath(name); }
};

void TestDirectoryControl::init()
{
    tmp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(tmp_->isValid());
    // A download folder: files of both cases, one without extension, a
    // hidden file, a folder that matches the pattern and a file inside it.
    QVERIFY(QDir(tmp_->path()).mkpath(QStringLiteral("dl/sub.al3")));
    // The hidden file and the sub.al3 folder both match *.al3 yet are absent from every expected
    // list, and inner.al3 shows that the listing does not descend into subfolders.
    for (const char *name : {"b.al3", "A.AL3", "c.txt", "noext", ".hidden.al3", "sub.al3/inner.al3"})
        touch(path(QStringLiteral("dl/") + QLatin1String(name)));
#ifdef Q_OS_UNIX
    // On Unix a named pipe that matches *.al3 is added too; it is never expected, so listing must
    // keep only regular files.
    QCOMPARE(::mkfifo(QFile::encodeName(path(QStringLiteral("dl/pipe.al3"))).constData(), 0600), 0);
#endif
}

void TestDirectoryControl::listFiles_data()
{
    QTest::addColumn<QString>("given");     // under the test folder
    QTest::addColumn<QStringList>("names"); // expected, in order, under dl/
    QTest::newRow("folder only") << "dl" << QStringList{"A.AL3", "b.al3", "c.txt", "noext"};
    QTest::newRow("folder with trailing slash") << "dl/" << QStringList{"A.AL3", "b.al3", "c.txt", "noext"};
    QTest::newRow("extension, case ignored") << "dl/*.al3" << QStringList{"A.AL3", "b.al3"};
    QTest::newRow("question mark") << "dl/?.txt" << QStringList{"c.txt"};
    // A trailing .* still keeps noext, so it also matches names without an extension.
    QTest::newRow("star dot star") << "dl/*.*" << QStringList{"A.AL3", "b.al3", "c.txt", "noext"};
    QTest::newRow("prefix") << "dl/b*" << QStringList{"b.al3"};
    QTest::newRow("no match") << "dl/x*" << QStringList{};
}

void TestDirectoryControl::listFiles()
{
    QFETCH(QString, given);
    QFETCH(QStringList, names);
    QStringList expected;
    for (const QString &name : names)
        expected << path(QStringLiteral("dl/") + name);
    // The result holds full paths in this order, built the same way path() joins them.
    QCOMPARE(dc::listFiles(path(given)), expected);
}

void TestDirectoryControl::namesThatAreNoTextAreReported()
{
#ifdef Q_OS_UNIX
    // A name that is not valid UTF-8 only makes sense when file names are encoded as UTF-8, which
    // this comparison of é's encoding checks.
    if (QFile::encodeName(QStringLiteral("\u00e9")) != QByteArray("\xC3\xA9"))
        QSKIP("file names are not UTF-8 here");
    // A name in an old 8-bit code page: no UTF-8 text names it.
    const QByteArray raw = QFile::encodeName(path(QStringLiteral("dl/"))) + "caf\xE9.al3";
    // The raw POSIX open creates the file from bytes, since no QString encodes back to this name.
    const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
    QStringList unusable;
    QCOMPARE(dc::listFiles(path(QStringLiteral("dl/*.al3")), &unusable),
             QStringList({path(QStringLiteral("dl/A.AL3")), path(QStringLiteral("dl/b.al3"))}));
    // The unusable name is kept out of the result and reported with its bad byte replaced by
    // U+FFFD.
    QCOMPARE(unusable, QStringList{path(QStringLiteral("dl/caf\uFFFD.al3"))});
    // Cleared so the next check sees only what the second call adds: a pattern the bad name does
    // not match reports nothing.
    unusable.clear();
    dc::listFiles(path(QStringLiteral("dl/*.txt")), &unusable);
    QVERIFY(unusable.isEmpty());
#endif
}

void TestDirectoryControl::listMissingFolderFails()
{
    for (const QString &given :
         {path(QStringLiteral("nothere")), path(QStringLiteral("nothere/*.al3")), path(QStringLiteral("dl/c.txt"))}) {
        try {
            dc::listFiles(given);
            QFAIL(qPrintable(given + QStringLiteral(" listed")));
        } catch (const dc::Error &e) {
            // The error's path must be a prefix of the argument and appear in the message in
            // native-separator form.
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(e.path())) && given.startsWith(e.path()),
                     qPrintable(e.message()));
        }
    }
}

void TestDirectoryControl::matchesPattern_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("matches");
    QTest::newRow("star") << "anything.dat"
                          << "*" << true;
    QTest::newRow("extension") << "X.DAT"
                               << "*.dat" << true;
    QTest::newRow("wrong extension") << "x.dat1"
                                     << "*.dat" << false;
    QTest::newRow("question mark is one character") << "ab.dat"
                                                    << "?.dat" << false;
    // Every character except * and ? is literal, so +, ( and [ ] have no regular-expression or set
    // meaning.
    QTest::newRow("regex characters are literal") << "a+b(1).dat"
                                                  << "a+b(1).*" << true;
    QTest::newRow("brackets are literal") << "[x].dat"
                                          << "[x].dat" << true;
    QTest::newRow("brackets are not a set") << "x.dat"
                                            << "[x].dat" << false;
    // A trailing .* also matches a name with no dot, but the part before it must still match, as
    // abd against abc.* shows.
    QTest::newRow("dot star matches no extension") << "README"
                                                   << "*.*" << true;
    QTest::newRow("name dot star without extension") << "abc"
                                                     << "abc.*" << true;
    QTest::newRow("name dot star other name") << "abd"
                                              << "abc.*" << false;
}

void TestDirectoryControl::matchesPattern()
{
    QFETCH(QString, name);
    QFETCH(QString, pattern);
    QFETCH(bool, matches);
    QCOMPARE(dc::matchesPattern(name, pattern), matches);
}

void TestDirectoryControl::ensureDirectory_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("exists");
    // exists is both the expected return and whether the folder is there afterwards.
    QTest::newRow("existing") << "dl" << true;
    QTest::newRow("one new level") << "dl/backup" << true;
    QTest::newRow("one new level, trailing slash") << "dl/restore/" << true;
    QTest::newRow("parent missing") << "download/backup" << false;
    QTest::newRow("a file is in the way") << "dl/c.txt" << false;
}

void TestDirectoryControl::ensureDirectory()
{
    QFETCH(QString, folder);
    QFETCH(bool, exists);
    QCOMPARE(dc::ensureDirectory(path(folder)), exists);
    QCOMPARE(QFileInfo(path(folder)).isDir(), exists);
    // Checked after every row: the parent-missing row must leave no download folder, so at most
    // the last level is created.
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("download"))));
}

void TestDirectoryControl::removeFile()
{
    QVERIFY(dc::removeFile(path(QStringLiteral("dl/b.al3"))));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("dl/b.al3"))));
    QVERIFY(dc::removeFile(path(QStringLiteral("dl/b.al3")))); // already gone: not a failure
    // A folder is not removed, and the file inside it survives.
    QVERIFY(!dc::removeFile(path(QStringLiteral("dl/sub.al3"))));
    QVERIFY(QFileInfo::exists(path(QStringLiteral("dl/sub.al3/inner.al3"))));
}

void TestDirectoryControl::renameFile()
{
    const QString from = path(QStringLiteral("dl/c.txt"));
    QVERIFY(dc::renameFile(from, path(QStringLiteral("dl/8_2_2007_0"))));
    QVERIFY(!QFileInfo::exists(from));

    // A file left by an earlier run under the new name is replaced.
    touch(path(QStringLiteral("dl/new.txt")), "new");
    // The target already exists from the rename above, so it must be replaced and hold the
    // source's content.
    QVERIFY(dc::renameFile(path(QStringLiteral("dl/new.txt")), path(QStringLiteral("dl/8_2_2007_0"))));
    QFile renamed(path(QStringLiteral("dl/8_2_2007_0")));
    QVERIFY(renamed.open(QIODevice::ReadOnly));
    QCOMPARE(renamed.readAll(), QByteArray("new"));

    // A missing source, a folder as source and a folder as target all return false, and the last
    // leaves the source in place.
    QVERIFY(!dc::renameFile(path(QStringLiteral("dl/missing")), path(QStringLiteral("dl/other"))));
    QVERIFY(!dc::renameFile(path(QStringLiteral("dl/sub.al3")), path(QStringLiteral("dl/moved"))));
    QVERIFY(!dc::renameFile(path(QStringLiteral("dl/noext")), path(QStringLiteral("dl/sub.al3"))));
    QVERIFY(QFileInfo::exists(path(QStringLiteral("dl/noext"))));
}

QTEST_GUILESS_MAIN(TestDirectoryControl)
#include "tst_directorycontrol.moc"
