/*
 * Backs the reports window: a choice of product kind and a period, five buttons that lay out and
 * preview the five period reports, and one that writes the period's product summary to an Excel
 * workbook. The constructor builds one PeriodReport per report button, at the same index as the
 * button, and the title and reportTitle share the prefix table by that index. Every action first
 * checks the period through periodHoldsADay and then reads the dates and productKind at the moment
 * of the click. The summary query XLS_Rep is opened per export and closed again when
 * writeProductSummary returns.
 */
#include "reports/report_selection.h"

#include "core/dates.h"
#include "core/numbers.h"
#include "db/data_module.h"
#include "db/statements.h"
#include "excel/excel_link.h"
#include "report_engine/preview.h"
#include "reports/period_reports.h"
#include "ui/busy_cursor.h"
#include "ui/date_box.h"
#include "ui/fonts.h"

#include <algorithm>

#include <QApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tabel::reports {
namespace {

// Indexed like forms_ and the report buttons: 0 by workers, 1 by products, then the three detailed
// reports; each prefix starts with three spaces that runReport trims off for the preview's title.
const char16_t* const prefixes[5] = {
    u"   Отчет по рабочим за период с ",
    u"   Отчет по продукции за период с ",
    u"   Детальный отчет по рабочим за период с ",
    u"   Детальный отчет по продукции за период с ",
    u"   Детальный отчет по заявкам за период с ",
};

} // namespace

QString reportTitle(int index, const QDate& from, const QDate& to)
{
    // Index 0 gives the first prefix, formatDate(from), " по " and formatDate(to), with the three
    // leading spaces still on it.
    return QString::fromUtf16(prefixes[index]) + formatDate(from) + u" по "_s + formatDate(to);
}

TForm18::TForm18(ui::Prompter& prompter, db::TDataModule6& dm, excel::ExcelLink& excel, QWidget* parent)
    : ui::Form(prompter, parent)
    , DTPicker1(new QDateEdit(this))
    , DTPicker2(new QDateEdit(this))
    , Button4(new QPushButton(u"Отчет по рабочим"_s, this))
    , Button2(new QPushButton(u"Отчет по продукции"_s, this))
    , Button1(new QPushButton(u"Детальный отчет по рабочим"_s, this))
    , Button3(new QPushButton(u"Детальный отчет по продукции"_s, this))
    , Button7(new QPushButton(u"Детальный отчет по заявкам"_s, this))
    , Button6(new QPushButton(u"Excel (0 из 0)"_s, this))
    , Button5(new QPushButton(u"Выход"_s, this))
    , XLS_Rep(dm.ADO_DB)
    , dm_(dm)
    , excel_(excel)
{
    setWindowTitle(u"Отчеты"_s);
    XLS_Rep.setSql(db::statements::productSummary());
    // One report object per button index; runReport(i) and form(i) reach them through this array.
    for (int i = 0; i < 5; ++i)
        forms_[i] = makeReport(i, dm);

    auto* kinds = new QGroupBox(u"Вид продукции"_s, this);
    auto* kindsLayout = new QVBoxLayout(kinds);
    const QString names[3] = { u"Все"_s, u"Готовая продукция"_s, u"Заготовки"_s };
    for (int i = 0; i < 3; ++i) {
        RadioGroup1[i] = new QRadioButton(names[i], kinds);
        kindsLayout->addWidget(RadioGroup1[i]);
    }
    ui::setBoldTitle(kinds);
    // "Все" is checked from the start, so productKind returns 0 until the user picks a kind.
    RadioGroup1[0]->setChecked(true);
    auto* period = new QGroupBox(u"Период отбора"_s, this);
    auto* periodLayout = new QGridLayout(period);
    for (QDateEdit* d : { DTPicker1, DTPicker2 })
        ui::makeDateBox(d);
    periodLayout->addWidget(new QLabel(u"с"_s, period), 0, 0);
    periodLayout->addWidget(DTPicker1, 0, 1);
    periodLayout->addWidget(new QLabel(u"по"_s, period), 1, 0);
    periodLayout->addWidget(DTPicker2, 1, 1);
    ui::setBoldTitle(period);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(kinds);
    layout->addWidget(period);
    for (QPushButton* b : { Button4, Button2, Button1, Button3, Button7, Button6, Button5 })
        layout->addWidget(b);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // One column 180 wide, or as wide as its widest control where the fonts need more.
    const QList<QWidget*> column = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // The column is 180 pixels unless some direct child's sizeHint is wider; every child then gets
    // that one width, so the buttons and boxes line up whatever the font makes them need.
    int width = 180;
    for (const QWidget* w : column)
        width = std::max(width, w->sizeHint().width());
    for (QWidget* w : column)
        w->setFixedWidth(width);

    QPushButton* reportButtons[5] = { Button4, Button2, Button1, Button3, Button7 };
    // Each button carries its own index into runReport, in the same order as prefixes and forms_.
    for (int i = 0; i < 5; ++i)
        on(reportButtons[i], &QPushButton::clicked, [this, i] { runReport(i); });
    on(Button6, &QPushButton::clicked, &TForm18::Button6Click);
    // "Выход" rejects the dialog, which ends the exec started in showForPreviousMonth.
    connect(Button5, &QPushButton::clicked, this, &QDialog::reject);
}

TForm18::~TForm18() = default;

