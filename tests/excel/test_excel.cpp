/*
 * Tests excel::ExcelLink's return codes (1 on success, −1 on failure) and the prompter messages it
 * shows. The first tests run it over a RecordingBackend, whose fail flags make chosen steps fail
 * and whose calls and cells record what the link asked. Later tests run it over real xlsx files,
 * written into temporary folders and read back with readXlsx. The desktop test puts scripts named
 * xdg-mime and xdg-open first on PATH. It checks that the workbook is handed to the application
 * they name, or that the user is told where the file is. writeScript and readText exist for that
 * test.
 */
#include "excel/excel_link.h"
#include "excel/xlsx_backend.h"
#include "support/scripted_prompter.h"
#include "support/spreadsheets.h"
#include "support/test_registry.h"
#include "support/xlsx_reader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;
using namespace tabel;

namespace {

// Writes a shell script and makes it executable by its owner, enough for this process to run it
// through PATH.
void writeScript(const QString& path, const QString& body)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + body.toUtf8() + "\n");
    f.close();
    QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// An empty string is returned while the file cannot be opened, so the polling compare that reads
// it keeps retrying.
QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

// The spreadsheet link: its results and messages over a backend that fails where asked, and the
// real workbook read back from its file.
class ExcelTest : public QObject {
    Q_OBJECT

    struct Link {
        // The prompter is declared before the link, so it is built first and destroyed after the
        // link that refers to it.
        test::ScriptedPrompter prompter;
        // A raw pointer kept for inspection while the link owns the backend through a unique_ptr.
        // It is valid only as long as the link is.
        test::RecordingBackend* backend;
        excel::ExcelLink link;
        Link()
            : backend(new test::RecordingBackend)
            , link(prompter, std::unique_ptr<excel::SpreadsheetBackend>(backend))
        {
        }
    };

private slots:
    void openingWorkbook_data()
    {
        QTest::addColumn<bool>("noApplication");
        QTest::addColumn<bool>("noWorkbook");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("opened") << false << false << 1 << QStringList {};
        // With no application, the workbook step fails as well, so both messages appear in this
        // order.
        QTest::newRow("no application") << true << false << -1
                                        << QStringList { u"Невозможно открыть Microsoft Excel."_s,
                                               u"Ошибка открытия файла Microsoft Excel."_s };
        QTest::newRow("no workbook") << false << true << -1
                                     << QStringList { u"Ошибка открытия файла Microsoft Excel."_s };
    }
    void openingWorkbook()
    {
        QFETCH(bool, noApplication);
        QFETCH(bool, noWorkbook);
        QFETCH(int, result);
        QFETCH(QStringList, messages);
        Link l;
        l.backend->fail.attach = noApplication;
        l.backend->fail.workbook = noWorkbook;
        QCOMPARE(l.link.OpenWorkbook(QString()), result);
        QCOMPARE(l.prompter.texts(), messages);
        // Every error shown here has the same caption and flags.
        for (const auto& shown : l.prompter.shown()) {
            QCOMPARE(shown.caption, u"Ошибка"_s);
            QCOMPARE(shown.flags, 16);
        }
        QVERIFY(!noApplication || !l.backend->calls.contains(u"add"_s)); // nothing to add a workbook to
        QCOMPARE(l.link.OpenWorkbook(u"book.xls"_s), -1); // no caller opens a named workbook
    }

    void writingCells()
    {
        Link l;
        QCOMPARE(l.link.WriteCell(1, 1, 1, u"x"_s, false, false, false), -1); // no workbook yet
        QCOMPARE(l.prompter.shown().back().caption, u"Ошибочный номер листа Microsoft Excel"_s);
        l.link.SetVisible(true); // before the application is reached: nothing
        QVERIFY(!l.backend->calls.contains(u"visible 1"_s));
        // The prompter is cleared so the indices checked at the end count only the messages below.
        l.prompter.clear();

        QCOMPARE(l.link.OpenWorkbook(QString()), 1);
        // fail.cell is given as {column, row}: the write of column 2, row 7 fails. cells is keyed
        // {row, column}, as in the {4, 3} checks for column 3, row 4.
        l.backend->fail.cell = std::pair { 2, 7 };
        // Empty text leaves the cell untouched, never calls the backend's cell step, and still
        // returns 1.
        QCOMPARE(l.link.WriteCell(1, 1, 1, QString(), true, true, true), 1); // empty: untouched
        QVERIFY(!l.backend->calls.contains(u"cell"_s));
        QCOMPARE(l.link.WriteCell(1, 3, 4, u"12,5"_s, true, false, true), 1);
        QCOMPARE(l.backend->cells.at({ 4, 3 }).text, u"12,5"_s);
        QVERIFY(l.backend->cells.at({ 4, 3 }).asText && l.backend->cells.at({ 4, 3 }).bold);
        // Sheet 2 does not exist in the new workbook, so the write fails under the wrong-sheet
        // caption. The failing cell below gets the plain error caption instead.
        QCOMPARE(l.link.WriteCell(2, 3, 4, u"x"_s, false, false, false), -1);
        QCOMPARE(l.link.WriteCell(1, 2, 7, u"x"_s, false, false, false), -1);
        QCOMPARE(l.prompter.texts(),
            (QStringList { u"Ошибка при записи: лист 2, столбец 3, строка 4"_s,
                u"Ошибка при записи: лист 1, столбец 2, строка 7"_s }));
        QCOMPARE(l.prompter.shown()[0].caption, u"Ошибочный номер листа Microsoft Excel"_s);
        QCOMPARE(l.prompter.shown()[1].caption, u"Ошибка Microsoft Excel"_s);
        QCOMPARE(l.prompter.shown()[1].flags, 16);
    }

