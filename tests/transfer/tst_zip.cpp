/*
 * Checks ZipArchive, which keeps daily zip archives of delivered files. The tests cover adding
 * files under their bare names with numbered copies for repeated names, removing and extracting
 * listed entries, extracting everything, and the errors raised for locked, corrupt or hostile
 * archives. init creates fresh in, in/other and backup folders before each test. makeArchive
 * writes archives straight through libzip, so tests can hold entry names ZipArchive never adds,
 * such as parent steps or absolute paths. Refused operations are checked both through the thrown
 * Error's archive, entry and message and by confirming that nothing was written to disk.
 */
#include "transfer/ZipArchive.h"

#include <QDirIterator>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QtTest>

#include <zip.h>

using al3::ZipArchive;

namespace {

using Entries = QList<QPair<QString, QByteArray>>;

// Builds an archive entry by entry, names as given: the way a hostile
// archive from elsewhere would look.
void makeArchive(const QString &path, const Entries &entries)
{
    int code = 0;
    // ZIP_TRUNCATE discards any archive already at the path, so each call starts empty.
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    QVERIFY2(za, "cannot create test archive");
    for (const auto &[name, data] : entries) { // the buffers live until zip_close below
        // The last argument 0 leaves ownership of the bytes with the caller.
        zip_source_t *src = zip_source_buffer(za, data.constData(), zip_uint64_t(data.size()), 0);
        QVERIFY(src);
        // Names go in as UTF-8 exactly as given, backslashes and .. included.
        QVERIFY2(zip_file_add(za, name.toUtf8().constData(), src, 0) >= 0, qPrintable(name));
    }
    QCOMPARE(zip_close(za), 0);
}

QString writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(data);
    return path;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A missing file reads as <missing>, which no test content equals, so it never matches an
    // empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList filesUnder(const QString &root)
{
    QStringList found;
    // Hidden files are included so a leftover lock such as .day.zip.lock is seen; relative paths
    // are sorted for stable comparison.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(root).relativeFilePath(it.next());
    found.sort();
    return found;
}

} // namespace

class TestZip : public QObject {
    Q_OBJECT

private slots:
    void init();

    void dailyArchiveName_data();
    void dailyArchiveName();

    void addCreatesArchiveWithBareNames();
    void sameNameGetsDistinctEntry();
    void failedAddLeavesArchiveIntact_data();
    void failedAddLeavesArchiveIntact();
    void addToMissingFolderFails();
    void emptyLockOfAKilledWriterDoesNotBlock();

    void deleteListedEntries();
    void deletingLastEntryRemovesArchive();
    void extractListedEntries();
    void extractAllInArchiveOrder();
    void missingArchiveReadsEmpty();
    void corruptArchiveIsAnError();

    void safeRelativePath_data();
    void safeRelativePath();
    void hostileArchiveExtractsNothing_data();
    void hostileArchiveExtractsNothing();
    void expansionPastTheLimitExtractsNothing();

private:
    std::unique_ptr<QTemporaryDir> tmp_;
    QString path(const QString &name) const { return tmp_->filePath(name); }
};

void TestZip::init()
{
    tmp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(tmp_->isValid());
    QVERIFY(QDir(tmp_->path()).mkpath(QStringLiteral("in/other")));
    QVERIFY(QDir(tmp_->path()).mkpath(QStringLiteral("backup")));
}

void TestZip::dailyArchiveName_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("name");
    // The name is month, day and year joined by underscores, without leading zeros, plus .zip.
    QTest::newRow("single digits") << QDate(2007, 8, 2) << "8_2_2007.zip";
    QTest::newRow("double digits") << QDate(2007, 12, 25) << "12_25_2007.zip";
    QTest::newRow("january ninth") << QDate(2024, 1, 9) << "1_9_2024.zip";
    // An invalid date gives an empty name.
    QTest::newRow("invalid date") << QDate() << "";
}

