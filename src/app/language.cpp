#include "app/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

using namespace Qt::StringLiterals;

namespace tabel::app {

void speakRussian(QCoreApplication& application)
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // Beside the program first (an installation that carries its own Qt), then Qt's own folder
    // (Debian's qt6-translations-l10n).
    const QString folders[] = { QCoreApplication::applicationDirPath() + u"/translations"_s,
        QLibraryInfo::path(QLibraryInfo::TranslationsPath) };
    for (const QString& folder : folders) {
        auto qt = std::make_unique<QTranslator>(&application);
        if (qt->load(u"qtbase_ru"_s, folder)) {
            QCoreApplication::installTranslator(qt.release());
            return;
        }
    }
}

} // namespace tabel::app
