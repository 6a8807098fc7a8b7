/*
 * Exercises the period reports of the report selection window and the report engine beneath them:
 * page layout of grouped bands, PDF writing, font fitting and spreadsheet export. Each test gets a
 * fresh application fixture from init, whose database holds four work records of one worker, and
 * cleanup drops it, so no test sees another's changes. Report texts are checked through the
 * laid-out pages. PDFs are checked from outside with the qpdf and poppler command-line tools, and
 * their embedded fonts with the TrueType reader defined here. Dialogs are driven through the
 * scripted prompter, each handler registered before the click or action that opens its dialog.
 */
#include "db/data_module.h"
#include "journal/journal_window.h"
#include "reports/period_reports.h"
#include "reports/report_selection.h"
#include "support/app_fixture.h"
#include "support/disk_full.h"
#include "support/gui.h"
#include "support/test_registry.h"
#include "support/xlsx_reader.h"

#include <QAction>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRawFont>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

using namespace Qt::StringLiterals;
using namespace tabel;

// A TrueType face from its file (as a PDF embeds it) or from the system's font: its glyphs'
// outlines, the parts a composite glyph is made of, and the checksums its file carries.
class TrueType {
public:
    // Reads the table directory: the table count at offset 4, then 16-byte records from offset 12,
    // each a tag, checksum, offset and length. A file under 12 bytes gives no tables, and a record
    // that would run past the end of the file is not read.
    explicit TrueType(const QByteArray& file)
        : file_(file)
    {
        const int count = file.size() >= 12 ? u16(file, 4) : 0;
        for (int i = 0; i < count && 12 + 16 * i + 16 <= file.size(); ++i) {
            const qsizetype at = 12 + 16 * i;
            directory_.push_back({ file.mid(at, 4), u32(file, at + 4), u32(file, at + 8), u32(file, at + 12) });
            // Tables are keyed by tag, so a repeated tag keeps the last one, while directory_
            // keeps every record for the checksum pass.
            tables_[file.mid(at, 4)] = file.mid(u32(file, at + 8), u32(file, at + 12));
        }
    }
    // A face from the system has no file bytes or directory, so checksumsRight is false for it;
    // only the four tables that glyphs, glyph and parts read are fetched.
    explicit TrueType(const QRawFont& face)
    {
        for (const char* tag : { "head", "maxp", "loca", "glyf" })
            tables_[tag] = face.fontTable(tag);
    }

    // The glyph count field of maxp; zero when the table is missing or too short.
    quint32 glyphs() const { return u16(table("maxp"), 4); }
    // The glyph's outline, without the zeros that pad it.
    QByteArray glyph(quint32 g) const
    {
        const QByteArray loca = table("loca");
        // head's index format field at offset 50: 1 means loca holds 32-bit byte offsets, anything
        // else 16-bit offsets stored halved, hence the doubling. Example: a short entry of 0x0040
        // points at byte 128 of glyf.
        const bool wide = u16(table("head"), 50) == 1;
        const auto offset = [&](quint32 i) { return wide ? u32(loca, 4 * i) : 2 * u16(loca, 2 * i); };
        QByteArray data = table("glyf").mid(offset(g), offset(g + 1) - offset(g));
        // Trailing zeros are dropped so that a glyph from a subset, which may be padded
        // differently, compares equal to the same glyph of the system face; a glyph with no
        // outline stays empty.
        while (data.endsWith('\0'))
            data.chop(1);
        return data;
    }
    // The glyphs a composite glyph is made of.
    std::vector<quint32> parts(quint32 g) const
    {
        const QByteArray data = glyph(g);
        std::vector<quint32> out;
        // A negative contour count at the glyph's start marks a composite; simple glyphs and data
        // shorter than the 10-byte glyph header give no parts.
        if (data.size() < 10 || static_cast<qint16>(u16(data, 0)) >= 0)
            return out;
        // Starts with the more-components bit set so that the loop reads the first component
        // record.
        quint16 flags = 0x20;
        for (qsizetype at = 10; (flags & 0x20) && at + 4 <= data.size();) {
            flags = u16(data, at);
            out.push_back(u16(data, at + 2));
            // A component record is flags and glyph index (4 bytes), two arguments of 2 bytes each
            // when bit 1 is set or 1 byte each otherwise, then a scale of 2, 4 or 8 bytes by bits
            // 8, 0x40 or 0x80. Example: flags 0x0021 take 4 + 4 = 8 bytes and the loop goes on,
            // since 0x20 is set. A record without 0x20 is the last one read.
            at += 4 + ((flags & 1) ? 4 : 2) + ((flags & 8) ? 2 : 0) + ((flags & 0x40) ? 4 : 0)
                + ((flags & 0x80) ? 8 : 0);
        }
        return out;
    }
    // Each table's checksum in the directory, and the whole file's through head's adjustment.
    bool checksumsRight() const
    {
        // A face without a directory, such as one built from a QRawFont, or without head, counts
        // as wrong rather than as checked.
        if (directory_.empty() || !tables_.count("head"))
            return false;
        for (const Entry& e : directory_) {
            QByteArray table = file_.mid(e.offset, e.length);
            // head's own checksum is taken with its adjustment field, bytes 8 to 11, as zero.
            if (e.tag == "head")
                table.replace(8, 4, QByteArray(4, '\0'));
            if (sum(table) != e.checksum)
                return false;
        }
        // With that adjustment in place, the sum over the whole file must come to the fixed total
        // the TrueType format sets.
        return sum(file_) == 0xB1B0AFBA;
    }

private:
    // A missing table reads as empty, so every field read from it through u16 or u32 is zero.
    QByteArray table(const char* tag) const
    {
        const auto found = tables_.find(tag);
        return found == tables_.end() ? QByteArray() : found->second;
    }
    struct Entry {
        QByteArray tag;
        quint32 checksum, offset, length;
    };
    // A big-endian read that gives zero instead of reading past the end; u16 does the same for two
    // bytes.
    static quint32 u32(const QByteArray& b, qsizetype at)
    {
        return at + 4 <= b.size() ? qFromBigEndian<quint32>(b.constData() + at) : 0;
    }
    static quint16 u16(const QByteArray& b, qsizetype at)
    {
        return at + 2 <= b.size() ? qFromBigEndian<quint16>(b.constData() + at) : 0;
    }
    // Sums big-endian 32-bit words, wrapping at 2^32, after zero-padding to a multiple of four.
    // Example: 5 bytes get 3 zeros appended and are summed as two words.
    static quint32 sum(QByteArray data)
    {
        data.append((4 - data.size() % 4) % 4, '\0');
        quint32 total = 0;
        for (qsizetype i = 0; i < data.size(); i += 4)
            total += u32(data, i);
        return total;
    }
    QByteArray file_;
    // One entry per directory record, in file order; empty for a face from QRawFont.
    std::vector<Entry> directory_;
    std::map<QByteArray, QByteArray> tables_;
};