void TestZip::dailyArchiveName()
{
    QFETCH(QDate, day);
    QFETCH(QString, name);
    QCOMPARE(al3::dailyArchiveName(day), name);
    // chopped(4) drops .zip; chopped(0) keeps the empty name, since Qt does not allow chopping
    // more than a string holds.
    QCOMPARE(al3::dailyArchiveBaseName(day), name.chopped(name.isEmpty() ? 0 : 4));
}

void TestZip::addCreatesArchiveWithBareNames()
{
    const QString archive = path(QStringLiteral("backup/8_2_2007.zip"));
    ZipArchive zip;
    // The file from in/other is stored under its file name alone.
    zip.add(archive, {writeFile(path(QStringLiteral("in/A1.DAT")), "first"),
                      writeFile(path(QStringLiteral("in/other/B2.DAT")), "second")});
    QVERIFY(QFileInfo::exists(archive));
    QCOMPARE(zip.entryNames(archive), QStringList({"A1.DAT", "B2.DAT"}));

    // A later run of the same day adds to the archive.
    zip.add(archive, {writeFile(path(QStringLiteral("in/C3.DAT")), "third")});
    // The later add keeps the existing entries, bringing the count to three.
    QCOMPARE(zip.count(archive), 3);
    QCOMPARE(zip.entryName(archive, 2), QStringLiteral("C3.DAT"));
    // Indexes are zero-based; an index past the end or a negative one gives an empty name, not an
    // error.
    QCOMPARE(zip.entryName(archive, 3), QString());
    QCOMPARE(zip.entryName(archive, -1), QString());
    QVERIFY(filesUnder(path(QStringLiteral("backup"))) == QStringList({"8_2_2007.zip"})); // no lock or temp left
}

// A writer killed between creating its lock file and writing its owner into it
// leaves an empty file: the next writer takes it over instead of waiting.
void TestZip::emptyLockOfAKilledWriterDoesNotBlock()
{
    const QString archive = path(QStringLiteral("backup/8_2_2007.zip"));
    // The lock is the archive's name with a leading dot and a .lock suffix, in the same folder; it
    // is left empty and dated ten seconds back.
    QFile lock(path(QStringLiteral("backup/.8_2_2007.zip.lock")));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-10), QFileDevice::FileModificationTime));
    lock.close();
    ZipArchive zip(200);
    zip.add(archive, {writeFile(path(QStringLiteral("in/A1.DAT")), "first")});
    QCOMPARE(zip.entryNames(archive), QStringList({"A1.DAT"}));
}

void TestZip::sameNameGetsDistinctEntry()
{
    // Carriers reuse names every day: no copy as delivered may be lost.
    const QString archive = path(QStringLiteral("backup/day.zip"));
    ZipArchive zip;
    QCOMPARE(zip.add(archive, {writeFile(path(QStringLiteral("in/X.DAT")), "old"),
                               writeFile(path(QStringLiteral("in/Y.DAT")), "y")}),
             QStringList({"X.DAT", "Y.DAT"}));
    // The copy number goes before the extension: X.DAT becomes X~2.DAT.
    QCOMPARE(zip.add(archive, {writeFile(path(QStringLiteral("in/other/X.DAT")), "new")}), QStringList({"X~2.DAT"}));
    // Letter case is ignored (the names land in one folder on extraction), and
    // two files of one name in one call differ too.
    QCOMPARE(zip.add(archive, {writeFile(path(QStringLiteral("in/x.dat")), "third"),
                               writeFile(path(QStringLiteral("in/other/x.dat")), "fourth")}),
             QStringList({"x~3.dat", "x~4.dat"}));
    QCOMPARE(zip.add(archive, {writeFile(path(QStringLiteral("in/DL00001")), "a")}), QStringList({"DL00001"}));
    // Without an extension the copy number is appended at the end.
    QCOMPARE(zip.add(archive, {writeFile(path(QStringLiteral("in/other/DL00001")), "b")}), QStringList({"DL00001~2"}));
    QCOMPARE(zip.count(archive), 7);
    // Every numbered copy extracts to its own file, and the count returned is seven.
    QCOMPARE(zip.extractAll(archive, path(QStringLiteral("out"))), 7);
    QCOMPARE(readFile(path(QStringLiteral("out/X.DAT"))), QByteArray("old"));
    QCOMPARE(readFile(path(QStringLiteral("out/X~2.DAT"))), QByteArray("new"));
    QCOMPARE(readFile(path(QStringLiteral("out/x~4.dat"))), QByteArray("fourth"));
    QCOMPARE(readFile(path(QStringLiteral("out/DL00001~2"))), QByteArray("b"));
}

