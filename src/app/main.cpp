// The program: builds the application and its windows, then runs the event loop.
#include "app/forms.h"
#include "app/language.h"
#include "batch/batch.h"
#include "core/error.h"
#include "db/connection_settings.h"
#include "os/os.h"
#include "ui/prompter.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    // The arguments without the program's name; the first one chooses batch, version or windows.
    const QStringList words = tabel::os::arguments(argc, argv);
    const bool batch = tabel::batch::isBatch(words);
    const bool version = words.value(0) == QStringLiteral("--version");
    // Must happen before QApplication is built, which reads the platform variable.
    if ((batch || version) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // no display needed for a file
    if (batch || version)
        tabel::os::prepareHeadless();
    QApplication app(argc, argv);
    tabel::app::speakRussian(app); // whatever the desktop's locale, before the first widget
    tabel::os::addBundledFonts();
    tabel::app::SiteSettings site;
    // The site file is read before any mode branches. A batch or version run prints the error on
    // standard error, a window run shows it in a message box; both exit with 1.
    try {
        site = tabel::app::SiteSettings::read();
    } catch (const tabel::Error& e) { // a bad site file stops the program: never another server
        if (batch || version) {
            std::fprintf(stderr, "%s\n", e.text().toLocal8Bit().constData());
            return 1;
        }
        tabel::ui::WidgetPrompter().generalError(e.text());
        return 1;
    }
    if (version) {
        const QString text = QStringLiteral("tabel ") + QStringLiteral(TABEL_VERSION) + QStringLiteral(", build ")
            + tabel::app::currentBuild().text() + QStringLiteral("\nsite file: ")
            + (site.file.isEmpty() ? QStringLiteral("none (the built-in settings)") : site.file);
        std::printf("%s\n", text.toLocal8Bit().constData());
        return 0;
    }
    if (batch) {
        // The password is taken only from TABEL_PASSWORD. Code 0 with a message is the help text,
        // sent to standard output; the code becomes the exit status.
        const tabel::batch::Outcome outcome
            = tabel::batch::run(words, site, site.driver, qEnvironmentVariable("TABEL_PASSWORD"));
        if (!outcome.message.isEmpty())
            std::fprintf(outcome.code == 0 ? stdout : stderr, "%s\n", outcome.message.toLocal8Bit().constData());
        return outcome.code;
    }
    QApplication::setApplicationName(QStringLiteral("Tabel"));
    QApplication::setQuitOnLastWindowClosed(false); // the login window's closing ends the program
    tabel::ui::WidgetPrompter prompter;
    tabel::app::StartOptions options;
    options.site = site;
    // mid(1) drops the program's name.
    options.arguments = QApplication::arguments().mid(1);
    options.appDataFolder = tabel::os::userDataFolder();
    options.build = tabel::app::currentBuild();
    options.driver = site.driver;
    try {
        tabel::app::Forms forms(prompter, options);
        // True when start-up already ended without needing the event loop; the program then exits
        // with 0.
        if (forms.terminated())
            return 0;
        return QApplication::exec();
    } catch (const tabel::Error& e) { // an error during start-up ends the program
        prompter.generalError(e.text());
    } catch (const std::exception& e) {
        prompter.generalError(QString::fromUtf8(e.what()));
    }
    // Reached only after a start-up error has been shown.
    return 1;
}
