/*
 * Decides whether a folder lies on a network file system by asking the operating system about its
 * nearest existing ancestor. On Windows it checks for a UNC prefix or a remote drive type; on
 * Linux, the statfs type number; on macOS and FreeBSD, the file system's type name. A failed
 * query, an unlisted type or an unknown platform gives empty, which reads as local.
 */
#include "store/NetworkFolder.h"

#include <QDir>
#include <QFileInfo>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(Q_OS_LINUX)
#include <sys/vfs.h>
#elif defined(Q_OS_DARWIN) || defined(Q_OS_FREEBSD)
#include <sys/mount.h>
#include <sys/param.h>
#endif

namespace al3 {

QString networkFileSystemOf(const QString &folder)
{
    // The nearest existing folder: a data folder may still be created.
    QFileInfo info(QDir::cleanPath(QDir(folder).absolutePath()));
    // The loop climbs toward the root and stops when the path no longer shortens. For example, a
    // missing "/mnt/share/new/data" resolves to "/mnt/share" when that folder exists.
    while (!info.exists() && !info.isRoot() && info.absoluteFilePath() != info.absolutePath())
        info = QFileInfo(info.absolutePath());
    const QString path = info.absoluteFilePath();

#if defined(Q_OS_WIN)
    const QString native = QDir::toNativeSeparators(path);
    // The path begins with two backslashes, which is the form of a UNC path.
    if (native.startsWith(QLatin1String("\\\\")))
        return QStringLiteral("network share");
    // The first three characters form the drive's root, which is what GetDriveTypeW is asked
    // about.
    const std::wstring root = native.left(3).toStdWString(); // "C:\"
    if (GetDriveTypeW(root.c_str()) == DRIVE_REMOTE)
        return QStringLiteral("network drive");
    return {};
#elif defined(Q_OS_LINUX)
    struct statfs fs {};
    // When statfs fails, the folder cannot be told apart, so it is treated as local.
    if (statfs(QFile::encodeName(path).constData(), &fs) != 0)
        return {};
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969: // NFS_SUPER_MAGIC
        return QStringLiteral("NFS");
    case 0x517B:     // SMB_SUPER_MAGIC
    case 0xFF534D42: // CIFS_MAGIC_NUMBER
    case 0xFE534D42: // SMB2_MAGIC_NUMBER
        return QStringLiteral("SMB/CIFS");
    case 0x564C: // NCP_SUPER_MAGIC
        return QStringLiteral("NetWare");
    case 0x65735546: // FUSE: sshfs and the like; cannot tell, so not refused
    default:
        return {};
    }
#elif defined(Q_OS_DARWIN) || defined(Q_OS_FREEBSD)
    struct statfs fs {};
    if (statfs(QFile::encodeName(path).constData(), &fs) != 0)
        return {};
    const QString type = QString::fromLatin1(fs.f_fstypename);
    if (type == QLatin1String("nfs"))
        return QStringLiteral("NFS");
    if (type == QLatin1String("smbfs") || type == QLatin1String("cifs"))
        return QStringLiteral("SMB/CIFS");
    // For these two file systems the system's own type name is reported as it is.
    if (type == QLatin1String("afpfs") || type == QLatin1String("webdav"))
        return type;
    return {};
#else
    Q_UNUSED(path);
    return {};
#endif
}

} // namespace al3