void TestZip::failedAddLeavesArchiveIntact_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("missing file") << "missing";
    QTest::newRow("folder instead of file") << "folder";
    QTest::newRow("name leaving the folder") << "dotdot";
    QTest::newRow("archive locked by another writer") << "locked";
    QTest::newRow("archive is not a zip") << "corrupt";
}

void TestZip::failedAddLeavesArchiveIntact()
{
    QFETCH(QString, fault);
    const QString archive = path(QStringLiteral("backup/day.zip"));
    ZipArchive zip(200);
    // The archive holds either plain text or one real entry, and its bytes are saved to show that
    // a failed add changes nothing.
    if (fault == QLatin1String("corrupt"))
        writeFile(archive, "this is not a zip archive");
    else
        zip.add(archive, {writeFile(path(QStringLiteral("in/KEEP.DAT")), "keep")});
    const QByteArray before = readFile(archive);

    QStringList files{writeFile(path(QStringLiteral("in/GOOD.DAT")), "good")};
    QString culprit;
    std::unique_ptr<QLockFile> otherWriter;
    if (fault == QLatin1String("missing"))
        culprit = path(QStringLiteral("in/NOPE.DAT"));
    else if (fault == QLatin1String("folder"))
        culprit = path(QStringLiteral("in/other"));
    else if (fault == QLatin1String("dotdot"))
        culprit = writeFile(path(QStringLiteral("in/..\\EVIL.DAT")), "x");
    if (!culprit.isEmpty())
        files << culprit;
    if (fault == QLatin1String("locked")) {
        otherWriter = std::make_unique<QLockFile>(path(QStringLiteral("backup/.day.zip.lock")));
        // tryLock(0) takes the lock without waiting, so add finds the archive held by another
        // writer.
        QVERIFY(otherWriter->tryLock(0));
    }

    try {
        zip.add(archive, files);
        QFAIL("Add did not fail");
    } catch (const ZipArchive::Error &e) {
        QCOMPARE(e.archive(), archive);
        // The entry is the culprit file, or empty for the lock and corrupt cases where no file is
        // at fault.
        QCOMPARE(e.entry(), culprit);
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(archive)), qPrintable(e.message()));
        if (!culprit.isEmpty())
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(culprit)), qPrintable(e.message()));
    }
    // The archive's bytes are unchanged, so add leaves no partial result.
    QCOMPARE(readFile(archive), before);
    const QStringList left = filesUnder(path(QStringLiteral("backup")));
    // Only the other writer's lock may remain; add leaves no lock or temporary file of its own.
    QCOMPARE(left, QStringList(fault == QLatin1String("locked") ? QStringList{".day.zip.lock", "day.zip"}
                                                                : QStringList{"day.zip"}));

    if (otherWriter) { // once the other writer is done, the add goes through
        otherWriter->unlock();
        zip.add(archive, files);
        // After the unlock the same files go in, GOOD.DAT after KEEP.DAT.
        QCOMPARE(zip.entryNames(archive), QStringList({"KEEP.DAT", "GOOD.DAT"}));
    }
}