    void showingWorkbook()
    {
        Link l;
        QCOMPARE(l.link.OpenWorkbook(QString()), 1);
        // SetVisible calls the backend every time, whatever the earlier state was, and shows
        // nothing while the backend succeeds.
        l.link.SetVisible(false);
        l.link.SetVisible(true);
        QVERIFY(l.prompter.shown().empty());
        // When opening fails, the message gives where the file is. When writing fails, it carries
        // the error text instead. In both cases "visible 1" is still requested.
        l.backend->fail.open = true;
        l.link.SetVisible(true);
        QCOMPARE(l.prompter.shown().size(), size_t(1));
        QVERIFY(l.prompter.shown()[0].text.contains(u"/tmp/recorded.xlsx"_s)); // where the file is
        QCOMPARE(l.prompter.shown()[0].flags, 64);
        l.backend->fail.write = true;
        l.link.SetVisible(true);
        QVERIFY(l.prompter.shown()[1].text.contains(u"No space left on device"_s));
        QCOMPARE(l.prompter.shown()[1].caption, u"Ошибка Microsoft Excel"_s);
        QCOMPARE(l.backend->calls,
            (QStringList { u"attach"_s, u"add"_s, u"visible 0"_s, u"visible 1"_s, u"visible 1"_s, u"visible 1"_s }));
    }

    void realWorkbookReadBack()
    {
        QTemporaryDir dir;
        QStringList opened;
        test::ScriptedPrompter prompter;
        // xlsxInto writes the workbooks into the temporary folder and appends each path it opens
        // to `opened`.
        excel::ExcelLink link(prompter, test::xlsxInto(dir.path(), opened));
        QCOMPARE(link.OpenWorkbook(QString()), 1);
        const QString longName = u"Кронштейн усиленный с покрытием"_s;
        const struct {
            int column;
            int row;
            QString text;
            bool asText;
            bool autoFit;
            bool bold;
        } writes[] = {
            { 1, 1, u"Марка"_s, false, false, true },
            { 1, 2, longName, false, true, false },
            { 2, 2, u"12,5"_s, false, false, false },
            { 3, 2, u"-3"_s, false, false, false },
            { 4, 2, u"007"_s, false, false, false },
            { 5, 2, u"1234567890123456"_s, false, false, false },
            { 6, 2, u"12,5"_s, true, false, false },
            { 7, 2, u"1.5"_s, false, false, false }, // a point is not the program's format
            { 8, 2, u"O'Brien; 100% \"x\"\t\\"_s, false, false, false },
            { 9, 2, u"1,5E-7"_s, false, false, false },
        };
        for (const auto& w : writes)
            QCOMPARE(link.WriteCell(1, w.column, w.row, w.text, w.asText, w.autoFit, w.bold), 1);
        // 40000 characters are more than the 32767 an xlsx cell can hold, so the write fails with
        // an error.
        QCOMPARE(link.WriteCell(1, 1, 3, QString(40000, u'x'), false, false, false), -1); // beyond a cell's length
        QCOMPARE(prompter.shown().back().caption, u"Ошибка Microsoft Excel"_s);
        // Showing the workbook is what writes it out and opens it, exactly once.
        link.SetVisible(true);
        QCOMPARE(opened.size(), 1);
        QVERIFY(opened[0].startsWith(dir.path()) && opened[0].endsWith(u".xlsx"_s));

        const test::XlsxSheet sheet = test::readXlsx(opened[0]);
        QVERIFY(sheet.ok);
        QCOMPARE(sheet.rows(), 2);
        QCOMPARE(sheet.at(1, 1)->text, u"Марка"_s);
        QVERIFY(sheet.at(1, 1)->bold && !sheet.at(1, 1)->number);
        QCOMPARE(sheet.at(2, 1)->text, longName);
        QVERIFY(!sheet.at(2, 1)->bold);
        QVERIFY(sheet.at(2, 2)->number);
        QCOMPARE(sheet.at(2, 2)->text.toDouble(), 12.5);
        QVERIFY(sheet.at(2, 3)->number);
        QCOMPARE(sheet.at(2, 3)->text.toDouble(), -3.0);
        // These stay text: 007 would lose its zeros, sixteen digits do not fit a double exactly,
        // 1.5 uses a point rather than the decimal comma, and column 8 is not a number at all.
        for (int column : { 4, 5, 7, 8 })
            QVERIFY2(!sheet.at(2, column)->number, qPrintable(sheet.at(2, column)->text));
        QCOMPARE(sheet.at(2, 4)->text, u"007"_s);
        QCOMPARE(sheet.at(2, 5)->text, u"1234567890123456"_s);
        // Forced text keeps "12,5" as written and gives the cell a text format.
        QVERIFY(!sheet.at(2, 6)->number && sheet.at(2, 6)->textFormat);
        QCOMPARE(sheet.at(2, 6)->text, u"12,5"_s);
        QCOMPARE(sheet.at(2, 8)->text, writes[8].text);
        QVERIFY(sheet.at(2, 9)->number);
        QCOMPARE(sheet.at(2, 9)->text.toDouble(), 1.5e-7);
        // Only column 1 was written with autoFit, so only it gets a width.
        QVERIFY(sheet.widths.at(1) >= longName.size()); // fitted to its longest text
        QVERIFY(!sheet.widths.count(2)); // not asked to fit
    }

