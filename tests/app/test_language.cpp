/*
 * Checks that the texts Qt itself puts into widgets and messages come out in Russian: the date
 * box's calendar, a line edit's context menu, a message box button, the print preview's tool tip,
 * and the error line the batch executable writes when it cannot connect.
 */
#include "app/language.h"
#include "support/test_registry.h"
#include "ui/date_box.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace Qt::StringLiterals;
using namespace tabel;

// The program speaks Russian on a desktop of any locale: under LC_ALL=C.UTF-8, as every test runs,
// the words Qt puts into its widgets and messages are Russian.
class LanguageTest : public QObject {
    Q_OBJECT
private slots:
    void dateBoxCalendarNamesMonthsAndDaysInRussian()
    {
        QDateEdit box;
        ui::makeDateBox(&box);
        box.setDate(QDate(2026, 12, 11));
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // A click near the right edge hits the drop-down arrow and opens the calendar popup.
        QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(box.width() - 6, box.height() / 2)); // the arrow
        QCalendarWidget* calendar = box.calendarWidget();
        QVERIFY(calendar->isVisible());
        auto* month = calendar->findChild<QToolButton*>(u"qt_calendar_monthbutton"_s);
        QVERIFY(month);
        QCOMPARE(month->text(), u"декабрь"_s);
        auto* days = calendar->findChild<QAbstractItemView*>(u"qt_calendar_calendarview"_s);
        QVERIFY(days);
        // Cell (0, 0) of the view is the weekday header row's first cell.
        QCOMPARE(days->model()->index(0, 0).data().toString(), u"пн"_s); // the weekdays' row, Monday first
        // Escape closes the popup, sent to the focus proxy when there is one, since that widget
        // takes the keys.
        QTest::keyClick(calendar->focusProxy() ? calendar->focusProxy() : calendar, Qt::Key_Escape);
    }

    void standardMenusAndDialogsAreRussian()
    {
        QLineEdit edit(u"текст"_s);
        const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList items;
        for (const QAction* action : menu->actions())
            if (!action->isSeparator())
                items << action->text().section(u'\t', 0, 0);
        QCOMPARE(items.value(0), u"&Отменить действие"_s);
        QVERIFY2(items.contains(u"&Копировать"_s), qPrintable(items.join(u" | "_s)));

        QMessageBox box(QMessageBox::Question, u"Запрос"_s, u"текст"_s, QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), u"Отмена"_s);

        QPrintPreviewDialog preview;
        auto* fit = preview.findChild<QAction*>(u"fitPageAction"_s);
        QVERIFY(fit);
        QCOMPARE(fit->toolTip(), u"На всю страницу"_s);
    }

    // The batch commands too: a failed connection is told with the database driver's Russian words.
    void batchCommandsPrintQtsTextsInRussian()
    {
        QTemporaryDir dir;
        QProcess tabel;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
        // The password comes from TABEL_PASSWORD in the environment, not from the arguments.
        env.insert(u"TABEL_PASSWORD"_s, u"tovmask"_s);
        tabel.setProcessEnvironment(env);
        tabel.start(QStringLiteral(TABEL_EXE),
            { u"report"_s, u"workers"_s, u"--from"_s, u"01.12.2026"_s, u"--to"_s, u"01.01.2027"_s, u"--pdf"_s,
                dir.filePath(u"workers.pdf"_s), u"--login"_s, u"sys"_s, u"--server"_s, u"127.0.0.1"_s, u"--port"_s,
                u"1"_s }); // nothing listens on port 1
        // The connection fails, so the run must exit with code 1 and give the driver's Russian
        // words on standard error.
        QVERIFY(tabel.waitForFinished(60000));
        QCOMPARE(tabel.exitCode(), 1);
        const QString said = QString::fromUtf8(tabel.readAllStandardError());
        QVERIFY2(said.contains(u"QPSQL: Невозможно соединиться"_s), qPrintable(said));
    }
};

TABEL_TEST(LanguageTest)
#include "test_language.moc"
