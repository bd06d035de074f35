#pragma once

#include "base/Error.h"
#include <QString>
#include <QStringList>

// Folder and file chores of the transfer run and the restore windows: listing
// the files of a download folder by pattern, making sure a folder exists,
// deleting and renaming files. Paths may use "/" or the native separator;
// paths handed back use "/".
namespace al3::DirectoryControl {

class Error : public al3::Error {
public:
    Error(const QString &message, const QString &path);
    const QString &path() const { return path_; }

private:
    QString path_;
};

// The ordinary files (no folders, hidden or system files) of a folder, as
// full paths sorted by path (letter case ignored first). The text names the
// folder, optionally followed by a file-name pattern with "*" or "?"
// ("downloads/*.al3"); without a pattern every file is listed.
// Throws Error when the folder does not exist or cannot be read.
// A file whose name the system cannot hand over as text (bytes that are not
// valid in the file system's encoding) cannot be opened by name here: it is
// left out of the list and, when unusableNames is given, named there (its
// bad bytes shown as U+FFFD), so that it can be reported.
QStringList listFiles(const QString &folderAndPattern, QStringList *unusableNames = nullptr);

// Whether a file name matches a pattern of "*" (any run) and "?" (any one
// character), letter case ignored. A pattern ending in ".*" also matches names
// without an extension, so "*.*" matches every name.
bool matchesPattern(const QString &fileName, const QString &pattern);

// Makes sure the folder exists, creating it when missing (one level: its
// parent must exist). True when the folder exists afterwards.
bool ensureDirectory(const QString &folder);

// Deletes a file. True when it is gone afterwards, also when it was never
// there; false when it could not be deleted or names a folder.
bool removeFile(const QString &path);

// Renames (moves) a file, replacing a file of the new name. True on success.
bool renameFile(const QString &from, const QString &to);

} // namespace al3::DirectoryControl
