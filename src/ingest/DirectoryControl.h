#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

// Folder and file chores of the transfer run and the restore windows: listing
// the files of a download folder by pattern, making sure a folder exists,
// deleting and renaming files. Paths may use "/" or the native separator;
// paths handed back use "/".
namespace al3::DirectoryControl {

class Error : public std::runtime_error {
public:
    Error(const QString &message, const QString &path);
    const QString &message() const { return message_; }
    const QString &path() const { return path_; }

private:
    QString message_;
    QString path_;
};

// The ordinary files (no folders, hidden or system files) of a folder, as
// full paths sorted by path (letter case ignored first). The text names the
// folder, optionally followed by a file-name pattern with "*" or "?"
// ("downloads/*.al3"); without a pattern every file is listed.
// Throws Error when the folder does not exist or cannot be read.
QStringList ListFiles(const QString &folderAndPattern);

// Whether a file name matches a pattern of "*" (any run) and "?" (any one
// character), letter case ignored. A pattern ending in ".*" also matches names
// without an extension, so "*.*" matches every name.
bool MatchesPattern(const QString &fileName, const QString &pattern);

// Makes sure the folder exists, creating it when missing (one level: its
// parent must exist). True when the folder exists afterwards.
bool EnsureDirectory(const QString &folder);

// Deletes a file. True when it is gone afterwards, also when it was never
// there; false when it could not be deleted or names a folder.
bool RemoveFile(const QString &path);

// Renames (moves) a file, replacing a file of the new name. True on success.
bool RenameFile(const QString &from, const QString &to);

} // namespace al3::DirectoryControl