void TestZip::addToMissingFolderFails()
{
    const QString archive = path(QStringLiteral("nofolder/day.zip"));
    ZipArchive zip;
    QVERIFY_THROWS_EXCEPTION(ZipArchive::Error, zip.add(archive, {writeFile(path(QStringLiteral("in/A.DAT")), "a")}));
    // Add does not create the archive's folder.
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("nofolder"))));
}

void TestZip::deleteListedEntries()
{
    const QString archive = path(QStringLiteral("backup/day.zip"));
    makeArchive(archive, {{"A.DAT", "a"}, {"B.DAT", "b"}, {"C.DAT", "c"}});
    ZipArchive zip;
    // remove returns how many listed names it deleted; unknown names are skipped, not errors.
    QCOMPARE(zip.remove(archive, {"C.DAT", "NOT-THERE.DAT", "A.DAT"}), 2);
    QCOMPARE(zip.entryNames(archive), QStringList({"B.DAT"}));
    const QByteArray before = readFile(archive);
    QCOMPARE(zip.remove(archive, {"NOT-THERE.DAT"}), 0);
    // A remove that deletes nothing leaves the file unchanged byte for byte.
    QCOMPARE(readFile(archive), before);
    // A missing archive deletes nothing and raises no error.
    QCOMPARE(zip.remove(path(QStringLiteral("backup/none.zip")), {"B.DAT"}), 0);
}

void TestZip::deletingLastEntryRemovesArchive()
{
    const QString archive = path(QStringLiteral("backup/day.zip"));
    makeArchive(archive, {{"A.DAT", "a"}});
    ZipArchive zip;
    QCOMPARE(zip.remove(archive, {"A.DAT"}), 1);
    // Deleting the last entry deletes the archive file, which then counts as zero entries.
    QVERIFY(!QFileInfo::exists(archive));
    QCOMPARE(zip.count(archive), 0);
}

void TestZip::extractListedEntries()
{
    const QString archive = path(QStringLiteral("backup/day.zip"));
    makeArchive(archive, {{"A.DAT", "a"}, {"B.DAT", "b"}, {"C.DAT", "c"}});
    const QString target = path(QStringLiteral("restore/8_2_2007"));
    QVERIFY(QDir().mkpath(target));
    writeFile(target + QStringLiteral("/C.DAT"), "stale copy");

    ZipArchive zip;
    // Listed names missing from the archive are skipped, the stale target file is overwritten, and
    // the count covers only what was written.
    QCOMPARE(zip.extract(archive, {"C.DAT", "LATER.DAT", "A.DAT"}, target), 2);
    QCOMPARE(filesUnder(target), QStringList({"A.DAT", "C.DAT"}));
    QCOMPARE(readFile(target + QStringLiteral("/C.DAT")), QByteArray("c"));
    QCOMPARE(zip.count(archive), 3); // extracting leaves the archive alone
}

void TestZip::extractAllInArchiveOrder()
{
    const QString archive = path(QStringLiteral("backup/day.zip"));
    // The backslash name and the dir/ folder entry test separator and folder handling, and the
    // archive order differs from sorted order.
    makeArchive(archive, {{"Z.DAT", "z"}, {"sub\\N.DAT", "nested"}, {"dir/", ""}, {"A.DAT", "a"}});
    const QString target = path(QStringLiteral("restore/full_restore"));
    ZipArchive zip;
    // The folder entry is counted among the four although it yields a folder, not a file.
    QCOMPARE(zip.extractAll(archive, target), 4);
    // Entry names are reported with backslashes turned into slashes.
    QCOMPARE(zip.entryNames(archive), QStringList({"Z.DAT", "sub/N.DAT", "dir/", "A.DAT"}));
    QCOMPARE(filesUnder(target), QStringList({"A.DAT", "Z.DAT", "sub/N.DAT"}));
    QVERIFY(QFileInfo(target + QStringLiteral("/dir")).isDir());
    QCOMPARE(readFile(target + QStringLiteral("/sub/N.DAT")), QByteArray("nested"));
}

