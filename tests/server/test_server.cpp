/*
 * Runs the program's SQL against a database built by test::FreshDatabase and checks the columns,
 * row counts and values that come back, including the server functions that accept records, divide
 * a record among several workers, compute open quantities and keep the product summary. Read-only
 * cases all use one database created once in initTestCase. A case that writes first assigns db_,
 * so that conn() and every helper go to its own fresh copy. cleanup drops that copy after each
 * case, so the next case falls back to the shared database. The helpers scalar, expectRows and
 * openRecordWithMaterials all read through conn(), so they follow whichever database is current.
 */
#include "core/dates.h"
#include "db/db_error.h"
#include "db/query.h"
#include "db/statements.h"
#include "db/table.h"
#include "support/test_db.h"
#include "support/test_registry.h"

#include <QRegularExpression>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using namespace tabel;
using namespace tabel::db;

// The server side (ERP stand-in, schema, demo data) answers the program's statements as written.
class ServerTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> shared_; // read-only cases
    // Null during read-only cases. A writing case must set it before its first statement, or its
    // changes land in the shared database that later cases read.
    std::unique_ptr<test::FreshDatabase> db_; // a fresh copy for each case that writes

    // Chooses the case's own copy when one exists, otherwise the shared database. Every query in
    // this class is built on this, so the choice depends only on whether db_ has been assigned
    // yet.
    Connection& conn() { return db_ ? db_->connection() : shared_->connection(); }

    // A single value read through the current connection. Its conversions (toInt, toDate, toText
    // and so on) are what the checks compare.
    db::Value scalar(const QString& sql) { return test::scalar(conn(), sql); }

    // Opens the statement and checks that it returns rows carrying the columns.
    void expectRows(Query& q, const QStringList& columns, bool rows = true)
    {
        // A DbError from open is turned into a test failure whose message carries the server's
        // text followed by the statement. The failing statement can then be seen without a
        // debugger.
        try {
            q.open();
        } catch (const DbError& e) {
            QFAIL(qPrintable(e.text() + u"\n"_s + q.sql()));
        }
        // Only the presence of each named column is checked, through fieldIndex returning a
        // non-negative index. Extra columns and the column order are not checked.
        for (const QString& c : columns)
            QVERIFY2(q.fieldIndex(c) >= 0, qPrintable(c + u" missing in: "_s + q.sql()));
        // By default an empty result fails the case. Passing false accepts a statement that opens
        // correctly but returns nothing.
        if (rows)
            QVERIFY2(q.recordCount() > 0, qPrintable(u"no rows: "_s + q.sql()));
    }

    // A record that is not accepted and has materials.
    qint64 openRecordWithMaterials()
    {
        // Takes the lowest id among records still marked 'no' that have at least one material row
        // in smena_gds_use. The result is a stable choice within a given database.
        return scalar(u"select s.id from accounts_dep.smena s where s.ok = 'no' and exists "
                      "(select 1 from accounts_dep.smena_gds_use u where u.id_smena = s.id) order by s.id limit 1"_s)
            .toInt64();
    }

