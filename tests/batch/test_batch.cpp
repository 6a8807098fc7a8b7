/*
 * Runs the command words through batch::run against a fresh database that initTestCase fills, and
 * the built executable through QProcess. Written files are checked through external PDF tools and
 * the test workbook reader: content, permissions, embedded fonts, and that a failed write leaves
 * the earlier file. db_ and dir_ are shared by every slot, so the records inserted or changed in
 * one slot are in place for the slots that follow. Mistakes must give exit code 2 for usage and 1
 * for failures met while running, always with one line of text.
 */
#include "batch/batch.h"
#include "core/dates.h"
#include "db/data_module.h"
#include "db/db_error.h"
#include "db/query.h"
#include "domain/production_records.h"
#include "support/disk_full.h"
#include "support/test_db.h"
#include "support/test_registry.h"
#include "support/xlsx_reader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <memory>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace tabel;

// The command words: files written without a display, and one clear line for every mistake.
class BatchTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> db_;
    // Shared output folder; tests write files of fixed names into it and overwrite them.
    QTemporaryDir dir_;

    // The build's site settings, pointed at the fresh database's server, name and port so
    // batch::run connects there.
    app::SiteSettings site() const
    {
        app::SiteSettings s = app::SiteSettings::fromBuild();
        s.defaultServer = db_->settings().server;
        s.defaultDatabase = db_->name();
        s.port = db_->settings().port;
        return s;
    }
    // The default password is the one every sys row uses; other logins pass their own.
    batch::Outcome run(const QStringList& args, const QString& password = u"tovmask"_s)
    {
        return batch::run(args, site(), db_->settings().driver, password);
    }

    // What a PDF says, as text; nothing when `qpdf --check` finds it broken.
    static QString pdfText(const QString& path)
    {
        // Empty when qpdf's check fails or takes longer than 30 s, so a broken file never matches
        // expected text; -layout keeps the columns on their lines.
        QProcess check;
        check.start(u"qpdf"_s, { u"--check"_s, path });
        if (!check.waitForFinished(30000) || check.exitCode() != 0)
            return {};
        QProcess text;
        text.start(u"pdftotext"_s, { u"-layout"_s, path, u"-"_s });
        text.waitForFinished(30000);
        return QString::fromUtf8(text.readAllStandardOutput());
    }
    // Every cell of a workbook's sheet, row by row.
    static QString sheetText(const QString& path)
    {
        const test::XlsxSheet sheet = test::readXlsx(path);
        QStringList cells;
        for (const auto& [at, cell] : sheet.cells)
            cells << QString::number(at.first) + u":"_s + QString::number(at.second) + u"="_s + cell.text;
        return sheet.ok ? cells.join(u'\n') : QString();
    }

