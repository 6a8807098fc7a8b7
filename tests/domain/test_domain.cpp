/*
 * Tests the record-saving calls against a fresh database per test. Each test saves, changes,
 * deletes, accepts or reverses records through the domain functions, then reads the server's
 * tables back with plain SQL. Hours are kept in one month row per worker and shift, with one
 * column per day, so most checks read a single day column and compare it with the hours saved.
 * init must run before each test: it empties the year's month rows and sets the operation's norm
 * price. cleanup drops the module before the database, and the concurrency test opens its own
 * modules on two threads.
 */
#include "db/data_module.h"
#include "db/db_error.h"
#include "db/query.h"
#include "domain/change_history.h"
#include "domain/corrections.h"
#include "domain/hours_cell.h"
#include "domain/piece_price.h"
#include "domain/production_records.h"
#include "support/test_db.h"
#include "support/test_registry.h"

#include <QJsonDocument>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;
using namespace tabel;

// Saving, deleting and accepting records and the hours cells they keep, on the real server; two
// copies of the program are two data modules on two connections.
class DomainTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> db_;
    // Opened in init on the fresh database's settings. The scalar and cell helpers and the domain
    // calls all go through its connection.
    std::unique_ptr<db::TDataModule6> dm_;

    db::Value scalar(const QString& sql) { return test::scalar(dm_->ADO_DB, sql); }
    QString cell(int worker, int shift, const QDate& day)
    {
        // Joins the day's column from every matching month row with commas. A doubled row
        // therefore shows as two values, such as "5,5". No row gives a null that reads as an empty
        // text, which the delete test expects.
        return scalar(u"select string_agg(d"_s + QString::number(day.day())
            + u"::text, ',') from accounts_dep.h_tabel "
              "where w_id = "_s
            + QString::number(worker) + u" and smena = "_s + QString::number(shift) + u" and month = "_s
            + QString::number(day.month()) + u" and year = "_s + QString::number(day.year()))
            .toText();
    }
    // A record of the demo's line 400000000001 (product 1001) with its first operation.
    ProductionRecord record(int worker, int shift, const QDate& day, int hours)
    {
        ProductionRecord r;
        r.worker = worker;
        r.product = 1001;
        // The lowest operation id of product 1001, the same operation whose norm price init sets.
        r.operation = scalar(u"select min(id) from accounts_dep.oper where i_id = 1001"_s).toId();
        // The insert test reads this back from the server as 12.3457, to four decimal places.
        r.price = piecePrice(12.34567, false, shift).final; // as the norms below give it
        r.quantity = 2.5;
        r.defects = 1;
        r.date = day;
        r.shift = shift;
        r.colour = 6005;
        r.hours = hours;
        r.requisition = 300000000151;
        r.line = 400000000001;
        r.goods = 1001;
        return r;
    }