int TForm18::productKind() const
{
    // Returns the index of the checked radio button: 0 all, 1 finished products, 2 blanks; 0 if
    // none is checked.
    for (int i = 0; i < 3; ++i)
        if (RadioGroup1[i]->isChecked())
            return i;
    return 0;
}

void TForm18::showForPreviousMonth(const QDate& today)
{
    const QDate thisMonth(today.year(), today.month(), 1);
    // The period runs from the first of last month to the first of this month; with the end date
    // left out this covers the whole previous month, e.g. today 15 March gives 1 February to 1
    // March.
    DTPicker1->setDate(thisMonth.addMonths(-1));
    DTPicker2->setDate(thisMonth);
    prompter().exec(*this);
}

bool TForm18::periodHoldsADay()
{
    if (holdsADay(DTPicker1->date(), DTPicker2->date()))
        return true;
    // The message is shown instead of running the report, and the caller returns on false.
    prompter().message(
        u"Период пуст: дата «по» в него не входит и должна быть позже даты «с»."_s, u"Ошибка"_s, ui::ErrorOk);
    return false;
}

void TForm18::runReport(int index)
{
    if (!periodHoldsADay())
        return;
    PeriodReport& report = *forms_[index];
    const QDate from = DTPicker1->date();
    const QDate to = DTPicker2->date();
    // The title is set on the report before prepare so that it is laid out with the pages.
    report.QRLabel1 = reportTitle(index, from, to);
    std::vector<report::Page> pages;
    {
        // The busy cursor lasts only while the pages are laid out and is restored before the
        // preview opens.
        const ui::BusyCursor busy;
        pages = report.prepare(from, to, productKind());
    }
    report::preview(prompter(), report.definition(), pages, report.QRLabel1.trimmed(), this);
    // Closed after the preview closes so that the rows are fetched afresh by the next prepare.
    report.query.close();
}

bool writeProductSummary(excel::ExcelLink& excel, db::Query& summary, const QDate& from, const QDate& to, int kind,
    const std::function<void(int written, int rows)>& progress)
{
    // Closed first so that the new dates and filter take effect on open.
    summary.close();
    summary.setParam(u"data1"_s, from);
    summary.setParam(u"data2"_s, to);
    if (kind == 0) {
        summary.setFiltered(false);
    } else {
        // Kind 1 (finished products) keeps naimen=0 and kind 2 (blanks) keeps naimen=1; kind 0
        // turns the filter off.
        summary.setFilter(kind == 1 ? u"naimen=0"_s : u"naimen=1"_s);
        summary.setFiltered(true);
    }
    summary.open();
    // Closes the query on every return, including the one after a failed OpenWorkbook.
    struct Close {
        db::Query& q;
        ~Close() { q.close(); }
    } close { summary };
    if (excel.OpenWorkbook(QString()) == -1)
        return false;
    const int rows = summary.recordCount();
    // Called with 0 before any row so that the caller can show "0 из N" at once.
    if (progress)
        progress(0, rows);
    const QStringList titles = { u"Наименование"_s, u"Операция"_s, u"Вид продукции"_s, u"Коробки"_s, u"Кол-во"_s };
    for (int c = 0; c < titles.size(); ++c)
        excel.WriteCell(1, c + 1, 1, titles[c], false, false, false);
    for (int r = 0; r < rows; ++r) {
        const auto field = [&](const QString& name) { return summary.value(r, summary.fieldIndex(name)); };
        // Sheet row 1 holds the titles, so record r goes to row r + 2.
        const int row = r + 2;
        const qint64 colour = field(u"color"_s).toInt64();
        QString operation = field(u"vid"_s).toText();
        // A colour of 1 adds " (грунт)" to the operation; 3 adds " (цвет: 3)"; 0 or less leaves
        // the operation text as read.
        if (colour == 1)
            operation += u" (грунт)"_s;
        else if (colour > 1)
            operation += u" (цвет: "_s + QString::number(colour) + u")"_s;
        excel.WriteCell(1, 1, row, field(u"nom"_s).toText(), false, false, false);
        excel.WriteCell(1, 2, row, operation, false, false, false);
        excel.WriteCell(1, 3, row, kindText(field(u"naimen"_s)), false, false, false);
        // A null mass leaves the cell empty rather than writing 0.
        excel.WriteCell(1, 4, row, field(u"mass"_s).isNull() ? QString() : formatGeneral(field(u"mass"_s).toDouble()),
            false, false, false);
        // The quantity is rounded by roundHalfEven to no decimals and written as a whole number.
        excel.WriteCell(1, 5, row, QString::number(static_cast<qint64>(roundHalfEven(field(u"kolvo"_s).toDouble(), 0))),
            false, false, false);
        if (progress)
            progress(r + 1, rows);
    }
    // The workbook is made visible only after every row is written.
    excel.SetVisible(true);
    return true;
}

void TForm18::Button6Click()
{
    if (!periodHoldsADay())
        return;
    const ui::BusyCursor busy;
    writeProductSummary(
        excel_, XLS_Rep, DTPicker1->date(), DTPicker2->date(), productKind(), [this](int written, int rows) {
            // The button's caption is the progress; processEvents repaints it while leaving out
            // user input, so clicks are not taken during the export.
            Button6->setText(u"Excel ("_s + QString::number(written) + u" из "_s + QString::number(rows) + u")"_s);
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
}

} // namespace tabel::reports
