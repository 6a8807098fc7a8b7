#pragma once
// What differs between the systems the program runs on, in one place: the build compiles
// os_unix.cpp or os_windows.cpp behind these functions, and nothing else in the program asks which
// system it is on.
#include <QString>
#include <QStringList>

namespace tabel::os {

// The command-line words after the program's name, read before the application exists (on Windows
// from the wide command line, so that Cyrillic words survive).
QStringList arguments(int argc, char* argv[]);

// Before the application of a run without a display (batch export, --version) is made: what the
// offscreen platform needs from the environment, and on Windows the console of the caller for
// standard output and error.
void prepareHeadless();

// After the application is made: the fonts shipped beside the program (on Windows the print font,
// which the system does not have), so that pages measure the same everywhere.
void addBundledFonts();

// The site file read when TABEL_SITE_FILE names none: /etc/tabel/site.conf, or
// %ProgramData%\Tabel\site.conf on Windows.
QString siteFile();

// The user's own folder for the program's files (the appearance file): the roaming application
// data on Windows.
QString userDataFolder();

// Opens a file with the desktop's application for its type; false when none took it.
bool openWithDesktop(const QString& path);

} // namespace tabel::os
