/*
 * Runs the command-line commands that write a report, a product summary, a timesheet or a change
 * history to a file without windows. run picks a handler by the first word. Each handler reads its
 * --name value pairs with options, checks the dates, numbers and kinds, builds the connection
 * settings and checks the login's rights. It then opens a TDataModule6 and writes a PDF through
 * report::savePdf or a workbook through WorkbookTo. Every problem becomes a Failure with its exit
 * code or an Error, which run turns into a one-line Outcome. LinePrompter stands in for dialogs,
 * so any question ends the run instead of waiting.
 */
#include "batch/batch.h"

#include "core/dates.h"
#include "core/error.h"
#include "db/data_module.h"
#include "db/statements.h"
#include "excel/excel_link.h"
#include "excel/xlsx_backend.h"
#include "journal/record_history.h"
#include "report_engine/report.h"
#include "reports/period_reports.h"
#include "reports/report_selection.h"
#include "session/roles.h"
#include "timesheet/printed_timesheet.h"
#include "timesheet/timesheet_workbook.h"
#include "ui/prompter.h"

#include <QDialog>
#include <QDir>
#include <QTemporaryDir>
#include <map>

using namespace Qt::StringLiterals;

namespace tabel::batch {
namespace {

// The words isBatch accepts; run sends every one of them except timesheet, report and history to
// summary.
const QStringList words = { u"report"_s, u"summary"_s, u"timesheet"_s, u"history"_s };

// An Error that carries the process's exit code; run returns its code and text unchanged.
class Failure : public Error {
public:
    Failure(int code, QString text)
        : Error(std::move(text))
        , code_(code)
    {
    }
    int code() const { return code_; }

private:
    int code_;
};

// Every command-line mistake ends the run with code 2.
[[noreturn]] void wrong(const QString& text)
{
    throw Failure(2, text);
}

// Returns the Failure instead of throwing it, so callers write throw cannotWrite(…); the code is
// 1.
Failure cannotWrite(const QString& path, const QString& reason)
{
    return { 1, u"не удалось записать файл "_s + path + u": "_s + reason };
}

// No window is shown: a message of the spreadsheet link or of a handler ends the run.
class LinePrompter final : public ui::Prompter {
public:
    // Only an information message with a lone OK passes. Any other flags throw, with line breaks
    // turned into spaces so the text fits the single line Outcome promises.
    ui::Answer message(const QString& text, const QString&, int flags) override
    {
        if (flags != ui::InformationOk)
            throw Failure(1, QString(text).replace(u'\n', u' '));
        return ui::Answer::Ok;
    }
    void generalError(const QString& text) override { throw Failure(1, QString(text).replace(u'\n', u' ')); }
    // With no one to answer, every dialog counts as rejected and a file name request as cancelled.
    int exec(QDialog&) override { return QDialog::Rejected; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
};

// --name value pairs; a name not in `known`, or without its value, is a wrong command line.
std::map<QString, QString> options(const QStringList& args, const QStringList& known)
{
    // "--from 01.03.2024 --to 01.04.2024" yields {from, to}. A repeated name keeps its last value,
    // and a value is taken as it stands even when it begins with "--".
    std::map<QString, QString> out;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& name = args[i];
        if (!name.startsWith(u"--"_s) || !known.contains(name.mid(2)))
            wrong(u"неизвестный параметр «"_s + name + u"» (tabel --help)"_s);
        if (i + 1 >= args.size())
            wrong(u"у параметра "_s + name + u" нет значения"_s);
        // ++i consumes the value, so the next pass starts at the following name.
        out[name.mid(2)] = args[++i];
    }
    return out;
}

// A missing, non-numeric or out-of-range value all exit with 2; --month 13 against 1..12 fails.
int wholeOption(const std::map<QString, QString>& opts, const QString& name, int lowest, int highest)
{
    const auto found = opts.find(name);
    if (found == opts.end())
        wrong(u"не задан параметр --"_s + name);
    bool ok = false;
    const int v = found->second.toInt(&ok);
    if (!ok || v < lowest || v > highest)
        wrong(u"--"_s + name + u": «"_s + found->second + u"» — ожидается целое число от "_s + QString::number(lowest)
            + u" до "_s + QString::number(highest));
    return v;
}

// Server, database and port fall back on the site's defaults. The login is required and trimmed,
// so one of blanks alone is a wrong command line.
db::ConnectionSettings connection(
    const std::map<QString, QString>& opts, const app::SiteSettings& site, db::Driver driver, const QString& password)
{
    db::ConnectionSettings s;
    s.server = opts.contains(u"server"_s) ? opts.at(u"server"_s) : site.defaultServer;
    s.database = opts.contains(u"database"_s) ? opts.at(u"database"_s) : site.defaultDatabase;
    s.port = opts.contains(u"port"_s) ? wholeOption(opts, u"port"_s, 1, 65535) : site.port;
    if (!opts.contains(u"login"_s) || opts.at(u"login"_s).trimmed().isEmpty())
        wrong(u"не задан параметр --login"_s);
    s.login = opts.at(u"login"_s).trimmed();
    s.password = password;
    s.driver = driver;
    return s;
}

const QStringList connectionOptions = { u"server"_s, u"database"_s, u"port"_s, u"login"_s };

QDate dateOption(const std::map<QString, QString>& opts, const QString& name)
{
    const auto found = opts.find(name);
    if (found == opts.end())
        wrong(u"не задан параметр --"_s + name);
    // parseDate's ConversionError is turned into a wrong command line, so a bad date exits with 2,
    // not 1.
    try {
        return parseDate(found->second);
    } catch (const Error&) {
        wrong(u"--"_s + name + u": «"_s + found->second + u"» — ожидается дата ДД.ММ.ГГГГ"_s);
    }
}

// --from and --to: the end date is left out, so it must come after the start.
std::pair<QDate, QDate> periodOptions(const std::map<QString, QString>& opts)
{
    const QDate from = dateOption(opts, u"from"_s);
    const QDate to = dateOption(opts, u"to"_s);
    // --from 01.03.2024 --to 01.03.2024 holds no day and exits with 2; --to 02.03.2024 covers
    // March 1 alone.
    if (!holdsADay(from, to))
        wrong(u"период пуст: дата --to ("_s + formatDate(to) + u") в него не входит и должна быть позже --from ("_s
            + formatDate(from) + u")"_s);
    return { from, to };
}

// Absent means all; the index (0 all, 1 finished, 2 blanks) is the kind handed to the reports.
int productsOption(const std::map<QString, QString>& opts)
{
    const QString v = opts.contains(u"products"_s) ? opts.at(u"products"_s) : u"all"_s;
    const QStringList kinds = { u"all"_s, u"finished"_s, u"blanks"_s };
    if (!kinds.contains(v))
        wrong(u"--products: «"_s + v + u"» — ожидается all, finished или blanks"_s);
    return static_cast<int>(kinds.indexOf(v));
}

// Reports are for every login but the restricted ones, as the menu "Отчеты".
db::ConnectionSettings reportConnection(
    const std::map<QString, QString>& opts, const app::SiteSettings& site, db::Driver driver, const QString& password)
{
    db::ConnectionSettings settings = connection(opts, site, driver, password);
    // Checked from the site's roles alone, before any connection is opened.
    if (app::rightsFor(settings.login, site).acceptOnly)
        throw Failure(1, u"пользователю "_s + settings.login + u" отчеты недоступны"_s);
    return settings;
}

// The kind's position in this list is the index makeReport and reportTitle receive.
void periodReport(const QStringList& args, const app::SiteSettings& site, db::Driver driver, const QString& password)
{
    const QStringList kinds
        = { u"workers"_s, u"products"_s, u"workers-detailed"_s, u"products-detailed"_s, u"requisitions"_s };
    const int index = static_cast<int>(kinds.indexOf(args.value(0)));
    // indexOf gives -1 for an unknown word and for a missing one, as in a bare "tabel report".
    if (index < 0)
        wrong(u"вид отчета «"_s + args.value(0) + u"» — ожидается один из: "_s + kinds.join(u", "_s));
    const auto opts
        = options(args.mid(1), connectionOptions + QStringList { u"from"_s, u"to"_s, u"products"_s, u"pdf"_s });
    const auto [from, to] = periodOptions(opts);
    const int kind = productsOption(opts);
    if (!opts.contains(u"pdf"_s))
        wrong(u"не задан параметр --pdf"_s);
    const db::ConnectionSettings settings = reportConnection(opts, site, driver, password);
    db::TDataModule6 dm;
    // The database is opened only after every option has passed, so a wrong line never reaches the
    // server.
    dm.ADO_DB.open(settings);
    const std::unique_ptr<reports::PeriodReport> report = reports::makeReport(index, dm);
    report->QRLabel1 = reports::reportTitle(index, from, to);
    const std::vector<report::Page> pages = report->prepare(from, to, kind);
    report->query.close();
    QString error;
    // A failed save ends with code 1, and the message names the path and the reason.
    if (!report::savePdf(report->definition(), pages, opts.at(u"pdf"_s), report->QRLabel1, &error))
        throw cannotWrite(opts.at(u"pdf"_s), error);
}

// The workbook a link fills, written to the file asked for: it takes the file's place whole, or
// the run ends with the link's message and the file stays as it was.
class WorkbookTo {
public:
    // link_ is declared last, so path_, work_, shown_ and prompter_ already exist when its
    // initializer uses them; moving link_ up would hand it unbuilt members.
    explicit WorkbookTo(QString path)
        : path_(std::move(path))
        , link_(prompter_, backend(work_.path(), path_, shown_))
    {
    }
    excel::ExcelLink& link() { return link_; }
    // shown_ turns true only when the backend calls its callback. If it never did, the workbook
    // was not handed over and the run fails with code 1.
    void finish() const
    {
        if (!shown_)
            throw cannotWrite(path_, u"книга не заполнена"_s);
    }

private:
    static std::unique_ptr<excel::XlsxBackend> backend(const QString& work, const QString& path, bool& shown)
    {
        // The callback marks the workbook as handed over and answers true; it holds a reference to
        // the owner's shown_, which lives as long as link_.
        auto made = std::make_unique<excel::XlsxBackend>(work, [&shown](const QString&) { return shown = true; });
        // The finished workbook goes to the user's path, while work_'s temporary folder is the
        // backend's working folder.
        made->setTarget(path);
        return made;
    }
    QString path_;
    QTemporaryDir work_;
    bool shown_ = false;
    LinePrompter prompter_;
    excel::ExcelLink link_;
};

void summary(const QStringList& args, const app::SiteSettings& site, db::Driver driver, const QString& password)
{
    // The same checks as a report, but the product summary's rows go to a workbook; the query only
    // gets its text here and is filled with the period and kind.
    const auto opts = options(args, connectionOptions + QStringList { u"from"_s, u"to"_s, u"products"_s, u"xlsx"_s });
    const auto [from, to] = periodOptions(opts);
    const int kind = productsOption(opts);
    if (!opts.contains(u"xlsx"_s))
        wrong(u"не задан параметр --xlsx"_s);
    const db::ConnectionSettings settings = reportConnection(opts, site, driver, password);
    db::TDataModule6 dm;
    dm.ADO_DB.open(settings);
    db::Query rows(dm.ADO_DB);
    rows.setSql(db::statements::productSummary());
    WorkbookTo out(opts.at(u"xlsx"_s));
    reports::writeProductSummary(out.link(), rows, from, to, kind);
    out.finish();
}

// The history of the period's record changes for the pay office, as reports are given.
void history(const QStringList& args, const app::SiteSettings& site, db::Driver driver, const QString& password)
{
    const auto opts = options(args, connectionOptions + QStringList { u"from"_s, u"to"_s, u"xlsx"_s });
    const auto [from, to] = periodOptions(opts);
    if (!opts.contains(u"xlsx"_s))
        wrong(u"не задан параметр --xlsx"_s);
    const db::ConnectionSettings settings = reportConnection(opts, site, driver, password);
    db::TDataModule6 dm;
    dm.ADO_DB.open(settings);
    ChangeHistory told(dm.ADO_DB);
    // the records' history, then the catalogues' that set the pay of later records
    std::vector<HistoryEntry> rows = told.ofPeriod(from, to);
    // Catalogue entries are appended after the record entries, so the workbook lists records
    // first.
    for (HistoryEntry& e : told.ofCatalogues(from, to))
        rows.push_back(std::move(e));
    WorkbookTo out(opts.at(u"xlsx"_s));
    app::writeHistoryWorkbook(out.link(), rows);
    out.finish();
}

void timesheet(const QStringList& args, const app::SiteSettings& site, db::Driver driver, const QString& password)
{
    const auto opts = options(args, connectionOptions + QStringList { u"month"_s, u"year"_s, u"pdf"_s, u"xlsx"_s });
    const int month = wholeOption(opts, u"month"_s, 1, 12);
    const int year = wholeOption(opts, u"year"_s, 1900, 9999);
    // Equal counts mean both given or neither; exactly one must be.
    if (opts.count(u"pdf"_s) == opts.count(u"xlsx"_s))
        wrong(u"задайте ровно один из параметров --pdf и --xlsx"_s);
    const db::ConnectionSettings settings = connection(opts, site, driver, password);
    const app::JournalRights rights = app::rightsFor(settings.login, site);
    // Stricter than reports: read-only logins are refused as well.
    if (rights.acceptOnly || rights.readOnly)
        throw Failure(1, u"пользователю "_s + settings.login + u" табель недоступен"_s);

    db::TDataModule6 dm;
    dm.ADO_DB.open(settings);
    timesheet::TForm15 printed(dm);
    static const QStringList months = { u"Январь"_s, u"Февраль"_s, u"Март"_s, u"Апрель"_s, u"Май"_s, u"Июнь"_s,
        u"Июль"_s, u"Август"_s, u"Сентябрь"_s, u"Октябрь"_s, u"Ноябрь"_s, u"Декабрь"_s };
    if (opts.contains(u"pdf"_s)) {
        const QString path = opts.at(u"pdf"_s);
        // March 2024 gives "Март 2024 г.", set before prepare and reused in the PDF's title
        // "Табель Март 2024 г.".
        printed.QRLabel33 = months[month - 1] + u" "_s + QString::number(year) + u" г."_s;
        const std::vector<report::Page> pages = printed.prepare(month, year);
        printed.H_Tabel.close();
        QString error;
        if (!report::savePdf(printed.definition(), pages, path, u"Табель "_s + printed.QRLabel33, &error))
            throw cannotWrite(path, error);
        return;
    }
    WorkbookTo out(opts.at(u"xlsx"_s));
    // The month's name goes to the workbook, e.g. month 3 gives "Март".
    timesheet::writeTimesheetWorkbook(out.link(), printed, month, year, months[month - 1]);
    out.finish();
}

} // namespace

bool isBatch(const QStringList& arguments)
{
    // Any other first argument, --version included, is left to main.
    return !arguments.isEmpty() && (words.contains(arguments.first()) || arguments.first() == u"--help"_s);
}

// An empty word gives every command in list order, closed by the "Every command" line. A known
// word gives its own entry and "It also takes…", and an unknown one gives only that closing line.
QString usage(const QString& word)
{
    // each command word's own lines, in the order the whole list gives them
    static const std::pair<QString, QString> commands[] = {
        { u"report"_s,
            u"tabel report KIND --from DD.MM.YYYY --to DD.MM.YYYY [--products all|finished|blanks] --pdf FILE "
            u"--login L\n"
            u"  KIND: workers, products, workers-detailed, products-detailed, requisitions; the end date is excluded."_s },
        { u"summary"_s,
            u"tabel summary --from DD.MM.YYYY --to DD.MM.YYYY [--products all|finished|blanks] --xlsx FILE --login L\n"
            u"  the product summary of the period as a spreadsheet (the end date excluded)."_s },
        { u"timesheet"_s,
            u"tabel timesheet --month M --year Y (--pdf FILE | --xlsx FILE) --login L\n"
            u"  the month's timesheet as stored: the printed timesheet (PDF) or its spreadsheet (xlsx)."_s },
        { u"history"_s,
            u"tabel history --from DD.MM.YYYY --to DD.MM.YYYY --xlsx FILE --login L\n"
            u"  every change of a record and of its materials and team in the period (the end date excluded)."_s },
    };
    QStringList lines;
    for (const auto& [name, text] : commands)
        if (word.isEmpty() || word == name)
            lines << text;
    lines << (word.isEmpty() ? u"Every command"_s : u"It"_s)
            + u" also takes [--server S] [--database D] [--port P]; the password is read from the\n"
              u"environment variable TABEL_PASSWORD."_s;
    return lines.join(u'\n');
}

Outcome run(const QStringList& arguments, const app::SiteSettings& site, db::Driver driver, const QString& password)
{
    if (arguments.value(0) == u"--help"_s)
        return { 0, usage() };
    // A command word with --help anywhere after it prints that command's usage with code 0, before
    // any option is checked.
    if (words.contains(arguments.value(0)) && arguments.mid(1).contains(u"--help"_s))
        return { 0, usage(arguments.value(0)) };
    try {
        const QString word = arguments.value(0);
        const QStringList rest = arguments.mid(1);
        if (word == u"timesheet"_s)
            timesheet(rest, site, driver, password);
        else if (word == u"report"_s)
            periodReport(rest, site, driver, password);
        else if (word == u"history"_s)
            history(rest, site, driver, password);
        else
            summary(rest, site, driver, password);
        // Code 0 with no message, so main prints nothing.
        return {};
    } catch (const Failure& f) {
        return { f.code(), f.text() };
    } catch (const Error& e) {
        // Database, file and conversion errors end with code 1, their line breaks turned into
        // spaces.
        return { 1, QString(e.text()).replace(u'\n', u' ') };
    }
}

} // namespace tabel::batch
