#include "os/os.h"

#include <QDir>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tabel::os {
namespace {

// Whether the desktop's file associations (xdg-utils) name an application for a type; false where
// they cannot be asked.
bool desktopHasApplicationFor(const QString& mimeType)
{
    QProcess query;
    query.start(u"xdg-mime"_s, { u"query"_s, u"default"_s, mimeType });
    if (!query.waitForFinished(15000)) {
        query.kill();
        query.waitForFinished();
        return false;
    }
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0
        && !query.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

QStringList arguments(int argc, char* argv[])
{
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);
    return words;
}

void prepareHeadless()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    // a private runtime folder of the process's user, so that Qt has nothing to warn about on
    // standard error
    const QByteArray dir = QDir::tempPath().toLocal8Bit() + "/tabel-runtime-" + QByteArray::number(getuid());
    if (::mkdir(dir.constData(), 0700) == 0 || errno == EEXIST)
        qputenv("XDG_RUNTIME_DIR", dir);
}

void addBundledFonts()
{
    // fontconfig finds the print font the package depends on
}

QString siteFile()
{
    return u"/etc/tabel/site.conf"_s;
}

QString userDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

bool openWithDesktop(const QString& path)
{
    // Qt hands a file to xdg-open and counts it opened once xdg-open has started, whether or not
    // any application takes it: so the associations are asked first, and the file goes to
    // xdg-open only when they name an application for its type.
    const QString type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
    return desktopHasApplicationFor(type) && QProcess::startDetached(u"xdg-open"_s, { path });
}

} // namespace tabel::os
