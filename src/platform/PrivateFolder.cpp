/*
 * Makes or vets a directory that belongs to the current user alone, through direct POSIX calls.
 * The checks run on whatever stands at the path after the mkdir attempt, so a folder just made and
 * one found there pass the same tests, and the first that fails supplies the message.
 */
#include "platform/PrivateFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>

namespace varnu {

std::optional<QString> PrivateFolder::ensure(const QString& path) {
    if (path.isEmpty())
        return QStringLiteral("no folder");
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return path + QStringLiteral(" cannot be created: ") +
               QString::fromLocal8Bit(std::strerror(errno));
    // lstat, not stat: a link planted in the folder's place is refused, not followed.
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0)
        return path + QStringLiteral(" cannot be read: ") +
               QString::fromLocal8Bit(std::strerror(errno));
    if (!S_ISDIR(info.st_mode))
        return path + QStringLiteral(" is not a folder");
    if (info.st_uid != ::geteuid())
        return path + QStringLiteral(" is owned by uid %1").arg(info.st_uid);
    // One group or other bit is enough to fail: 0750 & 077 is 050, so the text reads "has mode
    // 750, not 700".
    if ((info.st_mode & 077) != 0)
        return path + QStringLiteral(" has mode %1, not 700").arg(info.st_mode & 07777, 0, 8);
    return std::nullopt;
}

QString PrivateFolder::inTemp(const QString& name) {
    return QDir(QDir::tempPath()).filePath(name + QStringLiteral("-%1").arg(::geteuid()));
}

}  // namespace varnu