private slots:
    // Built once for the whole class. Every read-only case below sees the same data.
    void initTestCase() { shared_ = std::make_unique<test::FreshDatabase>(); }
    void cleanupTestCase() { shared_.reset(); }
    // Runs after every case. Resetting db_ discards a writing case's copy, so its inserts and
    // updates never reach the next case.
    void cleanup() { db_.reset(); }

    // Opens the lookups built from statements::workers, izdel and oper, plus the VID_OPER table,
    // and checks particular people, products and operations against the data.
    void dataModuleQueries()
    {
        Query workers(conn());
        workers.setSql(statements::workers());
        expectRows(workers, { u"id"_s, u"fio"_s, u"p_id"_s, u"s_staffpos_hl"_s });
        // The same person holds two positions and appears on two rows. The count below wraps the
        // statement's lines, joined by newlines, as a subquery and counts the rows that match the
        // surname.
        QVERIFY(workers.locate(u"fio"_s, u"Осипов Геннадий Борисович"_s)); // two positions: two rows
        QCOMPARE(
            scalar(u"select count(*) from (" + statements::workers().join(u'\n') + u") w where fio like 'Осипов%'"_s)
                .toInt(),
            2);
        QVERIFY(workers.locate(u"fio"_s, u"Поляков Вадим Сергеевич"_s));
        // A worker without a position is still listed, with a null s_staffpos_hl, instead of being
        // dropped from the list.
        QVERIFY(workers.field(u"s_staffpos_hl"_s).isNull());
        // The statement lists employees only, so a contractor's name must not be found.
        QVERIFY(!workers.locate(u"fio"_s, u"Рыбаков Леонид Аркадьевич (подрядчик)"_s)); // not an employee

        Query izdel(conn());
        izdel.setSql(statements::izdel());
        expectRows(izdel, { u"marka"_s, u"id"_s, u"nom"_s, u"massa"_s });
        // The name is looked up without the trailing tab it is stored with, so the lookup must
        // still find it.
        QVERIFY(izdel.locate(u"marka"_s, u"Кронштейн КР-1"_s)); // stored with a trailing tab

        Query oper(conn());
        oper.setSql(statements::oper());
        expectRows(oper,
            { u"marka"_s, u"vid"_s, u"naimen"_s, u"nmn"_s, u"norma"_s, u"cena"_s, u"id"_s, u"i_id"_s, u"oper_vid"_s,
                u"i_id_old"_s });
        // The highest operation id in the demo data is taken to be an operation with no norms. The
        // oper statement must leave it out.
        const int withoutNorms = scalar(u"select max(id) from accounts_dep.oper"_s).toInt();
        QVERIFY(!oper.locate(u"id"_s, withoutNorms));

        // The table is opened with vid as its third argument. The demo data has 12 kinds. A filter
        // only takes effect after setFiltered(true), and here it must leave exactly one kind.
        db::Table vid(conn(), u"accounts_dep.VID_OPER"_s, u"vid"_s);
        vid.open();
        QVERIFY(vid.fieldIndex(u"id"_s) >= 0 && vid.fieldIndex(u"vid"_s) >= 0);
        QCOMPARE(vid.recordCount(), 12);
        vid.setFilter(u"vid like '%краска%'"_s);
        vid.setFiltered(true);
        QCOMPARE(vid.recordCount(), 1);
    }

    // For each of the four shifts, the journal statement must return rows of that shift only. Rows
    // carrying the mark passed as ok must never appear.
    void journalQueriesOfEveryShift()
    {
        for (int shift = 1; shift <= 4; ++shift) {
            // The latest day on which the shift has records, so the statement has something to
            // return for it.
            const QDate day
                = scalar(u"select max(data) from accounts_dep.smena where smena = "_s + QString::number(shift))
                      .toDate();
            QVERIFY2(day.isValid(), "no records in the shift");
            Query q(conn());
            q.setSql(statements::smena(shift));
            q.setParam(u"data"_s, day);
            // The 'ta' passed as ok is the mark to hide. Each returned row is checked to carry a
            // different mark.
            q.setParam(u"ok"_s, u"ta"_s);
            expectRows(q,
                { u"id"_s, u"data"_s, u"smena"_s, u"i_id"_s, u"o_id"_s, u"w_id"_s, u"cena"_s, u"fio"_s, u"marka"_s,
                    u"vid"_s, u"nmn"_s, u"naimen"_s, u"kol_vo"_s, u"brak"_s, u"summa"_s, u"prize"_s,
                    u"s_caption_color"_s, u"time"_s, u"ok"_s, u"vvod"_s, u"id_doc"_s, u"id_doc_item"_s,
                    u"f_gds_qty_use"_s, u"id_gds_use"_s, u"id_cons_use"_s });
            // Walks every row with first/eof/next, so the checks cover the whole result and not
            // only the first row.
            for (q.first(); !q.eof(); q.next()) {
                QCOMPARE(q.field(u"smena"_s).toInt(), shift);
                QVERIFY(q.field(u"ok"_s).toText() != u"ta"_s);
            }
        }
        // the hidden marks exist but never show
        const QDate hidden = scalar(u"select data from accounts_dep.smena where ok = 'ta' limit 1"_s).toDate();
        // The day of a hidden record is taken from any shift. The number of rows shift 1 shows on
        // that day must equal the direct count of its rows on that day that are not marked 'ta'.
        // If none exist, both counts are zero.
        Query q(conn());
        q.setSql(statements::smena(1));
        q.setParam(u"data"_s, hidden);
        q.setParam(u"ok"_s, u"ta"_s);
        q.open();
        const int shown = q.recordCount();
        QCOMPARE(shown,
            scalar(u"select count(*) from accounts_dep.smena where smena = 1 and ok <> 'ta' and data = '"_s
                + hidden.toString(Qt::ISODate) + u"'"_s)
                .toInt());
    }

    // Checks the requisition lists used to link a record to a document line, both in new-record
    // mode and in change mode for a record already stored.
    void requisitionLinkLists()
    {
        Query req(conn(), u"select id, s_caption from accounts_dep.v_mnf_requisition order by s_caption"_s);
        expectRows(req, { u"id"_s, u"s_caption"_s });
        // A caption must be a word, a number without spaces and a dd.mm.yyyy date. The pattern is
        // static, so it is compiled once.
        static const QRegularExpression caption(uR"(^Заявка № \S+ от \d\d\.\d\d\.\d{4}$)"_s);
        QVERIFY2(caption.match(req.field(u"s_caption"_s).toText()).hasMatch(),
            qPrintable(req.field(u"s_caption"_s).toText()));

        Query items(conn(),
            u"select id, id_doc, s_caption, id_gds, f_qty, s_gds_mc from accounts_dep.v_mnf_requisition_item where f_qty>0"_s);
        expectRows(items, { u"id"_s, u"id_doc"_s, u"s_caption"_s, u"id_gds"_s, u"f_qty"_s, u"s_gds_mc"_s });
        // On the first item row, the material code shown equals the product id written as a
        // number.
        QCOMPARE(items.field(u"s_gds_mc"_s).toText(), QString::number(items.field(u"id_gds"_s).toInt64()));
        // Items are narrowed to the first requisition in caption order. At least one item must
        // remain.
        items.setFilter(u"id_doc="_s + QString::number(req.field(u"id"_s).toInt64()));
        items.setFiltered(true);
        QVERIFY(items.recordCount() > 0);

        // The materials view exposes id_gds under the name id, which is the key the next query
        // takes as its parameter.
        Query gds(conn(), u"select id_gds as id, *\nfrom accounts_dep.v_mnf_req_gds req_gds"_s);
        expectRows(gds, { u"id"_s, u"s_caption"_s, u"id_gds_color"_s });
        // The lines that need a given material and colour. For the first material they must show a
        // positive quantity needed. After the zero parameters are set, the same query is reopened
        // and must be empty.
        Query lines(conn(), u"select * from accounts_dep.get_doc_item_by_gds(:id_gds, :id_gds_color);"_s);
        lines.setParam(u"id_gds"_s, gds.field(u"id"_s).toInt64());
        lines.setParam(u"id_gds_color"_s, gds.field(u"id_gds_color"_s).toInt64());
        expectRows(lines, { u"id"_s, u"s_caption"_s, u"f_qty_need"_s, u"id_doc"_s });
        QVERIFY(lines.field(u"f_qty_need"_s).toDouble() > 0);
        lines.setParam(u"id_gds"_s, 0);
        lines.setParam(u"id_gds_color"_s, 0);
        lines.open();
        QCOMPARE(lines.recordCount(), 0);

        // the change-mode statements of a stored record
        const QString id = QString::number(openRecordWithMaterials());
        Query own(conn(),
            u"select format('Заявка № %s от %s', doc.s_number, to_char(doc.d_date, 'dd.mm.yyyy')) as s_caption, doc.id as id from accounts_dep.smena smena inner join mnf_doc.doc doc on doc.id = smena.id_doc where smena.id = "_s
                + id);
        expectRows(own, { u"s_caption"_s, u"id"_s });
        // The record's own line comes back as exactly one row, with zeros cast into the list's
        // other columns. Its id equals the record's id_doc_item. Because id_doc is always 0 here,
        // the filter id_doc=0 keeps that row.
        Query ownLine(conn(),
            u"select id::t_id, s_caption, 0::t_id as id_doc, 0::t_id as id_gds, 0::t_float as f_qty, 0::t_code as s_gds_mc from accounts_dep.get_doc_item_caption_by_smena("_s
                + id + u")"_s);
        expectRows(ownLine, { u"id"_s, u"s_caption"_s, u"id_doc"_s });
        QCOMPARE(ownLine.recordCount(), 1);
        QCOMPARE(ownLine.field(u"id"_s).toInt64(),
            scalar(u"select id_doc_item from accounts_dep.smena where id = "_s + id).toInt64());
        ownLine.setFilter(u"id_doc=0"_s);
        ownLine.setFiltered(true);
        QCOMPARE(ownLine.recordCount(), 1);
    }

    // Picks a not yet accepted record whose colour is set and whose product needs colour. It then
    // checks the material list, the free and reserved remainders, the norms, the used sum, the
    // consignment lists and the material count.
    void materialDialogQueries()
    {
        const qint64 record
            = scalar(u"select s.id from accounts_dep.smena s join cmn_gds_and_srv.gds_attr a on a.id = s.i_id "
                     "where s.ok = 'no' and s.color > 0 and a.f_color_qty > 0 order by s.id limit 1"_s)
                  .toInt64();
        QVERIFY(record > 0);
        Query materials(conn(), u"select * from accounts_dep.get_gds_from_by_smena(:id_smena)"_s);
        materials.setParam(u"id_smena"_s, record);
        expectRows(materials, { u"id"_s, u"s_caption"_s, u"b_is_color"_s });
        // The colour material is the row flagged b_is_color = 1. Its id must equal the colour
        // stored on the record.
        QVERIFY(materials.locate(u"b_is_color"_s, u"1"_s));
        QCOMPARE(materials.field(u"id"_s).toInt64(),
            scalar(u"select color from accounts_dep.smena where id = "_s + QString::number(record)).toInt64());
        QCOMPARE(materials.field(u"b_is_color"_s).toInt(), 1);
        // After the locate, the cursor goes back to the first row. That row's material is the one
        // used for the remainder queries.
        materials.first();
        const qint64 material = materials.field(u"id"_s).toInt64();

        // The kind is pasted into the statement as a quoted literal. Each kind must return exactly
        // one row with a non-negative quantity and a caption.
        for (const QString& kind : { u"free"_s, u"reserved"_s }) {
            Query rest(conn(),
                QStringList { u"select res_qty.s_full_caption"_s, u"      ,res_qty.f_qty as f_qty_free"_s,
                    u"from accounts_dep.get_reminder_qty_by_smena(:id_smena, :id_gds, '"_s + kind + u"') res_qty;"_s }
                    .join(u'\n'));
            rest.setParam(u"id_smena"_s, record);
            rest.setParam(u"id_gds"_s, material);
            expectRows(rest, { u"s_full_caption"_s, u"f_qty_free"_s });
            QCOMPARE(rest.recordCount(), 1);
            QVERIFY(rest.field(u"f_qty_free"_s).toDouble() >= 0);
            QVERIFY(!rest.field(u"s_full_caption"_s).toText().isEmpty());
            // An id of -1 is what the dialog uses before a record is chosen. The reopened query
            // must return nothing.
            rest.setParam(u"id_smena"_s, -1); // the dialog's blank state
            rest.open();
            QCOMPARE(rest.recordCount(), 0);
        }

        // The record's product id, as text for the statements below that are built by
        // concatenation.
        const QString product = QString::number(
            scalar(u"select i_id from accounts_dep.smena where id = "_s + QString::number(record)).toInt64());
        Query norm(conn(),
            u"select gds_attr.f_color_qty as f_qty_from from cmn_gds_and_srv.gds_attr gds_attr where gds_attr.id = "_s
                + product);
        expectRows(norm, { u"f_qty_from"_s });
        // The inner scalar takes some source material of the product (limit 1 without an order).
        // The outer query then reads the operation row for that product and material pair.
        Query op(conn(),
            u"select f_qty_from from mnf_operation.operation where id_gds_to = "_s + product + u" and id_gds_from = "_s
                + QString::number(scalar(
                    u"select id_gds_from from mnf_operation.operation where id_gds_to = "_s + product + u" limit 1"_s)
                                      .toInt64()));
        expectRows(op, { u"f_qty_from"_s });

        // The quantity of one material already written off on the record, summed over its material
        // rows.
        Query used(conn(),
            u"select sum(f_qty_use) as sum_qty_use from accounts_dep.smena_gds_use sgu where sgu.id_smena =:id_smena and id_gds_use=:id_gds_use"_s);
        used.setParam(u"id_smena"_s, record);
        used.setParam(u"id_gds_use"_s, material);
        expectRows(used, { u"sum_qty_use"_s });

        // The left join to show_consignment keeps a material row listed even when no consignment
        // matches its id_cons_use.
        Query list(conn(),
            QStringList { u"select sgu.id as id"_s, u"      ,vcgi.s_caption"_s, u"      ,cons_use.stock_s_caption"_s,
                u"      ,cons_use.s_caption as s_cons_use_hl"_s, u"      ,sgu.f_qty_use"_s,
                u"from accounts_dep.smena_gds_use sgu"_s,
                u"inner join cmn_gds_and_srv.gds_and_srv vcgi on vcgi.id = sgu.id_gds_use"_s,
                u"left join accounts_dep.show_consignment(sgu.id_gds_use) cons_use on cons_use.id = sgu.id_cons_use"_s,
                u"where sgu.id_smena = :id_smena"_s }
                .join(u'\n'));
        list.setParam(u"id_smena"_s, record);
        expectRows(list, { u"id"_s, u"s_caption"_s, u"stock_s_caption"_s, u"s_cons_use_hl"_s, u"f_qty_use"_s });
        Query cons(conn(), u"select * from accounts_dep.show_consignment(:g)"_s);
        cons.setParam(u"g"_s, material);
        expectRows(cons, { u"id"_s, u"s_caption"_s, u"stock_s_caption"_s });

        // The number of material rows the record has. It must be positive for the chosen record.
        Query count(
            conn(), u"select count(id) as id_cnt from accounts_dep.smena_gds_use sgu where sgu.id_smena = :id_smena"_s);
        count.setParam(u"id_smena"_s, record);
        expectRows(count, { u"id_cnt"_s });
        QVERIFY(count.field(u"id_cnt"_s).toInt() > 0);
    }

    // Timesheet statements, the day totals, the month totals, the six period reports and the
    // operations export are all run over last month of the demo data.
    void timesheetAndReportQueries()
    {
        // the demo enterprise has records over the two months before this one
        const QDate today = QDate::currentDate();
        // The first day of the previous month. Today 2026-03-15 gives 2026-03-01 and then
        // 2026-02-01. In January the year rolls back: 2026-01-10 gives 2025-12-01.
        const QDate lastMonth = QDate(today.year(), today.month(), 1).addMonths(-1);
        // The timesheet statement is checked for shifts 1 to 3 only. Each must return rows with
        // the columns from d1 to d31.
        for (int shift = 1; shift <= 3; ++shift) {
            Query q(conn());
            q.setSql(statements::hTabel(shift));
            q.setParam(u"mnth"_s, lastMonth.month());
            q.setParam(u"yea"_s, lastMonth.year());
            expectRows(
                q, { u"fio"_s, u"w_id"_s, u"month"_s, u"year"_s, u"smena"_s, u"id"_s, u"d1"_s, u"d31"_s, u"summ"_s });
        }
        Query dt(conn(),
            u" select smena, w_id, sum(time) as tim from accounts_dep.smena where data=:data group by smena,w_id;"_s);
        // Starts from the 15th and moves forward to a Wednesday. For February 2026 the 15th is a
        // Sunday, so the day becomes the 18th.
        QDate workday = lastMonth.addDays(14);
        while (workday.dayOfWeek() != 3) // a Wednesday: everybody works
            workday = workday.addDays(1);
        dt.setParam(u"data"_s, workday);
        expectRows(dt, { u"smena"_s, u"w_id"_s, u"tim"_s });

        // A single select line grows by ",sum(dN) as sdN" for N from 1 to 31. totals.first() is
        // that whole line, ending in ",sum(d31) as sd31".
        QStringList totals = { u"select person.s_caption fio"_s };
        for (int d = 1; d <= 31; ++d)
            totals.last() += u",sum(d"_s + QString::number(d) + u") as sd"_s + QString::number(d);
        // Timesheet rows are joined to people by comparing w_id with the person's code cast to
        // integer, restricted to the month and year parameters.
        Query month(conn(),
            totals.first()
                + u" from accounts_dep.h_tabel, cmn_contractor.person person where\n"
                  "h_tabel.w_id=person.s_code::t_integer and month=:mnth and\nyear=:yea group by fio order by fio"_s);
        month.setParam(u"mnth"_s, lastMonth.month());
        month.setParam(u"yea"_s, lastMonth.year());
        // Only the first and last day totals are checked by name. Missing middle columns would
        // surface as a server error when the query opens.
        expectRows(month, { u"fio"_s, u"sd1"_s, u"sd31"_s });

        // the timesheet matches the records
        QCOMPARE(
            scalar(
                u"select sum(d1+d2+d3+d4+d5+d6+d7+d8+d9+d10+d11+d12+d13+d14+d15+d16+d17+d18+d19+d20+d21+d22+d23+d24+d25+d26+d27+d28+d29+d30+d31) from accounts_dep.h_tabel"_s)
                .toInt64(),
            scalar(u"select sum(time) from accounts_dep.smena"_s).toInt64());

        // The six period report statements. Each takes the half-open range [data1, data2), here
        // the whole of last month.
        const QStringList reports = {
            u"select person.s_caption fio, sum(smena.kol_vo-smena.brak) as kolvo, \nsum((kol_vo-brak)*smena.cena) as summa,vid_oper.vid,\nizdel.nom, oper.naimen, color from cmn_contractor.person person,accounts_dep.smena,accounts_dep.izdel,accounts_dep.vid_oper,\naccounts_dep.oper where w_id=s_code::integer and izdel.id=smena.i_id and vid_oper.id=oper.vid\nand oper.id=smena.o_id and smena.data<:data2 and smena.data>=:data1 \ngroup by fio, izdel.nom, oper.naimen, vid_oper.vid, color order by fio, izdel.nom"_s,
            u"select sum(smena.kol_vo-smena.brak) as kolvo, vid_oper.vid,\nizdel.nom, oper.naimen, color,  round((izdel.massa*sum(smena.kol_vo-smena.brak))::numeric,2) as mass\nfrom accounts_dep.smena,accounts_dep.izdel,accounts_dep.vid_oper, accounts_dep.oper where izdel.id=smena.i_id and vid_oper.id=oper.vid\nand oper.id=smena.o_id and smena.data<:data2 and smena.data>=:data1 \ngroup by izdel.nom,color, oper.naimen, vid_oper.vid, izdel.massa order by izdel.nom"_s,
            u"select s_caption fio, izdel.marka, vid_oper.vid, oper.naimen, \nsum(smena.kol_vo) as kolvo, sum(smena.brak) as brk, sum((kol_vo-brak)*\nsmena.cena) as summa, color, sum(prize*(kol_vo-brak)*smena.cena/100) as s_prize \nfrom cmn_contractor.person person,accounts_dep.izdel,accounts_dep.oper,accounts_dep.smena,accounts_dep.vid_oper where \nsmena.o_id=oper.id and smena.w_id=s_code::integer and smena.i_id=izdel.id \nand smena.o_id=oper.id and w_id=s_code::integer and oper.vid=vid_oper.id \nand smena.data<:data2 and smena.data>=:data1 group by fio, marka, \nvid_oper.vid, oper.naimen, color order by fio, marka, vid_oper.vid, oper.naimen"_s,
            u"select izdel.marka, vid_oper.vid vid, oper.naimen, izdel.nom,\nsum(smena.kol_vo) as kolvo, sum(smena.brak) as brk, \nsum((kol_vo-brak)*smena.cena) as summa, color, round((izdel.massa*sum(smena.kol_vo))::numeric,2) as mass \nfrom accounts_dep.izdel,accounts_dep.oper,accounts_dep.smena,accounts_dep.vid_oper where smena.o_id=oper.id and smena.i_id=izdel.id \nand smena.o_id=oper.id and oper.vid=vid_oper.id and smena.data<:data2 and \nsmena.data>=:data1 group by izdel.nom, marka, vid_oper.vid, oper.naimen, color,massa \norder by izdel.nom,marka, vid_oper.vid, oper.naimen"_s,
            u"select izdel.marka, vid_oper.vid vid, oper.naimen, izdel.nom, sum(smena.kol_vo) as kolvo, sum(smena.brak) as brk, \nsum((kol_vo-brak)*smena.cena) as summa, color, round((izdel.massa*sum(smena.kol_vo))::numeric,2) as mass, doc_in.s_number  \nfrom accounts_dep.izdel,accounts_dep.oper,accounts_dep.smena,accounts_dep.vid_oper, mnf_doc.doc doc_in where smena.o_id=oper.id and smena.i_id=izdel.id \nand smena.o_id=oper.id and oper.vid=vid_oper.id and smena.data<:data2 and \nsmena.data>=:data1 and doc_in.id = smena.id_doc group by  s_number, izdel.nom, marka, vid_oper.vid, oper.naimen, color,massa \norder by s_number, izdel.nom,marka, vid_oper.vid, oper.naimen"_s,
            u"select sum(smena.kol_vo-smena.brak) as kolvo, vid_oper.vid,\nizdel.nom, oper.naimen, color,izdel.massa*sum(smena.kol_vo-smena.brak) as mass \nfrom accounts_dep.smena,accounts_dep.izdel,accounts_dep.vid_oper, accounts_dep.oper where izdel.id=smena.i_id and vid_oper.id=oper.vid\nand oper.id=smena.o_id and smena.data<:data2 and smena.data>=:data1 \ngroup by izdel.nom,color, oper.naimen, vid_oper.vid, izdel.massa order by izdel.nom"_s,
        };
        // (the detailed report by workers names smena.cena: a bare "cena" is ambiguous beside oper.cena)
        for (const QString& sql : reports) {
            // Each report must return rows with kolvo, naimen and color. Filtering on naimen=1
            // must still leave some rows, so the demo month holds records of operations with
            // naimen 1.
            Query r(conn(), sql);
            r.setParam(u"data1"_s, lastMonth);
            r.setParam(u"data2"_s, lastMonth.addMonths(1));
            expectRows(r, { u"kolvo"_s, u"naimen"_s, u"color"_s });
            r.setFilter(u"naimen=1"_s);
            r.setFiltered(true);
            QVERIFY(r.recordCount() > 0);
        }

        // the operations export names the tables without a schema and uses iif
        Query xls(conn(),
            u"select izdel.MARKA, vid_oper.VID, oper.NAIMEN, iif(naimen=0,'Готовая продукция','Заготовки') as nmn, "
            u"oper.CENA, oper.id, oper.i_id,\n"
            " oper.VID as oper_vid from OPER,IZDEL,VID_OPER where OPER.i_id=IZDEL.id \n"
            "and oper.vid=vid_oper.id order by izdel.marka, vid_oper.vid, oper.naimen"_s);
        // The export must resolve the tables without a schema and the iif call on the server. It
        // must list every operation. A row with naimen 1 gets the second of iif's two labels.
        expectRows(xls, { u"marka"_s, u"vid"_s, u"naimen"_s, u"nmn"_s, u"cena"_s, u"id"_s, u"i_id"_s, u"oper_vid"_s });
        QCOMPARE(xls.recordCount(), scalar(u"select count(*) from accounts_dep.oper"_s).toInt());
        QVERIFY(xls.locate(u"naimen"_s, 1));
        QCOMPARE(xls.field(u"nmn"_s).toText(), u"Заготовки"_s);
    }

    // Accepting a record must mark it 'ok' and lower the stock of its materials by exactly what it
    // uses. Calling accept again on the same id, or on an unknown id, must raise DbError.
    void acceptanceMarksOkAndLowersTheStock()
    {
        db_ = std::make_unique<test::FreshDatabase>();
        const qint64 id = openRecordWithMaterials();
        const QString stockSql = u"select sum(c.f_qty) from cmn_gds_and_srv.consignment c where c.id_gds in "
                                 "(select id_gds_use from accounts_dep.smena_gds_use where id_smena = "_s
            + QString::number(id) + u")"_s;
        // The stock is summed over all consignments of the materials the record uses, before and
        // after. With 100 before and 2.5 used, 97.5 must remain, within 1e-6.
        const double before = scalar(stockSql).toDouble();
        const double used
            = scalar(u"select sum(f_qty_use) from accounts_dep.smena_gds_use where id_smena = "_s + QString::number(id))
                  .toDouble();
        QVERIFY(used > 0);
        // The same Command is executed three times: first to accept, then to check the repeat,
        // then with a changed id.
        Command accept(conn(), u"select accounts_dep.smena__accept_row_hwo(:id)\n"_s);
        accept.setParam(u"id"_s, id);
        accept.execute();
        QCOMPARE(scalar(u"select ok from accounts_dep.smena where id = "_s + QString::number(id)).toText(), u"ok"_s);
        QVERIFY(qAbs(before - used - scalar(stockSql).toDouble()) < 1e-6);
        // A record that is already accepted is refused with an error rather than being written off
        // twice.
        QVERIFY_THROWS_EXCEPTION(DbError, accept.execute()); // not twice
        accept.setParam(u"id"_s, 999999999);
        QVERIFY_THROWS_EXCEPTION(DbError, accept.execute());
    }

    // A record of 10 pieces with 2 defective and 6 hours is divided among its own worker and two
    // others. The total and the defects on the document line must be kept. The two other members
    // each get a new record in code order.
    void divisionPreservesTheTotalAndGivesEachMemberARecord()
    {
        db_ = std::make_unique<test::FreshDatabase>();
        const qint64 id = scalar(u"select id from accounts_dep.smena where ok = 'no' order by id limit 1"_s).toInt64();
        const QString sid = QString::number(id);
        conn().execute(u"update accounts_dep.smena set kol_vo = 10, brak = 2, time = 6 where id = "_s + sid);
        const int ownWorker = scalar(u"select w_id from accounts_dep.smena where id = "_s + sid).toInt();
        // The own worker's person row, found by its code, so that it can be added as a member as
        // well.
        const qint64 ownPerson
            = scalar(u"select id from cmn_contractor.person where s_code = '"_s + QString::number(ownWorker) + u"'"_s)
                  .toInt64();
        // The two employees with the lowest codes other than the own worker. Their codes give the
        // expected w_id of the new records, in order.
        Query others(conn(),
            u"select id, s_code::int as code from cmn_contractor.person where b_employee and s_code is not null "
            "and s_code <> '"_s
                + QString::number(ownWorker) + u"' order by s_code limit 2"_s);
        others.open();
        const QList<qint64> members { others.value(0, 0).toInt64(), others.value(1, 0).toInt64() };
        const int first = others.value(0, 1).toInt();
        const int second = others.value(1, 1).toInt();
        Command add(conn(), u"insert into accounts_dep.person_temp(id_smena, id_person) values(:s_id,:p_id)"_s);
        // The list repeats the first member and adds the own worker. Only two new records may
        // appear, so repeats and the own worker give no extra share.
        for (const qint64 p : { members[0], members[1], members[0], ownPerson }) { // a repeat and the own worker
            add.setParam(u"s_id"_s, id);
            // The person id is sent as text.
            add.setParam(u"p_id"_s, QString::number(p));
            add.execute();
        }
        // Every record on the same document line and the same day. Totals over this set must be
        // the same before and after the division.
        const QString lineSql
            = u"from accounts_dep.smena where id_doc_item = (select id_doc_item from accounts_dep.smena where id = "_s
            + sid + u") and data = (select data from accounts_dep.smena where id = "_s + sid + u")"_s;
        const double totalBefore = scalar(u"select sum(kol_vo::numeric) "_s + lineSql).toDouble();
        const int brakBefore = scalar(u"select sum(brak) "_s + lineSql).toInt();
        // Records created by the division have ids above this value, which is how the shares are
        // found below.
        const qint64 lastBefore = scalar(u"select max(id) from accounts_dep.smena"_s).toInt64();
        Command divide(conn(), u"select accounts_dep.divide_between_person(:s_id)"_s);
        divide.setParam(u"s_id"_s, id);
        divide.execute();
        QCOMPARE(scalar(u"select sum(kol_vo::numeric) "_s + lineSql).toDouble(), totalBefore);
        QCOMPARE(scalar(u"select sum(brak) "_s + lineSql).toInt(), brakBefore);
        // The 10 pieces split three ways as 3.333, 3.333 and 3.334, which sums to 10. The own
        // record keeps 3.333 and none of the defects.
        QCOMPARE(scalar(u"select kol_vo from accounts_dep.smena where id = "_s + sid).toDouble(), 3.333);
        QCOMPARE(scalar(u"select brak from accounts_dep.smena where id = "_s + sid).toInt(), 0);
        Query shares(conn(),
            u"select w_id, kol_vo, brak, time, o_id, cena, ok from accounts_dep.smena where id > "_s
                + QString::number(lastBefore) + u" order by id"_s);
        shares.open();
        // All 2 defective pieces end up on the last share. Every share keeps the 6 hours and the
        // 'no' mark.
        QCOMPARE(shares.recordCount(), 2);
        QCOMPARE(shares.field(u"w_id"_s).toInt(), first);
        QCOMPARE(shares.field(u"kol_vo"_s).toDouble(), 3.333);
        QCOMPARE(shares.field(u"time"_s).toInt(), 6);
        QCOMPARE(shares.field(u"ok"_s).toText(), u"no"_s);
        shares.next();
        QCOMPARE(shares.field(u"w_id"_s).toInt(), second);
        QCOMPARE(shares.field(u"kol_vo"_s).toDouble(), 3.334);
        QCOMPARE(shares.field(u"brak"_s).toInt(), 2);
        // The member list of the record is emptied by the division.
        QCOMPARE(scalar(u"select count(*) from accounts_dep.person_temp where id_smena = "_s + sid).toInt(), 0);
        // the members' hours cells follow their new records
        const QDate day = scalar(u"select data from accounts_dep.smena where id = "_s + sid).toDate();
        // Reads column dN of the second member's timesheet row, where N is the record's day of
        // month. It must equal the member's summed hours on that day and shift.
        const QString cell = u"select d"_s + QString::number(day.day()) + u" from accounts_dep.h_tabel where w_id = "_s
            + QString::number(second) + u" and month = "_s + QString::number(day.month()) + u" and year = "_s
            + QString::number(day.year()) + u" and smena = (select smena from accounts_dep.smena where id = "_s + sid
            + u")"_s;
        QCOMPARE(scalar(cell).toInt(),
            scalar(u"select sum(time) from accounts_dep.smena where w_id = "_s + QString::number(second)
                + u" and data = '"_s + day.toString(Qt::ISODate)
                + u"' and smena = (select smena from accounts_dep.smena where id = "_s + sid + u")"_s)
                .toInt());
        // without members nothing changes
        divide.execute();
        // The second call finds no members, so the record keeps its 3.333.
        QCOMPARE(scalar(u"select kol_vo from accounts_dep.smena where id = "_s + sid).toDouble(), 3.333);
    }

    // Takes the requisition line with the largest open quantity. It checks that recording pieces
    // lowers the open quantity of that operation, that the open quantity never goes below zero,
    // and that the line closes only once every operation of the product has made the whole line. A
    // material use far above the stock must give a free remainder of 0.
    void openQuantityFallsAndRemaindersStayPositive()
    {
        db_ = std::make_unique<test::FreshDatabase>();
        Query items(conn(),
            u"select id, id_doc, s_caption, id_gds, f_qty, s_gds_mc from accounts_dep.v_mnf_requisition_item where f_qty>0"_s);
        items.open();
        // Sorting by f_qty descending and taking the first row picks the line with the most pieces
        // still open.
        items.setSort(u"f_qty DESC"_s);
        items.first();
        const qint64 line = items.field(u"id"_s).toInt64();
        const double open = items.field(u"f_qty"_s).toDouble();
        const qint64 doc = items.field(u"id_doc"_s).toInt64();
        const qint64 product = items.field(u"id_gds"_s).toInt64();
        // Some operation of the product (limit 1 without an order). The remaining operations of
        // the route are handled further down.
        const int oper
            = scalar(u"select id from accounts_dep.oper where i_id = "_s + QString::number(product) + u" limit 1"_s)
                  .toInt();
        // Builds the insert text for worker 1001 on the chosen line, with a fixed date of 10
        // December 2026. The price is the operation's lowest norm price rounded to 4 places, or 0
        // when there is none. The quantity text is pasted in as written.
        const auto insertText = [&](int operation, const QString& qty) -> QString {
            return u"insert into accounts_dep.SMENA(w_id, i_id, o_id, cena, kol_vo, brak, data, smena, color, time, vvod,ok, prize, id_doc, id_doc_item, f_gds_qty_use, id_gds_use, id_cons_use) values("_s
                   u"1001, "_s
                + QString::number(product) + u", "_s + QString::number(operation)
                + u", (select coalesce(round(min(price)::numeric, 4), 0) from accounts_dep.norm where o_id = "_s
                + QString::number(operation) + u"),"_s + qty
                + u", 0, to_date('10.12.2026', 'DD.MM.YYYY HH24:MI:SS'), 1, 0, 0, '10.12.2026', 'no', 0, "_s
                + QString::number(doc) + u", "_s + QString::number(line) + u", 0, "_s + QString::number(product)
                + u", 0) returning id"_s;
        };
        // Writes through the program's connection and returns the new id.
        auto record = [&](int operation, const QString& qty) {
            Command ins(conn(), insertText(operation, qty));
            return ins.executeReturning().toInt64();
        };
        const QString lineQty
            = u"select f_qty from accounts_dep.v_mnf_requisition_item where id = "_s + QString::number(line);
        // The open quantity of the line for one operation, from the server's line_open_qty with 0
        // as its third argument.
        const auto operationOpen = [&](int operation) {
            return scalar(u"select accounts_dep.line_open_qty("_s + QString::number(line) + u", "_s
                + QString::number(operation) + u", 0)"_s)
                .toDouble();
        };
        // The line's full quantity as the document states it. It is used to over-record the line
        // and then to make the whole line on each operation.
        const double lineQuantity
            = scalar(u"select f_qty from mnf_doc.doc_item where id = "_s + QString::number(line)).toDouble();
        // The line stays open while any operation of the product's route has pieces to make.
        const double before = operationOpen(oper);
        const qint64 id = record(oper, u"5.5"_s);
        QVERIFY(id > 0);
        // Recording 5.5 pieces lowers that operation's open quantity by exactly 5.5.
        QCOMPARE(operationOpen(oper), before - 5.5);
        // beyond the line, as the ERP's data may have it (no login may write it so)
        db_->load(insertText(oper, QString::number(lineQuantity * 2)));
        // Twice the line quantity recorded on top must leave the operation's open quantity at 0,
        // not a negative value.
        QCOMPARE(operationOpen(oper), 0.0);
        // The product's other operations. There must be at least one, or the line could close with
        // the first operation alone.
        Query route(conn(),
            u"select id from accounts_dep.oper where i_id = "_s + QString::number(product) + u" and id <> "_s
                + QString::number(oper));
        route.open();
        QVERIFY(route.recordCount() > 0);
        QVERIFY(scalar(lineQty).toDouble() > 0); // one operation done: the others still have pieces to make
        QVERIFY(open > 0);
        // The line must still be open before each remaining operation is given the whole line
        // quantity. Only after the last one does it drop to 0.
        for (int r = 0; r < route.recordCount(); ++r) {
            QVERIFY(scalar(lineQty).toDouble() > 0);
            db_->load(insertText(route.value(r, 0).toInt(), QString::number(lineQuantity)));
        }
        QCOMPARE(scalar(lineQty).toDouble(), 0.0); // every operation made the whole line: closed

        // recorded far beyond the stock: the free remainder is 0, not negative
        const qint64 material = scalar(u"select id_gds_from from mnf_operation.operation where id_gds_to = "_s
            + QString::number(product) + u" limit 1"_s)
                                    .toInt64();
        // A use of 1e9 of the product's source material is put on the record, far beyond any
        // stock.
        conn().execute(u"insert into accounts_dep.smena_gds_use (id_smena, id_gds_use, f_qty_use) values ("_s
            + QString::number(id) + u", "_s + QString::number(material) + u", 1e9)"_s);
        // Both kinds must stay non-negative. The free kind must be exactly 0.
        for (const QString& kind : { u"free"_s, u"reserved"_s }) {
            Query rest(conn(),
                u"select res_qty.f_qty as f_qty_free from accounts_dep.get_reminder_qty_by_smena(:id_smena, :id_gds, '"_s
                    + kind + u"') res_qty;"_s);
            rest.setParam(u"id_smena"_s, id);
            rest.setParam(u"id_gds"_s, material);
            rest.open();
            QVERIFY(rest.field(u"f_qty_free"_s).toDouble() >= 0);
            if (kind == u"free"_s)
                QCOMPARE(rest.field(u"f_qty_free"_s).toDouble(), 0.0);
        }
    }

    void openLinesReadTheSummaryNotTheRecords()
    {
        // What a line made comes from the server's summary of the line, never from the records
        // (whose number grows with the years); one line is reached through the summary's key, as
        // an index condition, never a filter over scanned rows (as when the ERP's numeric ids were
        // compared with the program's bigint column on the program's side).
        const auto plan = [&](const QString& sql) {
            // Collects the plan text, one line per row of the explain output.
            Query explain(conn(), u"explain "_s + sql);
            explain.open();
            QStringList lines;
            for (int r = 0; r < explain.recordCount(); ++r)
                lines << explain.value(r, 0).toText();
            return lines.join(u'\n');
        };
        // With sequential scans disabled, the planner uses an index wherever one can serve. The
        // setting is reset at the end so that later statements on this connection plan normally.
        conn().execute(u"set enable_seqscan = off"_s);
        for (const QString& view : { u"v_mnf_requisition_item"_s, u"v_mnf_requisition"_s, u"v_mnf_req_gds"_s }) {
            const QString text = plan(u"select * from accounts_dep."_s + view);
            // Each view's plan must read smena_line_progress and must never scan smena itself. The
            // spaces around " on smena " keep the first name from matching.
            QVERIFY2(text.contains(u"on smena_line_progress"_s), qPrintable(text));
            QVERIFY2(!text.contains(u" on smena "_s), qPrintable(text));
        }
        // Selecting one item by id must reach the summary through an index condition on
        // id_doc_item.
        const QString one = plan(u"select * from accounts_dep.v_mnf_requisition_item where id = 400000000001"_s);
        QVERIFY2(one.contains(u"Index Cond: (id_doc_item = "_s), qPrintable(one));
        QVERIFY2(!one.contains(u" on smena "_s), qPrintable(one));
        conn().execute(u"reset enable_seqscan"_s);
    }

    void productSummaryOfAnyPeriodIsTheRecordsSum()
    {
        // Records at the ends of months and years, written through the server's rules (which keep
        // its month and year summaries); for periods that hold whole years, whole months, only
        // days, or nothing, the summary equals the sum over the records themselves.
        db_ = std::make_unique<test::FreshDatabase>();
        // Writes 9 dates times up to 3 operations. kol_vo is n*1.25, brak is n%2, and the colour
        // cycles null, 0, 1, 9003 by n%4. For example n=6 gives kol_vo 7.5, brak 0 and colour 1,
        // and the update then moves that row to 2022-03-01 with kol_vo 8.0.
        db_->load(uR"(
insert into accounts_dep.smena (w_id, i_id, o_id, kol_vo, brak, data, smena, cena, color, time, ok)
select 1001, o.i_id, o.id, d.n * 1.25, d.n % 2, d.data, 1, 10, (array[null, 0, 1, 9003])[1 + d.n % 4], 1, 'no'
from (values (date '2021-12-20', 1), (date '2021-12-31', 2), (date '2022-01-01', 3), (date '2022-01-05', 4),
             (date '2022-02-10', 5), (date '2022-02-28', 6), (date '2022-12-31', 7), (date '2023-01-01', 8),
             (date '2023-03-15', 9)) d(data, n)
cross join (select id, i_id from accounts_dep.oper where i_id in (1001, 1002) order by id limit 3) o;
update accounts_dep.smena set kol_vo = kol_vo + 0.5, data = data + 1 where data = date '2022-02-28' and w_id = 1001;
delete from accounts_dep.smena where data = date '2021-12-31' and w_id = 1001 and color is null;
)"_s);
        // The report computed directly from the records, with no order. The rows helper sorts both
        // sides.
        const QString direct = uR"(
select sum(smena.kol_vo-smena.brak) as kolvo, vid_oper.vid, izdel.nom, oper.naimen, color,
       izdel.massa*sum(smena.kol_vo-smena.brak) as mass
from accounts_dep.smena,accounts_dep.izdel,accounts_dep.vid_oper, accounts_dep.oper
where izdel.id=smena.i_id and vid_oper.id=oper.vid and oper.id=smena.o_id and smena.data<:data2 and smena.data>=:data1
group by izdel.nom,color, oper.naimen, vid_oper.vid, izdel.massa)"_s;
        // Formats each row as nom|vid|naimen|color|kolvo|mass, with 6 decimals, then sorts the
        // lines. The two statements compare equal whatever their row order or numeric types.
        const auto rows = [&](const QString& sql, const QDate& from, const QDate& to) {
            Query q(conn(), sql);
            q.setParam(u"data1"_s, from);
            q.setParam(u"data2"_s, to);
            q.open();
            QStringList out;
            for (int r = 0; r < q.recordCount(); ++r) {
                const auto at = [&](const QString& name) { return q.value(r, q.fieldIndex(name)); };
                out << at(u"nom"_s).toText() + u"|"_s + at(u"vid"_s).toText() + u"|"_s + at(u"naimen"_s).toText()
                        + u"|"_s + at(u"color"_s).toText() + u"|"_s + QString::number(at(u"kolvo"_s).toDouble(), 'f', 6)
                        + u"|"_s + QString::number(at(u"mass"_s).toDouble(), 'f', 6);
            }
            out.sort();
            return out;
        };
        const QDate today = QDate::currentDate();
        // Each period is half-open, [from, to). The pair 2023-01-01 to 2023-01-01 is empty, and
        // the last pair is the current year of the demo data.
        const std::pair<QDate, QDate> periods[] = {
            { QDate(2021, 12, 15), QDate(2023, 3, 20) }, // days, months, a whole year, months, days
            { QDate(2022, 1, 1), QDate(2023, 1, 1) }, // a year
            { QDate(2021, 1, 1), QDate(2024, 1, 1) }, // years
            { QDate(2022, 1, 2), QDate(2022, 3, 1) }, // days, a month
            { QDate(2022, 1, 6), QDate(2022, 2, 11) }, // days only, across a month's end
            { QDate(2022, 2, 10), QDate(2022, 2, 11) }, // one day
            { QDate(2022, 12, 31), QDate(2023, 1, 2) }, // across a year's end
            { QDate(2023, 1, 1), QDate(2023, 1, 1) }, // nothing
            { QDate(today.year(), 1, 1), QDate(today.year() + 1, 1, 1) }, // the demo's year
        };
        for (const auto& [from, to] : periods) {
            const QStringList expected = rows(direct, from, to);
            QCOMPARE(rows(db::statements::productSummary().join(u'\n'), from, to), expected);
            // Every period that is not empty must contain records. That way the equality above
            // never holds merely because both sides are empty.
            QVERIFY(to <= from || !expected.isEmpty());
        }
    }

    // A new operation inserted with only cena_new must appear once in the oper lookup, with that
    // price, norma 1 and the same label the export gives to naimen 1.
    void newOperationShowsWithItsFirstPrice()
    {
        db_ = std::make_unique<test::FreshDatabase>();
        Command ins(conn(),
            u"insert into accounts_dep.oper(vid, naimen, i_id, cena_new) \nvalues (:oper_vid, :naimen, :i_id, :cena_new)\n"_s);
        ins.setParam(u"oper_vid"_s, 12);
        ins.setParam(u"naimen"_s, 1);
        ins.setParam(u"i_id"_s, 1030);
        ins.setParam(u"cena_new"_s, 17.25);
        ins.execute();
        Query oper(conn());
        oper.setSql(statements::oper());
        oper.open();
        oper.setFilter(u"i_id=1030 and oper_vid=12"_s);
        oper.setFiltered(true);
        QCOMPARE(oper.recordCount(), 1);
        QCOMPARE(oper.field(u"cena"_s).toDouble(), 17.25);
        QCOMPARE(oper.field(u"norma"_s).toInt(), 1);
        QCOMPARE(oper.field(u"nmn"_s).toText(), u"Заготовки"_s);
    }
};

TABEL_TEST(ServerTest)
#include "test_server.moc"