// The period reports over records of February 2022 of their own: one worker, two products (the
// second made by an operation of kind blanks), primer and a RAL colour, a bonus.
class ReportsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::AppFixture> fx_;
    // The period runs from `from` up to but not including `to`, so the record of 1 March is
    // outside it.
    const QDate from { 2022, 2, 1 };
    const QDate to { 2022, 3, 1 };

    app::Forms& forms() { return fx_->forms(); }
    db::TDataModule6& dm() { return forms().dataModule(); }
    reports::TForm18& selection() { return forms().reportSelection(); }
    test::ScriptedPrompter& prompter() { return fx_->prompter(); }

    // Lays out report number `report` of the selection window, 0 to 4, for the period and returns
    // the texts of all pages in page order. `kind` goes to prepare as the product-kind filter, 0
    // meaning all products. The title label is set first so that the first text is the title.
    QStringList texts(int report, int kind = 0)
    {
        reports::PeriodReport& r = selection().form(report);
        r.QRLabel1 = reports::reportTitle(report, from, to);
        const std::vector<report::Page> pages = r.prepare(from, to, kind);
        // The query is closed after preparing, so no report is left holding one open.
        r.query.close();
        QStringList out;
        for (const report::Page& p : pages)
            out += p.texts();
        return out;
    }
    // What a poppler tool (pdftotext, pdfinfo) prints.
    static QString poppler(const QString& program, const QStringList& args)
    {
        // Only standard output is returned. If the tool is missing or needs more than 30 s, this
        // is whatever it printed so far, often nothing, and the callers' checks on it fail.
        QProcess p;
        p.start(program, args);
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // What a reader finds wrong with a PDF, empty when nothing: what `qpdf --check` says, and each
    // Flate stream that is not a whole zlib stream (qpdf lets an empty one pass; MuPDF and
    // Ghostscript call the page broken).
    static QString pdfProblems(const QString& pdf)
    {
        QProcess check;
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(u"qpdf"_s, { u"--check"_s, pdf });
        // qpdf's own check comes first; any abnormal or nonzero exit returns its merged output as
        // the problem.
        if (!check.waitForFinished(30000))
            return u"qpdf did not run (scripts/setup installs it)"_s;
        if (check.exitStatus() != QProcess::NormalExit || check.exitCode() != 0)
            return QString::fromUtf8(check.readAll());
        QProcess dump;
        // JSON version 2 with the stream bytes inlined as base64 and not decoded, so each Flate
        // stream is checked as written in the file.
        dump.start(u"qpdf"_s,
            { u"--json=2"_s, u"--json-key=qpdf"_s, u"--json-stream-data=inline"_s, u"--decode-level=none"_s, pdf });
        dump.waitForFinished(30000);
        const QJsonObject objects
            = QJsonDocument::fromJson(dump.readAllStandardOutput())[u"qpdf"_s].toArray().at(1).toObject();
        if (objects.isEmpty())
            return u"qpdf --json gave no objects"_s;
        QStringList broken;
        for (auto it = objects.begin(); it != objects.end(); ++it) {
            const QJsonObject stream = it.value()[u"stream"_s].toObject();
            // Only streams whose filter is the single name /FlateDecode are checked; a filter
            // array is not a string and is skipped.
            if (stream[u"dict"_s][u"/Filter"_s].toString() != u"/FlateDecode"_s)
                continue;
            const QByteArray raw = QByteArray::fromBase64(stream[u"data"_s].toString().toLatin1());
            // a zlib header, the data, and the Adler-32 checksum of what it unpacks to
            const auto byte = [&](qsizetype i) { return static_cast<quint8>(raw.at(i)); };
            // A zlib header: the low nibble of the first byte must be 8 (deflate), and the first
            // two bytes read as one big-endian number must divide by 31. Six bytes at least are
            // needed for header and checksum.
            bool whole = raw.size() >= 6 && (byte(0) & 0x0f) == 8 && (byte(0) * 256 + byte(1)) % 31 == 0;
            if (whole) {
                // qUncompress reads a four-byte length in front of the zlib data; these four zero
                // bytes fill that place.
                const QByteArray data = qUncompress(QByteArray(4, '\0') + raw);
                quint32 a = 1, b = 0;
                for (const char c : data) {
                    // Adler-32 of the unpacked bytes: a sums the bytes starting from 1, b sums the
                    // running values of a, both modulo 65521. The stream's last four bytes, read
                    // big-endian, must equal b·65536 + a.
                    a = (a + static_cast<quint8>(c)) % 65521;
                    b = (b + a) % 65521;
                }
                whole = qFromBigEndian<quint32>(raw.constData() + raw.size() - 4) == (b << 16 | a);
            }
            if (!whole)
                broken << it.key();
        }
        // An empty result is the only answer that means no problem was found.
        return broken.isEmpty() ? QString() : u"Flate streams that are not whole: "_s + broken.join(u", "_s);
    }
    // A report of `rows` lines of one name, regular and bold, each line framed.
    static report::Definition linesOf(const QString& name)
    {
        // One 6 mm band with two 80 mm labels side by side: the left in the default font, the
        // right bold at 10 pt in the print family, so a PDF of it embeds a regular and a bold
        // face. The band prints once per row of the query given to layout.
        report::Definition d;
        report::Band detail;
        detail.height = 6;
        detail.items.push_back(report::Item::label({ 0, 0, 80, 6 }, name));
        detail.items.push_back(report::Item::label({ 80, 0, 80, 6 }, name, { report::printFamily, 10, true }));
        detail.frame = report::Box;
        d.bands.push_back(detail);
        return d;
    }
    static QByteArray contents(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    // The texts from `first` on, in order, must include `expected` in that order.
    static bool inOrder(const QStringList& texts, const QStringList& expected)
    {
        // Each expected text is searched for from just after the previous match, so a text
        // expected twice needs two occurrences. Example: { "12,5", "125,000", "12,5" } passes only
        // if a second "12,5" follows the "125,000".
        qsizetype at = 0;
        for (const QString& e : expected) {
            at = texts.indexOf(e, at);
            if (at < 0)
                return false;
            ++at;
        }
        return true;
    }

private slots:
    void init()
    {
        fx_ = std::make_unique<test::AppFixture>();
        // One worker. Product 1001 with operation 4 at price 100: 10 made and 1 rejected give 9 ×
        // 100 = 900, and a bonus of 15 on 900 gives 135. Product 1005 with operation 25 at price
        // 10: 5 + 7.5 = 12.5, × 10 = 125, the 7.5 on no requisition. The update on operation 25
        // gives this second product the kind the blanks filter selects. The fourth row falls on
        // the excluded end date.
        fx_->db().load(uR"(
insert into cmn_contractor.person (id, s_code, s_caption, b_employee) values (990000000401, '99401', 'Ъ-Отчётов Иван', true);
update accounts_dep.oper set naimen = 1 where id = 25;
insert into mnf_doc.doc (id, s_number, d_date) values (9400, 'З-9400', date '2022-01-20');
insert into accounts_dep.smena (w_id, i_id, o_id, kol_vo, brak, data, smena, cena, color, time, ok, prize, id_doc) values
  (99401, 1001, 4, 10, 1, date '2022-02-10', 1, 100, 1, 8, 'no', 15, 9400),
  (99401, 1005, 25, 5, 0, date '2022-02-11', 1, 10, 9003, 8, 'no', 0, 9400),
  (99401, 1005, 25, 7.5, 0, date '2022-02-12', 2, 10, 9003, 8, 'no', 0, null),
  (99401, 1001, 4, 99, 0, date '2022-03-01', 1, 100, 1, 8, 'no', 0, 9400);
)"_s);
    }
    // Dropping the fixture after every test gives the next one a fresh database and fresh windows.
    void cleanup() { fx_.reset(); }

    void byWorkersGroupsAndTotals()
    {
        const QStringList t = texts(0);
        QCOMPARE(t.value(0), u"   Отчет по рабочим за период с 01.02.2022 по 01.03.2022"_s);
        // worker header, product header, its line and footer; the next product; the worker's sum; "Итого:"
        QVERIFY2(inOrder(t,
                     { u"Ъ-Отчётов Иван"_s, u"Шкафы архивные"_s, u"Заготовки"_s, u"Резка"_s, u" (RAL: 9003)"_s,
                         u"12,5"_s, u"125,000"_s, u"12,5"_s, u"125,000"_s, u"Шкафы металлические"_s,
                         u"Готовая продукция"_s, u"Покраска"_s, u" (грунт)"_s, u"9"_s, u"900,000"_s, u"9"_s,
                         u"900,000"_s, u"1025,00"_s, u"Итого:"_s, u"1025,00"_s }),
            qPrintable(t.join(u" | "_s)));
        QVERIFY(!t.contains(u"99"_s)); // the end date is excluded
        QCOMPARE(t.last(), u"1"_s); // the page number
    }

    void productKindFilterAndTheOtherLayouts()
    {
        const QStringList blanks = texts(0, 2); // "Заготовки": totals over the filtered rows only
        QVERIFY(!blanks.contains(u"Шкафы металлические"_s));
        // With the blanks filter only the 125 of product 1005 is totalled; the 900 of the other
        // product is left out.
        QVERIFY(inOrder(blanks, { u"Итого:"_s, u"125,00"_s }));
        const QStringList products = texts(1);
        QVERIFY(inOrder(products, { u"Коробки"_s, u"Количество"_s, u"Шкафы архивные"_s, u" (RAL: 9003)"_s }));
        QVERIFY(inOrder(products, { u"Шкафы металлические"_s, u" (грунт)"_s, u"4,5"_s, u"9"_s })); // boxes 0.5 × 9
        QVERIFY(inOrder(products, { u"Итого:"_s, u"11"_s, u"21,5"_s })); // boxes "#0": 10,75 → 11
        // detailed by workers: the bonus 15 % of 900 and the "Итог:" line
        const QStringList detailed = texts(2);
        // The worker's 1025 plus the 135 bonus is the 1160 on the "Итог:" line.
        QVERIFY2(inOrder(detailed,
                     { u"Ъ-Отчётов Иван"_s, u"1025,00"_s, u"135,00"_s, u"Итог:"_s, u"1160,00"_s, u"Итого:"_s }),
            qPrintable(detailed.join(u" | "_s)));
        const QStringList byProducts = texts(3);
        QVERIFY(inOrder(byProducts, { u"Брак"_s, u"Коробки"_s, u"Кол-во"_s, u"Сумма"_s, u"Шкафы архивные"_s }));
        // by requisitions: grouped by the number; records without a requisition left out
        const QStringList requisitions = texts(4);
        QVERIFY(inOrder(requisitions, { u"Номенкл."_s, u"З-9400"_s, u"Итого:"_s }));
        QVERIFY(requisitions.contains(u"950,00"_s)); // 900 + 50, the 7.5 without a requisition not counted
    }

    void presetsOfTheSelection_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        // The January row crosses the year: on 15 January 2023 the preset runs from 1 December
        // 2022 to 1 January 2023, the first of the previous month to the first of today's.
        QTest::newRow("January") << QDate(2023, 1, 15) << QDate(2022, 12, 1) << QDate(2023, 1, 1);
        QTest::newRow("March") << QDate(2022, 3, 10) << QDate(2022, 2, 1) << QDate(2022, 3, 1);
    }
    void presetsOfTheSelection()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        // Registered before the window opens; it checks the preset dates while
        // showForPreviousMonth has the window shown.
        prompter().whileOpen([&](QDialog&) {
            QCOMPARE(selection().DTPicker1->date(), first);
            QCOMPARE(selection().DTPicker2->date(), last);
        });
        selection().showForPreviousMonth(today);
        // Report 2's title carries both dates in dd.MM.yyyy form after the fixed wording.
        QCOMPARE(reports::reportTitle(2, first, last),
            u"   Детальный отчет по рабочим за период с "_s + first.toString(u"dd.MM.yyyy"_s) + u" по "_s
                + last.toString(u"dd.MM.yyyy"_s));
        QCOMPARE(reports::colourSuffix(db::Value(QVariant(0))), u" "_s); // blank for no colour
    }

    void anEmptyPeriodIsRefused_data()
    {
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        // A period of one date is as empty as a reversed one, since the end date is not in it.
        QTest::newRow("one date") << QDate(2026, 12, 11) << QDate(2026, 12, 11);
        QTest::newRow("the end before the start") << QDate(2026, 12, 30) << QDate(2026, 12, 1);
    }
    void anEmptyPeriodIsRefused()
    {
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        prompter().whileOpen([&](QDialog&) {
            reports::TForm18& w = selection();
            w.DTPicker1->setDate(first);
            w.DTPicker2->setDate(last);
            // The exec count is taken before the clicks, so any preview opened by a button would
            // raise it.
            const int opened = prompter().execCount();
            // Each of the six buttons that prepare or export a report must refuse with exactly one
            // error message; the prompter is cleared before each click so that messages are
            // counted per button.
            for (QPushButton* b : { w.Button4, w.Button2, w.Button1, w.Button3, w.Button7, w.Button6 }) {
                prompter().clear();
                test::click(b);
                QCOMPARE(prompter().shown().size(), size_t(1));
                QCOMPARE(prompter().shown()[0].text,
                    u"Период пуст: дата «по» в него не входит и должна быть позже даты «с»."_s);
                QCOMPARE(prompter().shown()[0].caption, u"Ошибка"_s);
                QCOMPARE(prompter().shown()[0].flags, 16);
            }
            QCOMPARE(prompter().execCount(), opened); // no preview
            // No export ran, so the export counter on the button stays at nothing of nothing.
            QCOMPARE(w.Button6->text(), u"Excel (0 из 0)"_s);
        });
        // Opens the window that the handler above works in; the handler replaces the preset dates
        // with the empty period.
        selection().showForPreviousMonth(QDate::currentDate());
        QVERIFY(fx_->openedSpreadsheets().isEmpty());
    }

    void aGroupNearThePageEndMovesToTheNextPage()
    {
        // groups of 3 rows, 44 mm each (header 12, details 9, footer 5): the 7th header would fit the
        // last 13 mm of the first page, but not with its first row
        db::Query rows(dm().ADO_DB, u"select n / 3 as g, n from generate_series(0, 69) n order by n"_s);
        rows.open();
        report::Definition d;
        report::Band header;
        header.kind = report::Band::Kind::GroupHeader;
        header.height = 12;
        // A change in this value between rows closes the group with its footer and opens the next
        // with this header.
        header.breakOn = [](const report::Context& c) { return c.field(u"g"_s).variant(); };
        header.items.push_back(report::Item::computed(QRectF(0, 0, 50, 9),
            [](const report::Context& c) { return QVariant(u"группа "_s + c.field(u"g"_s).toText()); }));
        report::Band detail;
        detail.kind = report::Band::Kind::Detail;
        detail.height = 9;
        detail.items.push_back(report::Item::field(QRectF(0, 0, 50, 9), u"n"_s));
        report::Band footer;
        footer.kind = report::Band::Kind::GroupFooter;
        footer.height = 5;
        footer.items.push_back(report::Item::computed(
            QRectF(0, 0, 50, 9), [](const report::Context& c) { return QVariant(c.sum(u"n"_s)); }));
        d.bands = { header, detail, footer };
        // A sum named n fed by each row's number, which c.sum reads in the footer.
        d.sums = { { u"n"_s, [](const report::Context& c) { return QVariant(c.number(u"n"_s)); }, 0 } };
        const std::vector<report::Page> pages = report::layout(d, rows);
        QVERIFY(pages.size() >= 3);
        int groups = 0;
        for (const report::Page& p : pages) {
            const QStringList t = p.texts();
            QVERIFY(!t.isEmpty());
            QVERIFY2(!t.last().startsWith(u"группа"_s), qPrintable(t.join(u" "_s))); // never a header alone at the foot
            groups += static_cast<int>(
                std::count_if(t.begin(), t.end(), [](const QString& x) { return x.startsWith(u"группа"_s); }));
            for (const report::Placed& item : p.items)
                QVERIFY(item.rect.bottom() <= d.pageSize().height() - d.margins.bottom() + 1e-6);
        }
        // One header per group: none dropped, and none repeated at the top of a later page.
        QCOMPARE(groups, 24);
        QVERIFY(pages[1].texts().value(0) == u"группа 6"_s); // moved whole to the next page
        // the running sum restarts with every group: the last group holds 69 alone
        QCOMPARE(pages.back().texts().last(), u"69"_s);
    }

    void anOuterHeaderKeepsItsInnerHeaderAndFirstRow()
    {
        // A worker's header (10 mm) opens a product's header (10 mm) below it, then a row (5 mm);
        // a worker's group is 50 mm. 270 mm to a page: the sixth worker starts 20 mm above the
        // foot, room for its header and a row but not for the product's header too.
        db::Query rows(dm().ADO_DB, u"select n / 4 as w, n / 2 as p, n from generate_series(0, 39) n order by n"_s);
        rows.open();
        report::Definition d;
        // A bottom margin of 297 − 10 − 270 = 17 mm leaves 270 mm between the margins on a page
        // 297 mm tall.
        d.margins = QMarginsF(10, 10, 10, 297 - 10 - 270);
        const auto header = [](const QString& field, const QString& word) {
            report::Band b;
            b.kind = report::Band::Kind::GroupHeader;
            b.height = 10;
            b.breakOn = [field](const report::Context& c) { return c.field(field).variant(); };
            b.items.push_back(report::Item::computed(QRectF(0, 0, 50, 7),
                [field, word](const report::Context& c) { return QVariant(word + c.field(field).toText()); }));
            return b;
        };
        report::Band detail;
        detail.kind = report::Band::Kind::Detail;
        detail.height = 5;
        detail.items.push_back(report::Item::field(QRectF(0, 0, 50, 5), u"n"_s));
        d.bands = { header(u"w"_s, u"работник "_s), header(u"p"_s, u"изделие "_s), detail };
        const std::vector<report::Page> pages = report::layout(d, rows);
        // Five workers fill 250 mm; the sixth needs 10 + 10 + 5 = 25 mm with 20 left, so it and
        // the four after it, another 250 mm, go to the second page.
        QCOMPARE(pages.size(), size_t(2));
        // Rows 0 to 19 belong to workers 0 to 4.
        QCOMPARE(pages[0].texts().last(), u"19"_s); // five workers whole
        QCOMPARE(pages[1].texts().value(0), u"работник 5"_s);
        // Product 10 holds rows 20 and 21, the first product of worker 5, placed right under its
        // worker's header.
        QCOMPARE(pages[1].texts().value(1), u"изделие 10"_s);
    }

    void everyReportPrintsWhenEmpty()
    {
        for (int r = 0; r < 5; ++r) {
            reports::PeriodReport& report = selection().form(r);
            // A period from `from` to `from` is empty, so every report gets no rows yet must still
            // give one page with its totals line.
            const std::vector<report::Page> pages = report.prepare(from, from, 0);
            report.query.close();
            QCOMPARE(pages.size(), size_t(1));
            QVERIFY(pages[0].texts().contains(u"Итого:"_s));
        }
    }

    void thePrintFamilyIsInstalled()
    {
        // Without it fontconfig substitutes a wider family and every layout measures differently.
        const QFont f = report::fittedFont({}, u"Морозов"_s, 1000, 10);
        QVERIFY2(QFontInfo(f).family() == report::printFamily,
            qPrintable(u"printed output asks for «"_s + report::printFamily + u"» but gets «"_s + QFontInfo(f).family()
                + u"»: install fonts-liberation2 (scripts/setup)"_s));
    }

    void pdfFilesSayEveryText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("producer"); // who wrote the file
        QTest::newRow("the print family's characters, a tab among them") << u"Ъ-Печатный\tИван №7"_s << u"Tabel"_s;
        // a character the family lacks comes from another face, as on screen, through Qt's engine
        QTest::newRow("a character of another face") << u"Ъ-Печатный ☃ Иван"_s << u"Qt"_s;
    }
    void pdfFilesSayEveryText()
    {
        QFETCH(QString, name);
        QFETCH(QString, producer);
        report::Definition d;
        report::Band detail;
        detail.height = 6;
        detail.items.push_back(report::Item::field({ 0, 0, 60, 6 }, u"fio"_s));
        detail.items.push_back(report::Item::field({ 60, 0, 30, 6 }, u"n"_s, {}, Qt::AlignRight | Qt::AlignVCenter));
        // far too long for its 20 mm: shrunk, then cut at the item
        detail.items.push_back(report::Item::label(
            { 90, 0, 20, 6 }, u"Константинопольская Александра Владимировна"_s, {}, Qt::AlignLeft | Qt::AlignVCenter));
        detail.frame = report::Box;
        d.bands.push_back(detail);
        // The same name on 120 rows, numbered 1 to 120, so the PDF spans more than one page.
        db::Query rows(dm().ADO_DB, u"select :fio::text as fio, n from generate_series(1, 120) n"_s);
        rows.setParam(u"fio"_s, name);
        rows.open();
        const std::vector<report::Page> pages = report::layout(d, rows);
        QVERIFY(pages.size() > 1);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(u"r.pdf"_s);
        QVERIFY(report::savePdf(d, pages, pdf, u"Ъ-заголовок"_s));
        const QString problems = pdfProblems(pdf);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        const QString info = poppler(u"pdfinfo"_s, { pdf });
        // The producer tells which writer made the file: "Tabel" when the print family covers the
        // text, "Qt" when a character sends it to Qt's engine.
        QVERIFY2(info.contains(QRegularExpression(u"Producer:\\s+"_s + producer)), qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(u"Pages:\\s+"_s + QString::number(pages.size()))), qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(u"Title:\\s+Ъ-заголовок"_s)), qPrintable(info));
        const QString text = poppler(u"pdftotext"_s, { u"-layout"_s, pdf, u"-"_s });
        QString shown = name;
        // pdftotext shows the tab as a space, so the name is looked for in that form.
        shown.replace(u'\t', u' ');
        QVERIFY2(text.contains(shown), qPrintable(text.left(400)));
        QVERIFY(text.contains(u"120"_s));
        // Exactly once per row: no row lost or printed twice across the page breaks.
        QCOMPARE(text.count(shown), 120);
        // the right-aligned number ends at its item's right edge, less the inner margin
        const QString bbox = poppler(u"pdftotext"_s, { u"-bbox"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, pdf, u"-"_s });
        // The box of the word "1", the first row's number, on page 1.
        const QRegularExpressionMatch one = QRegularExpression(u"xMax=\"([0-9.]+)\"[^>]*>1</word>"_s).match(bbox);
        QVERIFY2(one.hasMatch(), qPrintable(bbox.left(600)));
        // The number's item spans 60 to 90 mm of the band, so its right edge less the 0.5 mm inner
        // margin lies 89.5 mm past the left margin. xMax is in points: /72 × 25.4 gives
        // millimetres, within 0.6 mm.
        const double rightMm = (d.margins.left() + 89.5);
        QVERIFY2(std::abs(one.captured(1).toDouble() / 72 * 25.4 - rightMm) < 0.6, qPrintable(one.captured(1)));
    }

    void aTabInANamePrintsAsASpace()
    {
        // the same name with a tab at its end and with none: its first word the same width on
        // paper, not spread out to the width the layout gave the tab
        report::Definition d;
        report::Band detail;
        detail.height = 6;
        detail.items.push_back(report::Item::field({ 0, 0, 80, 6 }, u"fio"_s, { report::printFamily, 8, false }));
        d.bands.push_back(detail);
        QTemporaryDir dir;
        double widths[2] = {};
        // Once with a trailing tab and once without; the width of the word "Кронштейн" must agree
        // within 5 %.
        for (const int tab : { 0, 1 }) {
            db::Query rows(dm().ADO_DB, u"select :fio::text as fio"_s);
            rows.setParam(u"fio"_s, tab ? u"Кронштейн КР-1\t"_s : u"Кронштейн КР-1"_s);
            rows.open();
            const QString pdf = dir.filePath(QString::number(tab) + u".pdf"_s);
            QVERIFY(report::savePdf(d, report::layout(d, rows), pdf, u"t"_s));
            const QString problems = pdfProblems(pdf);
            QVERIFY2(problems.isEmpty(), qPrintable(problems));
            const QRegularExpressionMatch word
                = QRegularExpression(u"xMin=\"([0-9.]+)\"[^>]*xMax=\"([0-9.]+)\"[^>]*>Кронштейн</word>"_s)
                      .match(poppler(u"pdftotext"_s, { u"-bbox"_s, pdf, u"-"_s }));
            QVERIFY(word.hasMatch());
            // The word's width in points, from its box on the page.
            widths[tab] = word.captured(2).toDouble() - word.captured(1).toDouble();
        }
        QVERIFY2(std::abs(widths[1] - widths[0]) < 0.05 * widths[0],
            qPrintable(u"with a space %1 pt, with a tab %2 pt"_s.arg(widths[0]).arg(widths[1])));
    }

    void aPageWithoutItemsIsAPage()
    {
        // a page of the model with nothing on it, between two with text
        report::Definition d = linesOf(u"Ъ-Пустой лист"_s);
        db::Query rows(dm().ADO_DB, u"select 1"_s);
        rows.open();
        std::vector<report::Page> pages = report::layout(d, rows);
        // An empty page placed first, so the text must be found on page 2 of a two-page file.
        pages.insert(pages.begin(), report::Page {});
        QTemporaryDir dir;
        const QString pdf = dir.filePath(u"e.pdf"_s);
        QVERIFY(report::savePdf(d, pages, pdf, u"t"_s));
        const QString problems = pdfProblems(pdf);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        // The newline after the count keeps a count such as 20 from matching.
        QVERIFY(poppler(u"pdfinfo"_s, { pdf }).contains(QRegularExpression(u"Pages:\\s+2\n"_s)));
        QVERIFY(poppler(u"pdftotext"_s, { u"-f"_s, u"2"_s, pdf, u"-"_s }).contains(u"Ъ-Пустой лист"_s));
    }

    void embeddedFacesHoldTheGlyphsUsed()
    {
        // letters made of other glyphs (Ё, Й, Å: a letter and its mark) and plain ones
        const QString name = u"Ёлкин Йован Åsa №7"_s;
        report::Definition d = linesOf(name);
        db::Query rows(dm().ADO_DB, u"select n from generate_series(1, 3) n"_s);
        rows.open();
        QTemporaryDir dir;
        const QString pdf = dir.filePath(u"f.pdf"_s);
        QVERIFY(report::savePdf(d, report::layout(d, rows), pdf, u"t"_s));
        const QString problems = pdfProblems(pdf);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        // Three rows with two labels each give six copies of the name.
        QCOMPARE(poppler(u"pdftotext"_s, { pdf, u"-"_s }).count(name), 6);

        const QString file = QString::fromLatin1(contents(pdf));
        QRegularExpressionMatchIterator faces
            = QRegularExpression(u"/FontName /([A-Z]{6}\\+)?(LiberationSans[-A-Za-z]*) [^>]*/FontFile2 (\\d+) 0 R"_s)
                  .globalMatch(file);
        QStringList embedded;
        while (faces.hasNext()) {
            const QRegularExpressionMatch face = faces.next();
            embedded << face.captured(2);
            QFont font(report::printFamily);
            // The system face to compare with is bold when the embedded name ends in -Bold.
            font.setBold(face.captured(2).endsWith(u"-Bold"_s));
            const QRawFont original = QRawFont::fromFont(font);
            QProcess qpdf;
            // The font program as decoded from its stream object.
            qpdf.start(u"qpdf"_s, { u"--show-object="_s + face.captured(3), u"--filtered-stream-data"_s, pdf });
            QVERIFY(qpdf.waitForFinished(30000));
            const TrueType subset(qpdf.readAllStandardOutput());
            QVERIFY2(subset.checksumsRight(), qPrintable(face.captured(2)));
            const TrueType whole(original);
            QVERIFY(whole.glyphs() > 1000);
            QCOMPARE(subset.glyphs(), whole.glyphs()); // glyph numbers kept: the text shows them
            std::set<quint32> used;
            // The glyphs the name uses in this face; the set drops repeats.
            for (const quint32 g : original.glyphIndexesForString(name))
                used.insert(g);
            bool composite = false;
            for (const quint32 g : used)
                composite = composite || !whole.parts(g).empty();
            QVERIFY(composite); // the text has letters made of parts
            // every glyph used is there as it is in the face; every other glyph with an
            // outline is a part of one of them; every part is there
            std::set<quint32> parts;
            int outlines = 0;
            // Walks every glyph kept, so parts of parts are collected too, since a kept part is
            // itself visited.
            for (quint32 g = 0; g < subset.glyphs(); ++g) {
                if (subset.glyph(g).isEmpty())
                    continue;
                ++outlines;
                QCOMPARE(subset.glyph(g), whole.glyph(g));
                for (const quint32 part : subset.parts(g))
                    parts.insert(part);
            }
            for (quint32 g = 0; g < subset.glyphs(); ++g) {
                const bool wanted = used.count(g) > 0 || parts.count(g) > 0;
                if (wanted)
                    QVERIFY2(subset.glyph(g) == whole.glyph(g), qPrintable(QString::number(g)));
                else if (g > 0) // .notdef may keep its box
                    QVERIFY2(subset.glyph(g).isEmpty(), qPrintable(QString::number(g)));
            }
            // Fewer than 40 outlines kept out of more than a thousand: little beyond the used
            // glyphs and their parts.
            QVERIFY(outlines < 40);
        }
        embedded.sort();
        // Exactly one regular and one bold face are embedded, each once in the file.
        QCOMPARE(embedded, (QStringList { u"LiberationSans"_s, u"LiberationSans-Bold"_s }));
    }

    void aFailedWriteKeepsTheEarlierFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("room"); // bytes a file may take
        // Room 0 fails at the first write; 6000 bytes fail partway through a file larger than
        // that; the snowman row uses Qt's engine.
        QTest::newRow("our writer, disk full at once") << u"Ъ-Полный Диск"_s << qint64(0);
        QTest::newRow("our writer, disk full midway") << u"Ъ-Полный Диск"_s << qint64(6000);
        QTest::newRow("Qt's engine, disk full midway") << u"Ъ-Полный ☃ Диск"_s << qint64(6000);
    }
    void aFailedWriteKeepsTheEarlierFile()
    {
        if (!test::DiskFull::available())
            QSKIP("no stand-in for a full disk here");
        QFETCH(QString, name);
        QFETCH(qint64, room);
        const report::Definition d = linesOf(name);
        db::Query rows(dm().ADO_DB, u"select n from generate_series(1, 200) n"_s);
        rows.open();
        const std::vector<report::Page> pages = report::layout(d, rows);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(u"r.pdf"_s);
        QVERIFY(report::savePdf(d, pages, pdf, u"прежний"_s));
        const QByteArray earlier = contents(pdf);
        // The earlier file must be larger than the room, otherwise a new one of the same size
        // might fit and the write succeed.
        QVERIFY(earlier.size() > room);
        QString error;
        bool written = true;
        {
            // The limit holds only inside this block; after it the disk has room again.
            const test::DiskFull full(room);
            written = report::savePdf(d, pages, pdf, u"новый"_s, &error);
        }
        QVERIFY(!written);
        QVERIFY2(!error.isEmpty(), "the reason is given");
        // The earlier file must survive byte for byte, and no other file, hidden ones included,
        // may be left beside it.
        QVERIFY(contents(pdf) == earlier);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { u"r.pdf"_s });
        // with room again the new file takes its place
        QVERIFY(report::savePdf(d, pages, pdf, u"новый"_s));
        const QString problems = pdfProblems(pdf);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        // The new title shows the new file replaced the earlier one.
        QVERIFY(poppler(u"pdfinfo"_s, { pdf }).contains(u"новый"_s));
    }

    void thePreviewSaysWhyItCouldNotSave()
    {
        if (!test::DiskFull::available())
            QSKIP("no stand-in for a full disk here");
        QTemporaryDir dir;
        const QString pdf = dir.filePath(u"отчёт.pdf"_s);
        {
            QFile earlier(pdf);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("the report of last month");
        }
        forms().journal().show();
        // The handlers nest: the outer runs when N10 opens the selection window, the inner when
        // Button4 opens the preview; each is registered before the step that opens its dialog.
        prompter().whileOpen([&](QDialog&) {
            reports::TForm18& w = selection();
            w.DTPicker1->setDate(from);
            w.DTPicker2->setDate(to);
            prompter().whileOpen([&](QDialog& preview) {
                QAction* save = test::actionByText(preview, u"Сохранить в PDF…"_s);
                QVERIFY(save);
                // Answers the save dialog with the path of the existing file.
                prompter().saveAs(pdf);
                // The disk is full only while the save action runs, inside the preview handler.
                const test::DiskFull full;
                save->trigger();
            });
            test::click(w.Button4);
        });
        test::trigger(forms().journal().N10);
        QCOMPARE(prompter().shown().size(), size_t(1));
        const QString said = prompter().texts().value(0);
        // The message names the path and then gives a reason after the colon, not an empty one.
        QVERIFY2(said.startsWith(u"Не удалось записать файл "_s + pdf + u": "_s) && !said.endsWith(u": "_s),
            qPrintable(said));
        QCOMPARE(prompter().shown()[0].flags, int(ui::ErrorOk));
        // The earlier contents are still there after the failed save.
        QCOMPARE(contents(pdf), QByteArray("the report of last month"));
    }

    void aLongTextShrinksToItsItem()
    {
        // 55 mm for a name, at the 300 dpi of the PDF
        const double perMm = 300 / 25.4, width = 54 * perMm;
        const report::Font font { report::printFamily, 10, false };
        const QFont full = report::fittedFont(font, u"Морозов А. В."_s, width, perMm);
        // 10 pt × 0.3528 mm per point = 3.528 mm, × 11.81 ≈ 41.7, so 42 pixels when the text fits
        // at full size.
        QCOMPARE(full.pixelSize(), qRound(10 * 0.3528 * perMm));
        const QString longName = u"Константинопольская Александра Владимировна"_s;
        QVERIFY(QFontMetricsF(full).horizontalAdvance(longName) > width);
        const QFont fitted = report::fittedFont(font, longName, width, perMm);
        QVERIFY(fitted.pixelSize() < full.pixelSize());
        // Shrinking stops at 60 %: here no smaller than int(42 × 0.6) = 25 pixels.
        QVERIFY(fitted.pixelSize() >= int(full.pixelSize() * 0.6));
        QVERIFY(QFontMetricsF(fitted).horizontalAdvance(longName) <= width);
    }

    void selectionWindowFromTheJournal()
    {
        forms().journal().show();
        const QDate today = QDate::currentDate();
        // The first of the current month, the preset end date.
        const QDate month(today.year(), today.month(), 1);
        prompter().whileOpen([&](QDialog&) {
            reports::TForm18& w = selection();
            QCOMPARE(w.DTPicker1->date(), month.addMonths(-1)); // the month before today's
            QCOMPARE(w.DTPicker2->date(), month);
            w.DTPicker1->setDate(from);
            w.DTPicker2->setDate(to);
            prompter().whileOpen([&](QDialog& preview) {
                QCOMPARE(preview.windowTitle(), u"Отчет по рабочим за период с 01.02.2022 по 01.03.2022"_s);
                QVERIFY(preview.windowState() & Qt::WindowMaximized);
                QStringList offered;
                for (const QAction* a : preview.findChildren<QAction*>())
                    if (a->isVisible() && !a->objectName().isEmpty())
                        offered << a->objectName() + (a->isChecked() ? u"+"_s : QString());
                for (const QString& paper : { u"portraitAction"_s, u"landscapeAction"_s, u"pageSetupAction"_s })
                    QVERIFY2(!offered.contains(paper), qPrintable(offered.join(u' ')));
                QVERIFY2(offered.contains(u"fitWidthAction+"_s), qPrintable(offered.join(u' '))); // as shown
                QVERIFY(offered.contains(u"fitPageAction"_s));
            });
            test::click(w.Button4);
            // Closing the preview leaves report 0's query closed.
            QVERIFY(!w.form(0).query.isOpen());
            // Blanks only: the one export counts as 1 of 1.
            test::click(w.RadioGroup1[2]); // blanks only
            test::click(w.Button6);
            QCOMPARE(w.Button6->text(), u"Excel (1 из 1)"_s);
            test::click(w.RadioGroup1[0]);
            QCOMPARE(w.productKind(), 0);
            test::click(w.Button6);
            QCOMPARE(w.Button6->text(), u"Excel (2 из 2)"_s);
        });
        test::trigger(forms().journal().N10);
        // Two exports were opened; the second is the unfiltered one.
        QCOMPARE(fx_->openedSpreadsheets().size(), 2);
        const test::XlsxSheet all = test::readXlsx(fx_->openedSpreadsheets()[1]);
        QVERIFY(all.ok);
        QCOMPARE(all.text(1, 1), u"Наименование"_s);
        QCOMPARE(all.text(1, 5), u"Кол-во"_s);
        QCOMPARE(all.text(2, 1), u"Шкафы архивные"_s);
        QCOMPARE(all.text(2, 2), u"Резка (цвет: 9003)"_s);
        QCOMPARE(all.text(2, 3), u"Заготовки"_s);
        QCOMPARE(all.text(2, 5).toInt(), 12); // 12.5 to the even neighbour
        QCOMPARE(all.text(3, 2), u"Покраска (грунт)"_s);
        // The 0.5 boxes per item × 9 is stored as a number cell, not as text.
        QCOMPARE(all.text(3, 4).toDouble(), 4.5);
        QVERIFY(all.at(3, 4) && all.at(3, 4)->number);
    }
};

// Registers the test class with the test runner.
TABEL_TEST(ReportsTest)
#include "test_reports.moc"
