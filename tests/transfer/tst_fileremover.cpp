#include "transfer/FileRemover.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace al3;

class TestFileRemover : public QObject {
    Q_OBJECT

private slots:
    // Files handed over are gone once finish() returns; what cannot be
    // deleted (here a folder in a file's place) is reported once.
    void removesInTheBackgroundAndReportsFailures()
    {
        QTemporaryDir dir;
        QStringList files;
        for (int i = 0; i < 50; ++i) {
            files << dir.filePath(QStringLiteral("f%1.al3").arg(i));
            QFile f(files.last());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("1MHG");
        }
        const QString folder = dir.filePath(QStringLiteral("a-folder"));
        QVERIFY(QDir().mkpath(folder));

        FileRemover remover;
        for (int i = 0; i < files.size(); ++i) {
            remover.remove(files.at(i));
            if (i == 25)
                remover.remove(folder);
        }
        remover.remove(dir.filePath(QStringLiteral("never-there.al3"))); // already gone counts as removed
        const QStringList failed = remover.finish();

        QCOMPARE(failed, QStringList{folder});
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(remover.takeFailures().isEmpty());
        QVERIFY(remover.finish().isEmpty()); // nothing pending: returns at once
    }

    // Files still queued when the remover goes are deleted before it has gone.
    void theDestructorDeletesWhatIsQueued()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("last.al3"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        {
            FileRemover remover;
            remover.remove(path);
        }
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_GUILESS_MAIN(TestFileRemover)
#include "tst_fileremover.moc"
