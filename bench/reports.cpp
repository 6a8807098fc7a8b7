// Reports on the large enterprise: the busiest month's detailed report by workers (query, layout
// and PDF separately), laying out and painting a report of about 1,000 pages, and the product
// summary of a year written to an .xlsx.
#include "abort_prompter.h"
#include "bench_support.h"
#include "db/data_module.h"
#include "db/query.h"
#include "db/statements.h"
#include "excel/excel_link.h"
#include "excel/xlsx_backend.h"
#include "report_engine/report.h"
#include "reports/period_reports.h"
#include "reports/report_selection.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace tabel;

int main(int argc, char** argv)
{
    // Runs offscreen unless the caller has already chosen a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    db::TDataModule6 dm;
    dm.ADO_DB.open(bench::settings(bench::largeDatabase()));
    QTemporaryDir folder;

    // Months are ranked by record count; on a tie the later month wins through "1 desc". The
    // single row comes back as a first-of-month date.
    db::Query busiest(dm.ADO_DB,
        u"select date_trunc('month', data)::date from accounts_dep.smena group by 1 order by count(*) desc, 1 desc limit 1"_s);
    busiest.open();
    const QDate from = busiest.value(0, 0).toDate();
    // to is exactly one month after from, and it is passed as data2.
    const QDate to = from.addMonths(1);
    reports::TForm20 detailed(dm);
    detailed.QRLabel1 = reports::reportTitle(2, from, to);
    detailed.query.setParam(u"data1"_s, from);
    detailed.query.setParam(u"data2"_s, to);
    // Closing before opening makes each run execute the query again rather than reuse an open
    // result.
    const double query = bench::medianMs(3, [&] {
        detailed.query.close();
        detailed.query.open();
    });
    std::vector<report::Page> pages;
    // pages keeps the result of the last layout run, and the PDF step reuses it, so the layout
    // step has to run first.
    const double layout = bench::medianMs(3, [&] { pages = report::layout(detailed.definition(), detailed.query); });
    const double pdf
        = bench::medianMs(3, [&] { report::savePdf(detailed.definition(), pages, folder.filePath(u"d.pdf"_s)); });
    bench::print("detailed report by workers, rows", detailed.query.recordCount(), "rows");
    bench::print("detailed report by workers, pages", static_cast<double>(pages.size()), "pages");
    bench::print("detailed report by workers: query", query, "ms");
    bench::print("detailed report by workers: layout", layout, "ms");
    bench::print("detailed report by workers: PDF", pdf, "ms");
    // The file through Qt's engine is written once without timing; it is used only to compare
    // sizes.
    report::savePdfWithQt(detailed.definition(), pages, folder.filePath(u"d-qt.pdf"_s));
    // File bytes divided by 1024 give KB.
    const double size = static_cast<double>(QFileInfo(folder.filePath(u"d.pdf"_s)).size()) / 1024;
    const double qtSize = static_cast<double>(QFileInfo(folder.filePath(u"d-qt.pdf"_s)).size()) / 1024;
    bench::print("detailed report by workers: PDF size", size, "KB");
    bench::print("detailed report by workers: PDF size through Qt's engine (the baseline)", qtSize, "KB");
    bench::printRatio("detailed report PDF size (ours / Qt's engine)", size / qtSize);

    // about 1,000 pages: 55,000 lines of the detailed report's layout
    db::Query lines(dm.ADO_DB,
        u"select 'Работник ' || (n / 40) as fio, 'ИЗД-' || (n % 500) as marka, 'Сварка' as vid, (n % 2)::smallint as "
        u"naimen, "
        "1 + n % 9 as kolvo, n % 3 as brk, (n % 97) * 1.5 as summa, n % 5 as color, (n % 13) * 0.1 as s_prize "
        "from generate_series(1, 55000) n order by n"_s);
    // The generated rows are fetched before timing starts, so the layout time does not include the
    // query.
    lines.open();
    std::vector<report::Page> many;
    // This single run uses onceMs rather than a median because a layout of this size is long.
    const double big = bench::onceMs([&] { many = report::layout(detailed.definition(), lines); });
    const double paint
        = bench::onceMs([&] { report::savePdf(detailed.definition(), many, folder.filePath(u"big.pdf"_s)); });
    // Both painters take the same pages, so only the painting differs between the two.
    const double qtPaint
        = bench::onceMs([&] { report::savePdfWithQt(detailed.definition(), many, folder.filePath(u"big-qt.pdf"_s)); });
    bench::print("large report pages", static_cast<double>(many.size()), "pages");
    bench::print("large report: layout", big, "ms");
    bench::print("large report: painting to PDF", paint, "ms");
    bench::print("large report: painting to PDF through Qt's engine (the baseline)", qtPaint, "ms");
    // A ratio below 1 means the program's own painter was faster than Qt's engine.
    bench::printRatio("large report PDF (ours / Qt's engine)", paint / qtPaint);

    bench::AbortPrompter prompter;
    excel::ExcelLink link(
        prompter, std::make_unique<excel::XlsxBackend>(folder.path(), [](const QString&) { return true; }));
    // The summary runs the program's productSummary statement, against which the baseline below is
    // compared.
    db::Query summary(dm.ADO_DB);
    summary.setSql(db::statements::productSummary());
    int rows = 0;
    const QDate yearStart(from.year(), 1, 1);
    const double sheet = bench::medianMs(3, [&] {
        // The callback's second argument is written into rows, so rows keeps the value from the
        // last call.
        reports::writeProductSummary(link, summary, yearStart, yearStart.addYears(1), 0, [&](int, int n) { rows = n; });
    });
    // the baseline: the statement that sums the year's records themselves
    db::Query fromRecords(dm.ADO_DB);
    // The baseline uses the same :data1 and :data2 parameters, so writeProductSummary drives it
    // exactly as it drives the summary.
    fromRecords.setSql(
        u"select sum(smena.kol_vo-smena.brak) as kolvo, vid_oper.vid, izdel.nom, oper.naimen, color, "
        "izdel.massa*sum(smena.kol_vo-smena.brak) as mass from "
        "accounts_dep.smena,accounts_dep.izdel,accounts_dep.vid_oper, "
        "accounts_dep.oper where izdel.id=smena.i_id and vid_oper.id=oper.vid and oper.id=smena.o_id and "
        "smena.data<:data2 and smena.data>=:data1 group by izdel.nom,color, oper.naimen, vid_oper.vid, izdel.massa "
        "order by izdel.nom"_s);
    int baseRows = 0;
    // Same link, same year and same arguments, so only the statement differs between the two
    // timings.
    const double baseSheet = bench::medianMs(3, [&] {
        reports::writeProductSummary(
            link, fromRecords, yearStart, yearStart.addYears(1), 0, [&](int, int n) { baseRows = n; });
    });
    bench::print("product summary of a year, rows", rows, "rows");
    bench::print("product summary of a year to .xlsx", sheet, "ms");
    bench::print("product summary of a year to .xlsx, summed from the records (the baseline)", baseSheet, "ms");
    // A mismatch in row counts is only reported on stderr; the program still exits with 0.
    if (baseRows != rows)
        std::fprintf(stderr, "the baseline gave %d rows\n", baseRows);
    return 0;
}