    // The desktop's own opener: a workbook goes to the application the desktop's file associations
    // name for it; where none is named (or they cannot be asked), nothing is handed over and the
    // user is told where the file is.
    void theDesktopOpensTheWorkbookOrSaysWhereItIs_data()
    {
        QTest::addColumn<QString>("application"); // what the associations name for a workbook
        QTest::addColumn<bool>("tools"); // the desktop's tools (xdg-utils) are there to ask
        QTest::newRow("an application") << u"libreoffice-calc.desktop"_s << true;
        QTest::newRow("no application") << QString() << true;
        QTest::newRow("no desktop tools") << QString() << false;
    }
    void theDesktopOpensTheWorkbookOrSaysWhereItIs()
    {
#if !defined(Q_OS_UNIX) || defined(Q_OS_MACOS)
        // Other platforms have no such associations, so the test is skipped there.
        QSKIP("the file associations of a Linux desktop");
#endif
        QFETCH(QString, application);
        QFETCH(bool, tools);
        // stand-ins for xdg-utils: xdg-mime names the application, xdg-open notes what it was given
        QTemporaryDir bin;
        const QString handed = bin.filePath(u"handed"_s);
        if (tools) {
            writeScript(bin.filePath(u"xdg-mime"_s), u"echo '"_s + application + u"'"_s);
            writeScript(bin.filePath(u"xdg-open"_s), u"echo \"$1\" > '"_s + handed + u"'"_s);
        }
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()));
        QTemporaryDir books;
        test::ScriptedPrompter prompter;
        {
            // The link is closed at the end of this scope, before PATH is restored and the files
            // are checked.
            excel::ExcelLink link(prompter, std::make_unique<excel::XlsxBackend>(books.path()));
            QCOMPARE(link.OpenWorkbook(QString()), 1);
            QCOMPARE(link.WriteCell(1, 1, 1, u"Марка"_s, false, false, false), 1);
            link.SetVisible(true);
        }
        qputenv("PATH", path);
        const QStringList files = QDir(books.path()).entryList({ u"*.xlsx"_s }, QDir::Files);
        QCOMPARE(files.size(), 1); // written, and kept
        const QString book = books.filePath(files[0]);
        // With an application named, nothing is shown and the file goes to xdg-open. Its argument
        // may be a path or a URL, so it is turned into a local file path before comparing.
        if (!application.isEmpty()) {
            QVERIFY(prompter.shown().empty());
            // xdg-open runs on its own, given the file's path or its URL
            QTRY_COMPARE(QUrl::fromUserInput(readText(handed).trimmed()).toLocalFile(), book);
            return;
        }
        // Otherwise there is exactly one message naming the file, and xdg-open never ran.
        QCOMPARE(prompter.shown().size(), size_t(1));
        QVERIFY2(prompter.shown()[0].text.contains(book), qPrintable(prompter.shown()[0].text));
        QCOMPARE(prompter.shown()[0].flags, 64);
        QVERIFY(!QFile::exists(handed));
    }

    void workbookFileFailures()
    {
        test::ScriptedPrompter prompter;
        QStringList opened;
        excel::ExcelLink nowhere(prompter, test::xlsxInto(u"/nonexistent/folder"_s, opened));
        // A folder that does not exist makes opening fail, with the single file-opening message.
        QCOMPARE(nowhere.OpenWorkbook(QString()), -1);
        QCOMPARE(prompter.texts(), QStringList { u"Ошибка открытия файла Microsoft Excel."_s });

        // A workbook never shown is dropped with its file when the next one is opened.
        QTemporaryDir dir;
        excel::ExcelLink link(prompter, test::xlsxInto(dir.path(), opened));
        QCOMPARE(link.OpenWorkbook(QString()), 1);
        QCOMPARE(link.WriteCell(1, 1, 1, u"a"_s, false, false, false), 1);
        // Opening the second workbook deletes the first one's file, so only one file is left in
        // the folder.
        QCOMPARE(link.OpenWorkbook(QString()), 1);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
        link.SetVisible(true);
        QCOMPARE(opened.size(), 1);
        // The workbook shown is the second, empty one, since "a" went into the dropped one.
        QVERIFY(test::readXlsx(opened[0]).cells.empty());
    }
};

TABEL_TEST(ExcelTest)
#include "test_excel.moc"
