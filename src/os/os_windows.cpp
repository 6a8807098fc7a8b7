#include "os/os.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <cstdio>
#include <windows.h>
// after windows.h
#include <shellapi.h>
#include <shlobj.h>

using namespace Qt::StringLiterals;

namespace tabel::os {
namespace {

QString knownFolder(const KNOWNFOLDERID& id)
{
    PWSTR path = nullptr;
    QString folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)))
        folder = QString::fromWCharArray(path);
    CoTaskMemFree(path);
    return folder;
}

// The folder of the running program, known before the application is made.
QString programFolder()
{
    wchar_t path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return QFileInfo(QString::fromWCharArray(path, static_cast<int>(length))).absolutePath();
}

QString fontFolder()
{
    return programFolder() + u"/fonts"_s;
}

// A program of the window subsystem has no console of its own: what it writes to a stream that
// goes nowhere reaches the console of the command that started it, when there is one.
void useCallersConsole()
{
    const bool out = GetStdHandle(STD_OUTPUT_HANDLE) == nullptr;
    const bool err = GetStdHandle(STD_ERROR_HANDLE) == nullptr;
    if ((!out && !err) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (out)
        (void)std::freopen("CONOUT$", "w", stdout);
    if (err)
        (void)std::freopen("CONOUT$", "w", stderr);
}

} // namespace

QStringList arguments(int /*argc*/, char* /*argv*/[])
{
    QStringList words;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; wide && i < count; ++i)
        words << QString::fromWCharArray(wide[i]);
    LocalFree(wide);
    return words;
}

void prepareHeadless()
{
    useCallersConsole();
    // the offscreen platform reads its fonts from one folder: the one shipped beside the program
    if (qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR") && QFileInfo(fontFolder()).isDir())
        qputenv("QT_QPA_FONTDIR", QDir::toNativeSeparators(fontFolder()).toUtf8());
}

void addBundledFonts()
{
    if (QGuiApplication::platformName() != u"windows"_s)
        return; // the offscreen platform has them from QT_QPA_FONTDIR
    const QDir folder(fontFolder());
    for (const QString& file : folder.entryList({ u"*.ttf"_s }, QDir::Files))
        QFontDatabase::addApplicationFont(folder.filePath(file));
}

QString siteFile()
{
    return QDir::toNativeSeparators(knownFolder(FOLDERID_ProgramData) + u"/Tabel/site.conf"_s);
}

QString userDataFolder()
{
    return QDir::toNativeSeparators(knownFolder(FOLDERID_RoamingAppData) + u"/Tabel"_s);
}

bool openWithDesktop(const QString& path)
{
    // the application the desktop associates with the file's type; above 32 means it started
    const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open",
        reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(path).utf16()), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
}

} // namespace tabel::os
