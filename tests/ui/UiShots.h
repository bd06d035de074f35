#pragma once

#include <QDir>
#include <QWidget>

namespace al3::test {

// Saves a picture of the window under the build folder's screenshots folder,
// named after the window and the scale it was drawn at (QT_SCALE_FACTOR), so
// a person can look at every window at 100% and 150%.
inline QString saveShot(QWidget &window, const QString &name)
{
    const QString scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                              ? QString::number(qRound(qEnvironmentVariable("QT_SCALE_FACTOR").toDouble() * 100))
                              : QStringLiteral("100");
    QDir folder(QStringLiteral(AL3_BINARY_DIR));
    folder.mkpath(QStringLiteral("screenshots"));
    const QString path = folder.filePath(QStringLiteral("screenshots/%1-%2.png").arg(name, scale));
    window.grab().save(path);
    return path;
}

// The html folder of the source tree, where the templates and pictures live.
inline QString sourceHtmlFolder()
{
    return QStringLiteral(AL3_SOURCE_DIR "/resources/html");
}

} // namespace al3::test