void TestZip::missingArchiveReadsEmpty()
{
    const QString archive = path(QStringLiteral("backup/none.zip"));
    ZipArchive zip;
    QCOMPARE(zip.count(archive), 0);
    QCOMPARE(zip.entryNames(archive), QStringList());
    QCOMPARE(zip.extract(archive, {"A.DAT"}, path(QStringLiteral("out"))), 0);
    QCOMPARE(zip.extractAll(archive, path(QStringLiteral("out"))), 0);
    QVERIFY(!QFileInfo::exists(archive));
}

void TestZip::corruptArchiveIsAnError()
{
    // The content is 300 bytes that are not a zip; the error message must name the file.
    const QString archive = writeFile(path(QStringLiteral("backup/Thumbs.db")), QByteArray(300, 'x'));
    ZipArchive zip;
    try {
        zip.extractAll(archive, path(QStringLiteral("out")));
        QFAIL("no error");
    } catch (const ZipArchive::Error &e) {
        QVERIFY2(e.message().contains(QStringLiteral("Thumbs.db")), qPrintable(e.message()));
    }
    // count throws for a corrupt archive, while a missing one counts zero.
    QVERIFY_THROWS_EXCEPTION(ZipArchive::Error, zip.count(archive));
}

void TestZip::safeRelativePath_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("relative"); // empty: refused
    QTest::newRow("bare name") << "A1.DAT"
                               << "A1.DAT";
    QTest::newRow("backslash folder") << "sub\\A1.DAT"
                                      << "sub/A1.DAT";
    // Inner .. steps that stay inside are resolved, and empty and . segments are dropped.
    QTest::newRow("dot dot inside") << "a/b/../c.txt"
                                    << "a/c.txt";
    QTest::newRow("dot segments") << "./a//b.txt"
                                  << "a/b.txt";
    QTest::newRow("folder entry") << "dir/"
                                  << "dir";
    // ./ resolves to the target itself and is allowed, whereas a/.., which resolves to the same
    // place, is refused in the last row.
    QTest::newRow("the target itself") << "./"
                                       << ".";
    // Only a whole .. segment is a step up; a..b.txt is an ordinary name.
    QTest::newRow("dot dot name inside name") << "a..b.txt"
                                              << "a..b.txt";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("parent") << "../x.txt"
                            << "";
    QTest::newRow("parent by backslash") << "..\\x.txt"
                                         << "";
    QTest::newRow("escape after descent") << "a/../../x.txt"
                                          << "";
    QTest::newRow("escape by backslashes") << "a\\..\\..\\x.txt"
                                           << "";
    QTest::newRow("absolute") << "/x.txt"
                              << "";
    QTest::newRow("absolute backslash") << "\\x.txt"
                                        << "";
    // Any absolute form is refused: leading slash or backslash, a UNC share, or a drive letter
    // with or without a slash.
    QTest::newRow("unc share") << "\\\\server\\share\\x.txt"
                               << "";
    QTest::newRow("drive letter") << "C:/x.txt"
                                  << "";
    QTest::newRow("drive relative") << "c:x.txt"
                                    << "";
    QTest::newRow("just dot dot") << ".."
                                  << "";
    QTest::newRow("file naming the target") << "a/.."
                                            << "";
}

void TestZip::safeRelativePath()
{
    QFETCH(QString, name);
    QFETCH(QString, relative);
    QString reason;
    QCOMPARE(ZipArchive::safeRelativePath(name, &reason), relative);
    // A refused name always comes with a reason, and an accepted one never does.
    QCOMPARE(reason.isEmpty(), !relative.isEmpty());
}