private slots:
    void init()
    {
        db_ = std::make_unique<test::FreshDatabase>();
        dm_ = std::make_unique<db::TDataModule6>();
        dm_->ADO_DB.open(db_->settings());
        // Removes the year's month rows so each test sees only the cells its own saves create.
        db_->load(u"delete from accounts_dep.h_tabel where year = 2022"_s);
        // the operation's price as the norms give it, to more places than a record keeps
        db_->load(u"update accounts_dep.norm set price = 12.34567 where o_id = "
                  "(select min(id) from accounts_dep.oper where i_id = 1001)"_s);
    }
    void cleanup()
    {
        dm_.reset();
        db_.reset();
    }

    void insertWritesTheRecordAndItsCell()
    {
        const QDate day(2022, 3, 13); // the 13th: a day-first date text the server must not misread
        const QDate today = QDate::currentDate();
        // Saved with today as the entry date, which the check below expects in the vvod column.
        const Id id = insertRecord(*dm_, record(1001, 2, day, 5), today);
        QVERIFY(id > 0);
        // One text of eight fields: a new record is not accepted and has zero bonus and zero
        // material use. Its price is kept to four places (12.34567 gives 12.3457), and both dates
        // are compared as day.month.year.
        QCOMPARE(
            scalar(
                u"select ok || '|' || prize || '|' || f_gds_qty_use || '|' || id_cons_use || '|' || cena || '|' || "
                u"kol_vo "
                "|| '|' || to_char(data, 'DD.MM.YYYY') || '|' || to_char(vvod, 'DD.MM.YYYY') from accounts_dep.smena where id = "_s
                + QString::number(id))
                .toText(),
            u"no|0|0|0|12.3457|2.5|13.03.2022|"_s + today.toString(u"dd.MM.yyyy"_s));
        QCOMPARE(cell(1001, 2, day), u"5"_s); // d13 of shift 2, March 2022, created
        // The day before holds no hours, so the 5 went to column d13 and not to a neighbour.
        QCOMPARE(
            scalar(
                u"select d12 from accounts_dep.h_tabel where w_id = 1001 and smena = 2 and month = 3 and year = 2022"_s)
                .toInt(),
            0);
        // A second record on the same key adds its 3 hours to the 5 already there: 5 + 3 = 8,
        // still in one row.
        insertRecord(*dm_, record(1001, 2, day, 3), today);
        QCOMPARE(cell(1001, 2, day), u"8"_s); // the sum, one row
        insertRecord(*dm_, record(1001, 4, day, 2), today);
        QCOMPARE(cell(1001, 4, day), u"2"_s); // overtime has its own row
        QCOMPARE(cell(1001, 2, day), u"8"_s);
        insertRecord(*dm_, record(1002, 1, QDate(2022, 3, 5), 0), today);
        QCOMPARE(cell(1002, 1, QDate(2022, 3, 5)), u"0"_s); // 0 hours still makes the row
    }

    void changeMovesTheHoursAndRefusesAnAcceptedRecord()
    {
        const QDate today = QDate::currentDate();
        const QDate first(2022, 3, 5);
        const QDate second(2022, 4, 1);
        const Id keep = insertRecord(*dm_, record(1003, 1, first, 2), today);
        const Id moved = insertRecord(*dm_, record(1003, 1, first, 6), today);
        QCOMPARE(cell(1003, 1, first), u"8"_s);
        // A bonus written directly, so the check below can see that the change resets it.
        db_->load(u"update accounts_dep.smena set prize = 7 where id = "_s + QString::number(moved));
        // Moving the 6-hour record to another month takes 6 from the first cell (8 − 6 = 2) and
        // creates the other month's cell.
        updateRecord(*dm_, moved, record(1003, 1, second, 6), today);
        QCOMPARE(cell(1003, 1, first), u"2"_s); // the former cell lost the moved hours
        QCOMPARE(cell(1003, 1, second), u"6"_s);
        QCOMPARE(scalar(u"select ok || prize from accounts_dep.smena where id = "_s + QString::number(moved)).toText(),
            u"no0"_s); // the mark kept, the bonus reset
        // Accepts the record by writing the mark directly; after this it may be neither changed
        // nor deleted.
        db_->load(u"update accounts_dep.smena set ok = 'ok' where id = "_s + QString::number(keep));
        QVERIFY_THROWS_EXCEPTION(StaleRecord, updateRecord(*dm_, keep, record(1003, 1, first, 9), today));
        QVERIFY_THROWS_EXCEPTION(StaleRecord, deleteRecord(*dm_, keep));
        // The refused change left the record's hours at 2, not 9.
        QCOMPARE(scalar(u"select time from accounts_dep.smena where id = "_s + QString::number(keep)).toInt(), 2);
    }

    void deleteKeepsTheOtherDays()
    {
        const QDate today = QDate::currentDate();
        const Id a = insertRecord(*dm_, record(1004, 3, QDate(2022, 3, 7), 4), today);
        insertRecord(*dm_, record(1004, 3, QDate(2022, 3, 8), 5), today);
        // Only the 7th loses its 4 hours; the 8th, in the same month row, keeps its 5.
        deleteRecord(*dm_, a);
        QCOMPARE(cell(1004, 3, QDate(2022, 3, 7)), u"0"_s);
        QCOMPARE(cell(1004, 3, QDate(2022, 3, 8)), u"5"_s);
        QVERIFY_THROWS_EXCEPTION(StaleRecord, deleteRecord(*dm_, a)); // gone already
        // a worker without a month row keeps none (the delete never creates one)
        const Id b = insertRecord(*dm_, record(1005, 1, QDate(2022, 5, 2), 4), today);
        // Removes the month row the insert created, so the delete below finds no row to subtract
        // from.
        db_->load(u"delete from accounts_dep.h_tabel where w_id = 1005 and year = 2022"_s);
        deleteRecord(*dm_, b);
        // With no row at all, string_agg gives null, read as an empty text rather than "0".
        QCOMPARE(cell(1005, 1, QDate(2022, 5, 2)), QString());
    }

    void twoClientsOnOneCell()
    {
        // Two copies save records of the same worker, shift and date at the same moment, many
        // times over, on cells of one month row: always one row, and each cell the sum of its records.
        const QDate day(2022, 6, 10);
        const int rounds = 60;
        // Counts arrivals over both clients and all rounds. failed lets a waiting client stop once
        // the other has thrown.
        std::atomic<int> ready { 0 };
        std::atomic<bool> failed { false };
        ProductionRecord base = record(1006, 1, day, 0);
        base.line = 0; // many records: no line would take them all
        const auto client = [&](int hours, int dayOffset) {
            db::TDataModule6 dm;
            try {
                dm.ADO_DB.open(db_->settings());
                for (int i = 0; i < rounds; ++i) {
                    const int turn = ++ready;
                    // The first client to arrive in a round gets an odd turn and the second an
                    // even one, and both wait for that even number. In the second round, turns 3
                    // and 4 both give (turn + 1) / 2 * 2 = 4.
                    while (ready.load() < (turn + 1) / 2 * 2 && !failed) // both clients reach the round
                        std::this_thread::yield();
                    ProductionRecord r = base;
                    // both on one cell most rounds, over ten days: a day holds no more than 24 hours
                    r.date = day.addDays(i % 10 + (i % 3 ? 0 : dayOffset));
                    r.hours = hours;
                    // Each thread saves through the data module and connection it opened itself
                    // above.
                    insertRecord(dm, r, QDate::currentDate());
                }
            } catch (const std::exception& e) {
                qWarning("client: %s", e.what());
                failed = true;
            }
        };
        // Client one saves 1-hour records with no day shift; client two saves 2-hour records with
        // the shift.
        std::unique_ptr<QThread> one(QThread::create(client, 1, 0));
        std::unique_ptr<QThread> two(QThread::create(client, 2, 1));
        one->start();
        two->start();
        one->wait();
        two->wait();
        QVERIFY(!failed);
        QCOMPARE(
            scalar(
                u"select count(*) from accounts_dep.h_tabel where w_id = 1006 and smena = 1 and month = 6 and year = 2022"_s)
                .toInt(),
            1);
        // Each day the clients wrote to, from day to day + 10, must hold exactly the server's sum
        // of its records' hours.
        for (int d = 0; d < 11; ++d)
            QCOMPARE(cell(1006, 1, day.addDays(d)),
                QString::number(
                    scalar(u"select sum(time) from accounts_dep.smena where w_id = 1006 and smena = 1 and data = '"_s
                        + day.addDays(d).toString(Qt::ISODate) + u"'"_s)
                        .toInt()));
    }

    void acceptanceNeedsItsMaterials()
    {
        const Id id = insertRecord(*dm_, record(1007, 1, QDate(2022, 3, 9), 8), QDate::currentDate());
        // A new record starts with no materials.
        QCOMPARE(materialCount(*dm_, id), 0);
        const Id material
            = scalar(u"select id_gds_from from mnf_operation.operation where id_gds_to = 1001 limit 1"_s).toId();
        // A material that the operation rows list as going into product 1001, added by plain SQL
        // with a tiny quantity.
        dm_->ADO_DB.execute(u"insert into accounts_dep.smena_gds_use (id_smena, id_gds_use, f_qty_use) values ("_s
            + QString::number(id) + u", "_s + QString::number(material) + u", 0.001)"_s);
        QCOMPARE(materialCount(*dm_, id), 1);
        // With one material present, the accept goes through and the mark becomes ok.
        acceptRecord(*dm_, id);
        QCOMPARE(scalar(u"select ok from accounts_dep.smena where id = "_s + QString::number(id)).toText(), u"ok"_s);
        QVERIFY_THROWS_EXCEPTION(db::DbError, acceptRecord(*dm_, id)); // accepted by another copy meanwhile
    }

    void changesToldInTheJournalsWords_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("before"); // the row as the server's to_jsonb gives it; empty: none
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("told");
        // Ids 4, 9400 and 9401 in this row are the operation, requisition and line that the test
        // renames or inserts before telling.
        QTest::newRow("ids by their names")
            << u"smena"_s << uR"({"id": 7, "w_id": 1001, "o_id": 1, "id_doc": 0, "id_doc_item": null})"_s
            << uR"({"id": 7, "w_id": 1002, "o_id": 4, "id_doc": 9400, "id_doc_item": 9401})"_s
            << u"Фамилия И.О.: Абрамов Сергей Петрович → Белова Ирина Викторовна; "
               "Операция: Резка (Готовая продукция) → Покраска (Заготовки); Заявка: — → № З-9400 от 20.01.2022; "
               "Строка: — → ШРМ-22 (Шкафы металлические), 5 шт."_s;
        QTest::newRow("numbers, dates and overtime")
            << u"smena"_s
            << uR"({"kol_vo": 2.5, "cena": 12.5, "data": "2027-03-01", "smena": 1, "vvod": "2027-03-01T00:00:00"})"_s
            << uR"({"kol_vo": 3, "cena": 12.34567, "data": "2027-03-02", "smena": 4, "vvod": "2027-03-02T14:05:00"})"_s
            << u"Кол-во: 2,5 → 3; Цена: 12,5 → 12,34567; Дата: 01.03.2027 → 02.03.2027; Смена: 1 → Переработка; "
               "Заведен: 01.03.2027 → 02.03.2027 14:05"_s;
        QTest::newRow("a colour taken off, a product gone")
            << u"smena"_s << uR"({"i_id": 1001, "color": 9003})"_s << uR"({"i_id": 999999, "color": null})"_s
            << u"Марка изделия: ШРМ-22 → 999999; Цвет: RAL 9003 Сигнальный белый → —"_s;
        QTest::newRow("an added record lists what it has")
            << u"smena"_s << QString()
            << uR"({"id": 1, "w_id": 1001, "kol_vo": 2, "color": 0, "prize": 0, "vvod": null, "f_gds_qty_use": 0,
                   "id_cons_use": 0})"_s
            << u"Фамилия И.О.: Абрамов Сергей Петрович; Кол-во: 2; Премия (%): 0"_s;
        QTest::newRow("a material removed")
            << u"smena_gds_use"_s
            << uR"({"id": 3, "id_smena": 5, "id_gds_use": 5001, "f_qty_use": 0.5, "id_cons_use": null})"_s << QString()
            << u"ТМЦ: Лист стальной х/к 0,8 мм; Расход: 0,5"_s;
        QTest::newRow("a team member added")
            << u"person_temp"_s << QString() << uR"({"id": 3, "id_smena": 5, "id_person": 100000000010})"_s
            << u"Фамилия Имя Отчество: Ковалёв Дмитрий Андреевич"_s;
        QTest::newRow("a field without a caption keeps its name")
            << u"smena"_s << uR"({"kol_vo": 1, "new_column": "a"})"_s << uR"({"kol_vo": 1, "new_column": "b"})"_s
            << u"new_column: a → b"_s;
        QTest::newRow("a table without captions")
            << u"ver"_s << QString() << uR"({"t": 40, "d": 20261213})"_s << u"d: 20261213; t: 40"_s;
        QTest::newRow("a catalogue") << u"vid_oper"_s << QString() << uR"({"vid": "Шлифовка", "id": 40})"_s
                                     << u"Вид операции: Шлифовка"_s;
    }
    void changesToldInTheJournalsWords()
    {
        QFETCH(QString, table);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, told);
        db_->load(uR"(
update accounts_dep.oper set naimen = 1 where id = 4;
insert into mnf_doc.doc (id, s_number, d_date) values (9400, 'З-9400', date '2022-01-20');
insert into mnf_doc.doc_item (id, id_doc, id_gds, id_gds_color, f_qty) values (9401, 9400, 1001, 0, 5);
)"_s);
        // An empty text stands for no row: no before means the row was added, and no after means
        // it was removed.
        const auto row = [](const QString& json) {
            return json.isEmpty() ? std::nullopt : std::optional(QJsonDocument::fromJson(json.toUtf8()).object());
        };
        ChangeHistory history(dm_->ADO_DB);
        // told among others, whose names are read in the same statement
        const RowChange other { u"smena"_s, std::nullopt, row(uR"({"w_id": 1010, "color": 5015})"_s) };
        // The tested change sits between two copies of another change, so its text must come at
        // index 1. Names read in one statement must not leak between entries.
        const QStringList texts = history.tell({ other, { table, row(before), row(after) }, other });
        QCOMPARE(texts.value(1), told);
        QCOMPARE(texts.value(0), u"Фамилия И.О.: Ковалёв Дмитрий Андреевич; Цвет: RAL 5015 Небесно-синий"_s);
    }

    void aReversalIsToldWithItsReason()
    {
        // The lowest-id record that the demo data holds as accepted.
        const Id id = scalar(u"select min(id) from accounts_dep.smena where ok = 'ok'"_s).toId();
        // Returns the id of the new record made as the reversal.
        const Id reversal = reverseRecord(*dm_, id, u"ошибка в количестве"_s);
        ChangeHistory history(dm_->ADO_DB);
        const std::vector<HistoryEntry> reversed = history.ofRecord(id);
        QVERIFY(!reversed.empty());
        // The reversed record's last entry gives the reason and the number of the reversing
        // record.
        QCOMPARE(reversed.back().action, u"сторнирована"_s);
        QCOMPARE(reversed.back().changes,
            u"Причина: ошибка в количестве; Сторнирована записью: № "_s + QString::number(reversal));
        const std::vector<HistoryEntry> made = history.ofRecord(reversal);
        // The reversing record has a single entry: the reason, then its fields, then the number of
        // the record it reverses.
        QCOMPARE(made.size(), size_t(1));
        QCOMPARE(made[0].action, u"сторно"_s);
        QVERIFY2(
            made[0].changes.startsWith(u"Причина: ошибка в количестве; Фамилия И.О.: "_s), qPrintable(made[0].changes));
        QVERIFY2(made[0].changes.endsWith(u"; Сторно записи: № "_s + QString::number(id)), qPrintable(made[0].changes));
    }
};

TABEL_TEST(DomainTest)
#include "test_domain.moc"