private slots:
    void initTestCase()
    {
        db_ = std::make_unique<test::FreshDatabase>();
        // Worker 99301 gets timesheet rows for March 2022 on shifts 1 and 4 and one February
        // record; worker 99302 gets 60 records whose quantity is n, spread over the 28 days from
        // June 1 2021 by n % 28.
        db_->load(uR"(
insert into cmn_contractor.person (id, s_code, s_caption, b_employee) values (990000000301, '99301', 'Ъ-Пакетный Иван', true);
insert into accounts_dep.h_tabel (w_id, smena, month, year, d1, d2) values (99301, 1, 3, 2022, 8, 3), (99301, 4, 3, 2022, 2, 0);
insert into accounts_dep.smena (w_id, i_id, o_id, kol_vo, brak, data, smena, cena, color, time, ok)
values (99301, 1001, 4, 13.5, 0, date '2022-02-10', 1, 10, 1, 8, 'no');
insert into cmn_contractor.person (id, s_code, s_caption, b_employee) values (990000000302, '99302', 'Ъ-Снегов ☃ Пётр', true);
insert into accounts_dep.smena (w_id, i_id, o_id, kol_vo, brak, data, smena, cena, color, time, ok)
select 99302, 1001, 4, n, 0, date '2021-06-01' + n % 28, 1, 10, 1, 8, 'no' from generate_series(1, 60) n;
)"_s);
    }
    void cleanupTestCase() { db_.reset(); }

    void timesheetAsPdfAndWorkbook()
    {
        const QString pdf = dir_.filePath(u"t.pdf"_s);
        const QString xlsx = dir_.filePath(u"t.xlsx"_s);
        batch::Outcome done = run(
            { u"timesheet"_s, u"--month"_s, u"3"_s, u"--year"_s, u"2022"_s, u"--pdf"_s, pdf, u"--login"_s, u"sys"_s });
        QCOMPARE(done.code, 0);
        QVERIFY(done.message.isEmpty());
        QProcess text;
        text.start(u"pdftotext"_s, { pdf, u"-"_s });
        QVERIFY(text.waitForFinished(30000));
        const QString written = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY(written.contains(u"Март 2022 г."_s));
        QVERIFY(written.contains(u"Ъ-Пакетный Иван"_s));

        done = run({ u"timesheet"_s, u"--month"_s, u"3"_s, u"--year"_s, u"2022"_s, u"--xlsx"_s, xlsx, u"--login"_s,
            u"sys"_s });
        QCOMPARE(done.code, 0);
        const test::XlsxSheet sheet = test::readXlsx(xlsx);
        QVERIFY(sheet.ok);
        QCOMPARE(sheet.at(1, 1)->text, u"Март 2022"_s);
        // both files follow the umask; the PDF names its title and the program that made it
        const mode_t mask = ::umask(0);
        ::umask(mask);
        const auto mode = [](const QString& path) {
            struct stat st { };
            ::stat(QFile::encodeName(path).constData(), &st);
            return st.st_mode & 0777;
        };
        QCOMPARE(mode(xlsx), 0666 & ~mask);
        QCOMPARE(mode(pdf), 0666 & ~mask);
        QProcess info;
        info.start(u"pdfinfo"_s, { pdf });
        QVERIFY(info.waitForFinished(30000));
        const QString meta = QString::fromUtf8(info.readAllStandardOutput());
        QVERIFY2(meta.contains(QRegularExpression(u"Title:\\s+Табель Март 2022 г\\."_s)), qPrintable(meta));
        QVERIFY2(meta.contains(QRegularExpression(u"Creator:\\s+Tabel"_s)), qPrintable(meta));
        QProcess fonts; // one family embedded, the one the layouts are measured in
        fonts.start(u"pdffonts"_s, { pdf });
        QVERIFY(fonts.waitForFinished(30000));
        const QStringList lines = QString::fromUtf8(fonts.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY(lines.size() > 2);
        // The two header lines are skipped; each font line must name a subset of LiberationSans,
        // with a six-letter tag and '+', and show yes in the emb, sub and uni columns.
        for (const QString& line : lines.mid(2)) // only the glyphs used: a subset, named with its tag
            QVERIFY2(
                line.contains(QRegularExpression(u"^[A-Z]{6}\\+LiberationSans.* yes +yes +yes "_s)), qPrintable(line));
        int row = -1;
        // Rows 1 and 2 are headings, so the worker is searched for from row 3.
        for (int r = 3; r <= sheet.rows(); ++r)
            if (sheet.at(r, 1)->text == u"Ъ-Пакетный Иван"_s)
                row = r;
        QVERIFY(row > 0);
        // 10 is 8 + 2, the d1 of the two inserted rows; 13 in column 33 matches the sum of all
        // four day values, 8 + 3 + 2 + 0.
        QCOMPARE(sheet.at(row, 2)->text.toInt(), 10); // shift 1 and overtime
        QCOMPARE(sheet.at(row, 33)->text.toInt(), 13);
    }

    void historyForThePayOffice()
    {
        // a correction of the record made in initTestCase, by the master who made it
        db::Connection master;
        // The change is made as master, so the history names master as its author.
        db::ConnectionSettings m = db_->settings();
        m.login = m.password = u"master"_s;
        master.open(m);
        master.execute(u"update accounts_dep.smena set time = 7 where w_id = 99301"_s);
        // and a norm's price, which sets the pay of every later record
        master.execute(u"update accounts_dep.norm set price = 99 where id = (select min(id) from accounts_dep.norm)"_s);
        // The record's id picks out its rows among all the history.
        const QString recordId
            = test::scalar(master, u"select id from accounts_dep.smena where w_id = 99301"_s).toText();
        const QString xlsx = dir_.filePath(u"h.xlsx"_s);
        const QDate today = QDate::currentDate();
        const QStringList args = { u"history"_s, u"--from"_s, formatDate(today), u"--to"_s,
            formatDate(today.addDays(1)), u"--xlsx"_s, xlsx, u"--login"_s };
        // econom's password equals its login here.
        const batch::Outcome done = run(args + QStringList { u"econom"_s }, u"econom"_s);
        QCOMPARE(done.message, QString());
        const test::XlsxSheet sheet = test::readXlsx(xlsx);
        QVERIFY(sheet.ok);
        QCOMPARE(sheet.at(1, 5)->text, u"Что изменилось"_s);
        QStringList changes;
        for (int r = 2; r <= sheet.rows(); ++r)
            if (sheet.at(r, 3)->text == recordId)
                changes << sheet.at(r, 2)->text + u" "_s + sheet.at(r, 4)->text + u" "_s + sheet.at(r, 5)->text;
        // in the journal's words, as the window tells them
        QCOMPARE(changes.size(), 2);
        QVERIFY2(changes[0].startsWith(u"tabel_dba загрузка Фамилия И.О.: Ъ-Пакетный Иван; Марка изделия: ШРМ-22; "_s),
            qPrintable(changes[0]));
        // Two entries for the record: the load as tabel_dba with its field list, then master's
        // hours change from 8 to 7.
        QCOMPARE(changes[1], u"master изменение Часы: 8 → 7"_s);
        QStringList catalogue;
        for (int r = 2; r <= sheet.rows(); ++r)
            if (sheet.at(r, 2)->text == u"master"_s && sheet.at(r, 4)->text.startsWith(u"норма:"_s))
                catalogue << sheet.at(r, 2)->text + u" "_s + sheet.at(r, 4)->text + u" "_s + sheet.at(r, 5)->text;
        QCOMPARE(catalogue.size(), 1);
        QVERIFY2(catalogue[0].startsWith(u"master норма: изменение Цена: "_s) && catalogue[0].endsWith(u" → 99"_s),
            qPrintable(catalogue[0]));
        // the restricted logins get no reports, nor this
        QCOMPARE(run(args + QStringList { u"kontrol1"_s }, u"kontrol1"_s).code, 1);
        // before the period: nothing but the header
        const batch::Outcome old = run({ u"history"_s, u"--from"_s, u"01.01.2001"_s, u"--to"_s, u"01.01.2002"_s,
            u"--xlsx"_s, xlsx, u"--login"_s, u"sys"_s });
        QCOMPARE(old.code, 0);
        QCOMPARE(test::readXlsx(xlsx).rows(), 1);
    }

    void reportsAsPdfAndSummaryAsWorkbook()
    {
        const QString pdf = dir_.filePath(u"r.pdf"_s);
        const QString xlsx = dir_.filePath(u"s.xlsx"_s);
        const QStringList period
            = { u"--from"_s, u"01.02.2022"_s, u"--to"_s, u"01.03.2022"_s, u"--login"_s, u"econom"_s };
        // Every kind writes the same PDF, so afterwards it holds the requisitions report, whose
        // heading is checked below.
        for (const QString& kind :
            { u"workers"_s, u"products"_s, u"workers-detailed"_s, u"products-detailed"_s, u"requisitions"_s }) {
            const batch::Outcome done = run(QStringList { u"report"_s, kind, u"--pdf"_s, pdf } + period, u"econom"_s);
            QCOMPARE(done.code, 0);
            QVERIFY(QFile::exists(pdf));
        }
        QProcess text;
        text.start(u"pdftotext"_s, { pdf, u"-"_s });
        QVERIFY(text.waitForFinished(30000));
        QVERIFY(QString::fromUtf8(text.readAllStandardOutput())
                    .contains(u"Детальный отчет по заявкам за период с 01.02.2022 по 01.03.2022"_s));
        const batch::Outcome done = run(
            QStringList { u"summary"_s, u"--xlsx"_s, xlsx, u"--products"_s, u"finished"_s } + period, u"econom"_s);
        QCOMPARE(done.code, 0);
        const test::XlsxSheet sheet = test::readXlsx(xlsx);
        QCOMPARE(sheet.text(1, 1), u"Наименование"_s);
        QCOMPARE(sheet.text(2, 2), u"Покраска (грунт)"_s);
        QCOMPARE(sheet.text(2, 5), u"14"_s); // 13.5 to the even neighbour
    }

    void aFailedWriteKeepsTheEarlierFile_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("file");
        const QStringList march = { u"--month"_s, u"3"_s, u"--year"_s, u"2022"_s, u"--login"_s, u"sys"_s };
        const QStringList june = { u"--from"_s, u"01.06.2021"_s, u"--to"_s, u"01.07.2021"_s, u"--login"_s, u"sys"_s };
        QTest::newRow("timesheet, our PDF writer")
            << (QStringList { u"timesheet"_s, u"--pdf"_s } << u"FILE"_s) + march << u"t.pdf"_s;
        QTest::newRow("report through Qt's PDF engine")
            << (QStringList { u"report"_s, u"workers-detailed"_s, u"--pdf"_s } << u"FILE"_s) + june << u"r.pdf"_s;
        QTest::newRow("timesheet workbook")
            << (QStringList { u"timesheet"_s, u"--xlsx"_s } << u"FILE"_s) + march << u"t.xlsx"_s;
        QTest::newRow("summary workbook")
            << (QStringList { u"summary"_s, u"--xlsx"_s } << u"FILE"_s) + june << u"s.xlsx"_s;
    }
    void aFailedWriteKeepsTheEarlierFile()
    {
        if (!test::DiskFull::available())
            QSKIP("no stand-in for a full disk here");
        QFETCH(QStringList, args);
        QFETCH(QString, file);
        QTemporaryDir dir;
        const QString path = dir.filePath(file);
        args.replace(args.indexOf(u"FILE"_s), path);
        // A first, complete run writes the file whose bytes must survive.
        QCOMPARE(run(args).code, 0); // the earlier file
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        const QByteArray before = earlier.readAll();
        earlier.close();
        // r.pdf covers June 2021 and so lists worker 99302, whose name holds ☃; t.pdf is March
        // 2022.
        if (file.endsWith(u".pdf"_s))
            QVERIFY(pdfText(path).contains(file == u"r.pdf"_s ? u"☃"_s : u"Март 2022"_s));
        batch::Outcome failed;
        {
            const test::DiskFull full(4000); // the disk fills up halfway through the file
            failed = run(args);
        }
        // The failed write gives code 1, names the file, leaves the earlier bytes, and leaves no
        // partial file beside it.
        QCOMPARE(failed.code, 1);
        QVERIFY2(failed.message.contains(path), qPrintable(failed.message));
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QVERIFY(earlier.readAll() == before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { file }); // nothing left over
    }

    void exportsFromAHotStandbyAsFromThePrimary()
    {
        // A streaming replica of the test server (scripts/pg standby start, CTest's fixture).
        const int standbyPort = qEnvironmentVariableIntValue("TABEL_PG_STANDBY_PORT");
        QVERIFY2(standbyPort > 0, "no standby: TABEL_PG_STANDBY_PORT and scripts/pg standby start");
        db::ConnectionSettings standby = db_->settings();
        standby.port = standbyPort;
        standby.database = u"postgres"_s;
        db::Connection replica;
        replica.open(standby);
        // pg_is_in_recovery is 1 only on a server replaying a primary's log.
        QCOMPARE(test::scalar(replica, u"select pg_is_in_recovery()::int"_s).toInt(), 1);

        // A master writes records of May on the primary; the standby has them once it replayed
        // the primary's log that far.
        db::TDataModule6 master;
        db::ConnectionSettings asMaster = db_->settings();
        asMaster.login = asMaster.password = u"master"_s;
        master.ADO_DB.open(asMaster);
        const Id operation
            = test::scalar(master.ADO_DB, u"select min(id) from accounts_dep.oper where i_id = 1001"_s).toId();
        // Quantities 2, 4, 6, 8, 10 sum to 30 and hours 3 to 7 sum to 25, the figures the summary
        // and timesheet workbook rows look for below.
        for (int day = 1; day <= 5; ++day) {
            ProductionRecord r;
            r.worker = 99301;
            r.product = 1001;
            r.operation = operation;
            r.price = test::rulePrice(master.ADO_DB, operation);
            r.quantity = day * 2;
            r.date = QDate(2022, 5, day);
            r.shift = 1;
            r.hours = day + 2;
            insertRecord(master, r, QDate::currentDate());
        }
        // The primary's current log position; the replica is polled up to 600 times at 100 ms,
        // about a minute, until its replay reaches it.
        const QString written = test::scalar(db_->connection(), u"select pg_current_wal_lsn()::text"_s).toText();
        bool replayed = false;
        for (int i = 0; i < 600 && !replayed; ++i) {
            replayed
                = test::scalar(replica, u"select (pg_last_wal_replay_lsn() >= '"_s + written + u"'::pg_lsn)::int"_s)
                      .toInt()
                == 1;
            if (!replayed)
                QThread::msleep(100);
        }
        QVERIFY2(replayed, "the standby did not replay the primary's writes");
        replica.close();
        // Reconnects from the postgres database to the test database on the replica.
        standby.database = db_->name();
        replica.open(standby);
        try {
            replica.execute(u"delete from accounts_dep.ver"_s);
            QFAIL("the standby took a write");
        } catch (const db::DbError& e) {
            // 25006 is the SQL state of a write refused in a read-only transaction.
            QCOMPARE(e.sqlState(), u"25006"_s); // read-only: whatever the exports do there, they write nothing
        }

        // Each export once from each server: the same figures.
        const QString port = QString::number(standbyPort);
        const QStringList period = { u"--from"_s, u"01.05.2022"_s, u"--to"_s, u"01.06.2022"_s };
        const struct {
            QStringList args;
            QString login;
            QString file;
            QString shows; // a figure of May's records
        } exports[] = {
            { QStringList { u"report"_s, u"workers"_s } + period, u"econom"_s, u"workers.pdf"_s, u"Ъ-Пакетный"_s },
            { QStringList { u"report"_s, u"products-detailed"_s } + period, u"econom"_s, u"products.pdf"_s,
                u"ШРМ-22"_s },
            { QStringList { u"summary"_s } + period, u"econom"_s, u"summary.xlsx"_s, u"2:5=30"_s },
            { { u"timesheet"_s, u"--month"_s, u"5"_s, u"--year"_s, u"2022"_s }, u"sys"_s, u"timesheet.pdf"_s,
                u"Ъ-Пакетный Иван"_s },
            { { u"timesheet"_s, u"--month"_s, u"5"_s, u"--year"_s, u"2022"_s }, u"sys"_s, u"timesheet.xlsx"_s,
                u"=25\n"_s },
            { { u"history"_s, u"--from"_s, QDate::currentDate().toString(u"dd.MM.yyyy"_s), u"--to"_s,
                  QDate::currentDate().addDays(1).toString(u"dd.MM.yyyy"_s) },
                u"econom"_s, u"history.xlsx"_s, u"=master\n"_s },
        };
        // Each export runs against the primary, then against the replica via --port; the replica's
        // text must hold the May figure and equal the primary's.
        for (const auto& e : exports) {
            QString figures[2];
            for (const bool fromStandby : { false, true }) {
                const QString path = dir_.filePath((fromStandby ? u"standby-"_s : u"primary-"_s) + e.file);
                const QString kind = e.file.endsWith(u".pdf"_s) ? u"--pdf"_s : u"--xlsx"_s;
                QStringList args = e.args + QStringList { kind, path, u"--login"_s, e.login };
                if (fromStandby)
                    args << u"--port"_s << port;
                // sys uses the built-in password; the other logins here use their login as the
                // password.
                const batch::Outcome done = run(args, e.login == u"sys"_s ? u"tovmask"_s : e.login);
                QVERIFY2(done.code == 0, qPrintable(e.file + u": "_s + done.message));
                figures[fromStandby ? 1 : 0] = kind == u"--pdf"_s ? pdfText(path) : sheetText(path);
            }
            QVERIFY2(figures[1].contains(e.shows), qPrintable(e.file + u":\n"_s + figures[1]));
            QCOMPARE(figures[1], figures[0]);
        }
    }

    void mistakes_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("says");
        const QStringList ok = { u"--month"_s, u"3"_s, u"--year"_s, u"2022"_s, u"--pdf"_s, u"/tmp/x.pdf"_s };
        // Usage mistakes give code 2; a refused login, a failed connection or an unwritable file
        // gives code 1.
        QTest::newRow("unknown option") << (QStringList { u"timesheet"_s, u"--colour"_s, u"red"_s } + ok)
                                        << u"tovmask"_s << 2 << u"--colour"_s;
        QTest::newRow("month 13") << QStringList { u"timesheet"_s, u"--month"_s, u"13"_s, u"--year"_s, u"2022"_s,
            u"--pdf"_s, u"/tmp/x.pdf"_s, u"--login"_s, u"sys"_s }
                                  << u"tovmask"_s << 2 << u"--month"_s;
        QTest::newRow("no login") << (QStringList { u"timesheet"_s } + ok) << u"tovmask"_s << 2 << u"--login"_s;
        QTest::newRow("pdf and xlsx") << (QStringList {
                                              u"timesheet"_s, u"--xlsx"_s, u"/tmp/x.xlsx"_s, u"--login"_s, u"sys"_s }
            + ok) << u"tovmask"_s << 2 << u"--pdf"_s;
        QTest::newRow("a restricted login") << (QStringList { u"timesheet"_s, u"--login"_s, u"kontrol1"_s } + ok)
                                            << u"kontrol1"_s << 1 << u"kontrol1"_s;
        QTest::newRow("wrong password") << (QStringList { u"timesheet"_s, u"--login"_s, u"sys"_s } + ok) << u"wrong"_s
                                        << 1 << u"sys"_s;
        const QStringList period = { u"--from"_s, u"01.02.2022"_s, u"--to"_s, u"01.03.2022"_s };
        QTest::newRow("a report kind that does not exist")
            << (QStringList { u"report"_s, u"salaries"_s, u"--pdf"_s, u"/tmp/x.pdf"_s, u"--login"_s, u"sys"_s }
                   + period)
            << u"tovmask"_s << 2 << u"salaries"_s;
        QTest::newRow("not a date") << QStringList { u"summary"_s, u"--from"_s, u"31.02.2022"_s, u"--to"_s,
            u"01.03.2022"_s, u"--xlsx"_s, u"/tmp/x.xlsx"_s, u"--login"_s, u"sys"_s }
                                    << u"tovmask"_s << 2 << u"31.02.2022"_s;
        QTest::newRow("products of another kind") << (QStringList { u"summary"_s, u"--products"_s, u"some"_s,
                                                          u"--xlsx"_s, u"/tmp/x.xlsx"_s, u"--login"_s, u"sys"_s }
            + period) << u"tovmask"_s << 2 << u"--products"_s;
        QTest::newRow("a restricted login cannot report")
            << (QStringList { u"report"_s, u"workers"_s, u"--pdf"_s, u"/tmp/x.pdf"_s, u"--login"_s, u"kontrol1"_s }
                   + period)
            << u"kontrol1"_s << 1 << u"kontrol1"_s;
        // --to equal to --from leaves an empty half-open period, which the message names.
        QTest::newRow("an empty period") << QStringList { u"report"_s, u"workers"_s, u"--from"_s, u"11.12.2026"_s,
            u"--to"_s, u"11.12.2026"_s, u"--pdf"_s, u"/tmp/x.pdf"_s, u"--login"_s, u"sys"_s }
                                         << u"tovmask"_s << 2 << u"--to (11.12.2026) в него не входит"_s;
        QTest::newRow("a summary ending before it starts") << QStringList { u"summary"_s, u"--from"_s, u"30.12.2026"_s,
            u"--to"_s, u"01.12.2026"_s, u"--xlsx"_s, u"/tmp/x.xlsx"_s, u"--login"_s,
            u"sys"_s } << u"tovmask"_s << 2 << u"должна быть позже --from (30.12.2026)"_s;
        QTest::newRow("a history of no day") << QStringList { u"history"_s, u"--from"_s, u"11.12.2026"_s, u"--to"_s,
            u"11.12.2026"_s, u"--xlsx"_s, u"/tmp/x.xlsx"_s, u"--login"_s, u"sys"_s }
                                             << u"tovmask"_s << 2 << u"период пуст"_s;
        QTest::newRow("unwritable file") << QStringList { u"timesheet"_s, u"--month"_s, u"3"_s, u"--year"_s, u"2022"_s,
            u"--pdf"_s, u"/nonexistent/x.pdf"_s, u"--login"_s, u"sys"_s }
                                         << u"tovmask"_s << 1 << u"/nonexistent/x.pdf"_s;
    }
    void mistakes()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, password);
        QFETCH(int, code);
        QFETCH(QString, says);
        const batch::Outcome outcome = run(args, password);
        QCOMPARE(outcome.code, code);
        QVERIFY2(outcome.message.contains(says), qPrintable(outcome.message));
        QVERIFY(!outcome.message.contains(u'\n')); // one line
    }

    void eachCommandWordsHelp_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("word");
        for (const QString& word : { u"report"_s, u"summary"_s, u"timesheet"_s, u"history"_s })
            QTest::newRow(qPrintable(word)) << QStringList { word, u"--help"_s } << word;
        QTest::newRow("after a report kind") << QStringList { u"report"_s, u"workers"_s, u"--help"_s } << u"report"_s;
        QTest::newRow("among the options")
            << QStringList { u"timesheet"_s, u"--month"_s, u"3"_s, u"--help"_s } << u"timesheet"_s;
    }
    void eachCommandWordsHelp()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, word);
        const batch::Outcome help = run(args);
        QCOMPARE(help.code, 0);
        QVERIFY2(help.message.startsWith(u"tabel "_s + word + u" "_s), qPrintable(help.message));
        for (const QString& other : { u"report"_s, u"summary"_s, u"timesheet"_s, u"history"_s })
            QCOMPARE(help.message.contains(u"tabel "_s + other + u" "_s), other == word); // that command's alone
        QVERIFY(help.message.contains(u"TABEL_PASSWORD"_s));
        // The command's first help line appears in the general help as well.
        QVERIFY(run({ u"--help"_s }).message.contains(help.message.section(u'\n', 0, 0))); // as the whole list says
    }

    void theProgramItself()
    {
        // The built executable: --help exits 0 on standard output, a missing --month value exits 2
        // with one line on standard error, and report --help writes only to standard output.
        QProcess tabel;
        tabel.start(QStringLiteral(TABEL_EXE), { u"--help"_s });
        QVERIFY(tabel.waitForFinished(30000));
        QCOMPARE(tabel.exitCode(), 0);
        QVERIFY(QString::fromUtf8(tabel.readAllStandardOutput()).contains(u"tabel timesheet --month"_s));
        tabel.start(QStringLiteral(TABEL_EXE), { u"timesheet"_s, u"--month"_s });
        QVERIFY(tabel.waitForFinished(30000));
        QCOMPARE(tabel.exitCode(), 2);
        QCOMPARE(QString::fromUtf8(tabel.readAllStandardError()).count(u'\n'), 1);
        tabel.start(QStringLiteral(TABEL_EXE), { u"report"_s, u"--help"_s });
        QVERIFY(tabel.waitForFinished(30000));
        QCOMPARE(tabel.exitCode(), 0);
        QVERIFY(QString::fromUtf8(tabel.readAllStandardOutput()).startsWith(u"tabel report KIND"_s));
        QVERIFY(tabel.readAllStandardError().isEmpty());
    }
};

TABEL_TEST(BatchTest)
#include "test_batch.moc"