void TestZip::hostileArchiveExtractsNothing_data()
{
    QTest::addColumn<QString>("hostile"); // "@" stands for an absolute path outside the target
    QTest::newRow("parent") << "../evil.txt";
    QTest::newRow("parent by backslash") << "..\\evil.txt";
    QTest::newRow("escape after descent") << "sub/../../evil.txt";
    QTest::newRow("deep escape") << "sub\\..\\..\\..\\evil.txt";
    QTest::newRow("absolute") << "@";
    QTest::newRow("drive letter") << "C:\\evil.txt";
    QTest::newRow("drive relative") << "c:evil.txt";
}

void TestZip::hostileArchiveExtractsNothing()
{
    QFETCH(QString, hostile);
    // The absolute case is built at run time so that it points inside this test's temporary
    // folder.
    if (hostile == QLatin1String("@"))
        hostile = path(QStringLiteral("outside/evil.txt"));
    const QString archive = path(QStringLiteral("backup/hostile.zip"));
    // The good entries come first: nothing may be written before the bad one is seen.
    makeArchive(archive, {{"GOOD.DAT", "good"}, {"sub/OK.DAT", "ok"}, {hostile, "evil"}, {"LAST.DAT", "last"}});
    const QString target = path(QStringLiteral("restore/a/b"));

    ZipArchive zip;
    const QStringList listed{"GOOD.DAT", hostile, "LAST.DAT"};
    // Both ways of extracting must refuse: the listed entries including the hostile one, and
    // everything.
    for (bool all : {false, true}) {
        try {
            all ? zip.extractAll(archive, target) : zip.extract(archive, listed, target);
            QFAIL("hostile archive extracted");
        } catch (const ZipArchive::Error &e) {
            // The error names the entry with backslashes shown as slashes.
            const QString shownName = QString(hostile).replace(QLatin1Char('\\'), QLatin1Char('/'));
            QCOMPARE(e.entry(), shownName);
            QVERIFY2(e.message().contains(shownName) && e.message().contains(QStringLiteral("hostile.zip")),
                     qPrintable(e.message()));
        }
    }
    // The archive is the only file left: no target folder, no good entry and no file outside.
    QCOMPARE(filesUnder(tmp_->path()), QStringList({"backup/hostile.zip"}));
    // Hostile names block extraction only; count still sees all four entries.
    QCOMPARE(zip.count(archive), 4); // counting and naming still work
}

void TestZip::expansionPastTheLimitExtractsNothing()
{
    // A few KB that expand to 3 MB, beside a small entry: with a 2 MB limit the
    // whole extraction is refused, also of the small entry; one entry alone fits.
    const QString archive = path(QStringLiteral("backup/bomb.zip"));
    // Each zero-filled entry is 1.5 MB and compresses to little; one plus small.dat fits under 2
    // MB, both together do not.
    makeArchive(archive, {{QStringLiteral("small.dat"), QByteArray("x")},
                          {QStringLiteral("big1.dat"), QByteArray(1536 * 1024, '\0')},
                          {QStringLiteral("big2.dat"), QByteArray(1536 * 1024, '\0')}});
    // Confirms the archive is small on disk although its contents are large.
    QVERIFY(QFileInfo(archive).size() < 64 * 1024);
    ZipArchive zip;
    zip.setExtractLimit(2 * 1024 * 1024);
    QVERIFY_THROWS_EXCEPTION(ZipArchive::Error, zip.extractAll(archive, path(QStringLiteral("out"))));
    // The total is checked before writing, so out holds no file at all.
    QVERIFY(filesUnder(path(QStringLiteral("out"))).isEmpty());
    // small.dat with one large entry stays within the limit, so both are written.
    QCOMPARE(
        zip.extract(archive, {QStringLiteral("small.dat"), QStringLiteral("big2.dat")}, path(QStringLiteral("out"))),
        2);
    QCOMPARE(QFileInfo(path(QStringLiteral("out/big2.dat"))).size(), 1536 * 1024);
}

QTEST_GUILESS_MAIN(TestZip)
#include "tst_zip.moc"
