#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace al3::test {

class TestDatabase;

// A program installation in a temporary folder, laid out as an agency's:
//   <root>/Program/Data.INI    pointing at the test database (when one is given)
//   <root>/Program/Html/       the program's pages and pictures
//   <root>/Program/Data/       the default data folder
//   <root>/download/           where carriers' files arrive
class TestInstallation {
public:
    // Without a database Data.INI is not written: writeDataIni() gives one.
    explicit TestInstallation(const TestDatabase *db = nullptr);
    TestInstallation(const TestInstallation &) = delete;
    TestInstallation &operator=(const TestInstallation &) = delete;

    QString root() const { return root_.path(); }
    QString path(const QString &relative) const { return root_.path() + QLatin1Char('/') + relative; }
    QString programFolder() const { return path(QStringLiteral("Program")); }
    QString htmlFolder() const { return path(QStringLiteral("Program/Html")); }
    QString downloadFolder() const { return path(QStringLiteral("download")); }

    void writeDataIni(const QByteArray &text);
    // Replaces a page of the HTML folder.
    void writeHtml(const QString &name, const QByteArray &text);
    // Copies the built program into Program/; its path, or empty when it is not built.
    QString installProgram();
    // Copies a fixture into a folder (relative to the root, made when missing); the copy's path.
    QString deliver(const QString &fixture, const QString &folder, const QString &name);
    // Names of the files waiting in the download folder.
    QStringList waiting() const;

private:
    QTemporaryDir root_;
};

} // namespace al3::test
