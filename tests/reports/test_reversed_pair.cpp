#include "db/data_module.h"
#include "domain/corrections.h"
#include "domain/production_records.h"
#include "excel/excel_link.h"
#include "reports/period_reports.h"
#include "reports/report_selection.h"
#include "support/app_fixture.h"
#include "support/spreadsheets.h"
#include "support/test_registry.h"

#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using namespace tabel;

// A reversed pair sums to zero as the reports stand: each of the five reports and the product
// summary of February 2026 read the same with an accepted record and its reversal as without them.
class ReversedPairTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::AppFixture> fx_;
    const QDate from_ { 2026, 2, 1 };
    const QDate to_ { 2026, 3, 1 };

    db::TDataModule6& dm() { return fx_->forms().dataModule(); }

    // An accepted record of worker 1001 on product 1001, at the price its operation's norm gives.
    Id acceptedRecord(double quantity, int defects, const QDate& day)
    {
        db::Query insert(dm().ADO_DB, uR"(
insert into accounts_dep.smena (w_id, i_id, o_id, kol_vo, brak, data, smena, cena, color, time, vvod, ok, prize)
select 1001, 1001, o.id, :q, :b, :d, 1, (select round(min(n.price)::numeric, 4) from accounts_dep.norm n where n.o_id = o.id),
       1, 4, :d, 'no', 0
from accounts_dep.oper o
where o.id = (select min(o2.id) from accounts_dep.oper o2 where o2.i_id = 1001 and exists
              (select from accounts_dep.norm n2 where n2.o_id = o2.id and n2.price > 0))
returning id)"_s);
        insert.setParam(u"q"_s, quantity);
        insert.setParam(u"b"_s, defects);
        insert.setParam(u"d"_s, day);
        insert.open();
        const Id id = insert.field(u"id"_s).toId();
        // a record is accepted with its materials written off
        dm().ADO_DB.execute(u"insert into accounts_dep.smena_gds_use (id_smena, id_gds_use, f_qty_use) values ("_s
            + QString::number(id) + u", 5001, 0.001)"_s);
        acceptRecord(dm(), id);
        return id;
    }

    // Every text of the five reports and every cell of the summary, in order.
    QStringList everything()
    {
        QStringList out;
        reports::TForm18& selection = fx_->forms().reportSelection();
        for (int index = 0; index < 5; ++index) {
            reports::PeriodReport& r = selection.form(index);
            r.QRLabel1 = reports::reportTitle(index, from_, to_);
            for (const report::Page& page : r.prepare(from_, to_, 0))
                out += page.texts();
            r.query.close();
        }
        auto* backend = new test::RecordingBackend;
        excel::ExcelLink link(fx_->prompter(), std::unique_ptr<excel::SpreadsheetBackend>(backend));
        if (!reports::writeProductSummary(link, selection.XLS_Rep, from_, to_, 0))
            return { u"no workbook"_s };
        for (const auto& [at, cell] : backend->cells)
            out << QString::number(at.first) + u","_s + QString::number(at.second) + u" "_s + cell.text;
        return out;
    }

private slots:
    void init() { fx_ = std::make_unique<test::AppFixture>(); }
    void cleanup() { fx_.reset(); }

    void aReversedPairSumsToZero()
    {
        acceptedRecord(10, 1, QDate(2026, 2, 10));
        const QStringList before = everything();
        QVERIFY2(before.size() > 40, qPrintable(before.join(u" | "_s)));
        const Id mistaken = acceptedRecord(7, 2, QDate(2026, 2, 12));
        QVERIFY(everything() != before); // the mistaken record counts until it is reversed
        reverseRecord(dm(), mistaken, u"Не та операция"_s);
        QCOMPARE(everything(), before);
    }
};

TABEL_TEST(ReversedPairTest)
#include "test_reversed_pair.moc"
