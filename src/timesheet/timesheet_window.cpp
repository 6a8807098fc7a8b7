/*
 * Shows the monthly hours timesheet as three tabs, one grid per shift, each bound to one of the
 * data module's queries H_Tabel_1 to H_Tabel_3. The month and year boxes drive ComboBox1Change,
 * which reopens the three queries for the month, sets the day titles' colours and stores the
 * month's day count in days_. styleCell reads days_ and recomputes the month's first day from the
 * boxes each time it colours a cell. The first tab also rebuilds the month with a progress bar and
 * exports a workbook. The print button lays out the printed timesheet that is passed in and
 * previews it.
 */
#include "timesheet/timesheet_window.h"

#include "report_engine/preview.h"
#include "timesheet/printed_timesheet.h"
#include "timesheet/timesheet_workbook.h"

#include "db/data_module.h"
#include "domain/corrections.h"
#include "domain/timesheet_rebuild.h"
#include "excel/excel_link.h"
#include "ui/busy_cursor.h"
#include "ui/db_grid.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tabel::timesheet {
namespace {

const QColor red(255, 0, 0);
const QColor silver(192, 192, 192);
// Background of a day cell with more than 8 hours.
const QColor above8(192, 220, 192);
// Background of the total column.
const QColor totals(225, 228, 255);
// The layout's 20 pixels do not hold a bold "10" at this font size: the day columns are wider.
constexpr int dayWidth = 25;

std::vector<ui::GridColumn> columns()
{
    std::vector<ui::GridColumn> c;
    // The columns are the name at 0, days 1 to 31, and the total at 32; styleCell relies on these
    // indexes.
    c.push_back({ u"fio"_s, u"Фамилия И. О."_s, 208 });
    for (int d = 1; d <= 31; ++d)
        c.push_back({ u"d"_s + QString::number(d), QString::number(d), dayWidth, Qt::AlignCenter });
    c.push_back({ u"summ"_s, u"Итого"_s, 47, Qt::AlignCenter });
    return c;
}

} // namespace

TForm19::TForm19(
    ui::Prompter& prompter, db::TDataModule6& dm, excel::ExcelLink& excel, TForm15& printed, QWidget* parent)
    : ui::Form(prompter, parent)
    , PageControl1(new QTabWidget(this))
    , DBGrid1(new ui::DBGrid)
    , DBGrid2(new ui::DBGrid)
    , DBGrid3(new ui::DBGrid)
    , Button1(new QPushButton(u"Перестроить"_s))
    , PB(new QProgressBar)
    , Button2(new QPushButton(u"Excel"_s))
    , Button6(new QPushButton(u"Печать"_s, this))
    , LabelClosed(new QLabel(this))
    , ComboBox1(new QComboBox(this))
    , ComboBox2(new QComboBox(this))
    , Button5(new QPushButton(u"Обновить"_s, this))
    , Button4(new QPushButton(u"Выход"_s, this))
    , dm_(dm)
    , excel_(excel)
    , printed_(printed)
{
    setWindowTitle(u"Табель по времени"_s);
    db::Query* queries[] = { &dm.H_Tabel_1, &dm.H_Tabel_2, &dm.H_Tabel_3 };
    ui::DBGrid* grids[] = { DBGrid1, DBGrid2, DBGrid3 };
    for (int k = 0; k < 3; ++k) {
        ui::DBGrid* grid = grids[k];
        grid->horizontalHeader()->setMinimumSectionSize(16); // narrow day columns
        grid->setColumns(columns());
        grid->setDataSet(queries[k]);
        // The hook gets the grid as well, so that one styleCell serves all three tabs.
        grid->setCellHook(
            [this, grid](int row, int column, ui::CellStyle& style) { styleCell(row, column, grid, style); });
        auto* tab = new QWidget;
        auto* layout = new QVBoxLayout(tab);
        layout->addWidget(grid, 1);
        // The rebuild button, progress bar and Excel button go on the first tab only; the layout
        // takes them over.
        if (k == 0) {
            auto* row = new QHBoxLayout;
            row->addWidget(Button1);
            row->addWidget(PB, 1);
            row->addWidget(Button2);
            layout->addLayout(row);
        }
        PageControl1->addTab(tab, u"Смена №"_s + QString::number(k + 1));
    }
    // Starts at 1 because Button1Click reports days from 1 to the month's day count.
    PB->setMinimum(1);
    PB->setValue(1);
    PB->hide();
    QFont bold = LabelClosed->font();
    bold.setBold(true);
    LabelClosed->setFont(bold);
    QPalette closedText; // red words; the rest follows the theme
    closedText.setColor(QPalette::WindowText, red);
    LabelClosed->setPalette(closedText);
    LabelClosed->hide();
    ComboBox1->addItems({ u"Январь"_s, u"Февраль"_s, u"Март"_s, u"Апрель"_s, u"Май"_s, u"Июнь"_s, u"Июль"_s,
        u"Август"_s, u"Сентябрь"_s, u"Октябрь"_s, u"Ноябрь"_s, u"Декабрь"_s });
    // "2007" to the year after this one: the current year can always be chosen
    for (int y = 2007; y <= QDate::currentDate().year() + 1; ++y)
        ComboBox2->addItem(QString::number(y));
    // No year is selected, so ComboBox1Change does nothing until a year is set.
    ComboBox2->setCurrentIndex(-1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Button6);
    bottom->addSpacing(12);
    bottom->addWidget(LabelClosed);
    bottom->addStretch(1);
    bottom->addWidget(ComboBox1);
    bottom->addWidget(ComboBox2);
    bottom->addWidget(Button5);
    bottom->addWidget(Button4);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(bottom);
    // 208 + 31 × 25 + 47 + 70 = 1100 pixels wide: the grid's columns plus room for the frame and
    // scroll bar.
    setFixedSize(208 + 31 * dayWidth + 47 + 70, 560);

    on(ComboBox1, &QComboBox::currentIndexChanged, &TForm19::ComboBox1Change);
    // Either box changing reloads the month; they are connected only after being filled, so
    // filling them loads nothing.
    on(ComboBox2, &QComboBox::currentIndexChanged, &TForm19::ComboBox1Change);
    on(Button5, &QPushButton::clicked, &TForm19::Button5Click);
    on(Button1, &QPushButton::clicked, &TForm19::Button1Click);
    on(Button2, &QPushButton::clicked, &TForm19::Button2Click);
    on(Button6, &QPushButton::clicked, &TForm19::Button6Click);
    connect(Button4, &QPushButton::clicked, this, &QDialog::reject);
}

int TForm19::monthNumber() const
{
    return ComboBox1->currentIndex() + 1;
}

int TForm19::yearNumber() const
{
    return ComboBox2->currentText().toInt();
}

void TForm19::showForMonthOf(const QDate& day)
{
    {
        // one load for the month and year set together; the user's own choices load as usual
        const QSignalBlocker months(ComboBox1);
        // Both boxes are silenced together so that setting the month and then the year loads the
        // data once, not twice.
        const QSignalBlocker years(ComboBox2);
        ComboBox1->setCurrentIndex(day.month() - 1);
        ComboBox2->setCurrentIndex(0);
        const QString year = QString::number(day.year());
        // Searches up from the first year; a year not in the list stops at the last one.
        while (ComboBox2->currentText() != year && ComboBox2->currentIndex() < ComboBox2->count() - 1)
            ComboBox2->setCurrentIndex(ComboBox2->currentIndex() + 1); // never past the end of the list
    }
    ComboBox1Change();
    prompter().exec(*this);
    // The queries are closed once the dialog ends.
    dm_.H_Tabel_1.close();
    dm_.H_Tabel_2.close();
    dm_.H_Tabel_3.close();
}

void TForm19::FormActivate()
{
    // Clears the progress caption left by an earlier export.
    Button2->setText(u"Excel"_s);
}

void TForm19::ComboBox1Change()
{
    if (ComboBox2->currentIndex() < 0)
        return; // no year chosen yet
    const QDate first(yearNumber(), monthNumber(), 1);
    // Kept for styleCell, which hides the day columns after the month's end.
    days_ = first.daysInMonth();
    db::Query* queries[] = { &dm_.H_Tabel_1, &dm_.H_Tabel_2, &dm_.H_Tabel_3 };
    ui::DBGrid* grids[] = { DBGrid1, DBGrid2, DBGrid3 };
    for (int k = 0; k < 3; ++k) {
        db::Query& q = *queries[k];
        q.close();
        q.setParam(u"mnth"_s, monthNumber());
        q.setParam(u"yea"_s, yearNumber());
        q.open();
        for (int n = 1; n <= 31; ++n) {
            // February 2023 has 28 days: titles 29 to 31 are silver, and Saturdays and Sundays are
            // red.
            const bool weekend = n <= days_ && first.addDays(n - 1).dayOfWeek() >= 6;
            grids[k]->gridModel().setTitleColor(n, n > days_ ? silver : weekend ? red : QColor());
        }
    }
    showMonthClosed();
}

void TForm19::showMonthClosed()
{
    const QDate month(yearNumber(), monthNumber(), 1);
    for (const ClosedMonth& m : closedMonths(dm_)) {
        if (m.month != month)
            continue;
        // The reason and its ": " are left out when the reason is empty.
        const QString text = u"Месяц закрыт "_s + m.closedAt.toString(u"dd.MM.yyyy"_s) + u", "_s + m.closedBy
            + (m.reason.isEmpty() ? QString() : u": "_s + m.reason);
        // a long reason is cut to the room beside the buttons; the whole text is the tooltip
        LabelClosed->setText(LabelClosed->fontMetrics().elidedText(text, Qt::ElideRight, 540));
        LabelClosed->setToolTip(text);
        LabelClosed->show();
        return;
    }
    LabelClosed->clear();
    LabelClosed->hide();
}

void TForm19::styleCell(int row, int column, ui::DBGrid* grid, ui::CellStyle& style) const
{
    // The total column, as laid out by columns().
    const int last = 32;
    if (column == last) { // "Итого"
        style.font.setBold(true);
        if (!style.selected)
            style.background = totals;
        return;
    }
    if (column < 1 || column > 31 || style.selected)
        return; // the name, and the selected row, are drawn plainly
    const QDate first(yearNumber(), monthNumber(), 1);
    const bool past = column > days_; // a day after the month's end: its values hidden
    // Day n of the month is the first plus n − 1 days; dayOfWeek 6 and 7 are Saturday and Sunday.
    const bool weekend = !past && first.isValid() && first.addDays(column - 1).dayOfWeek() >= 6;
    const QColor background = grid->palette().color(QPalette::Base);
    if (weekend)
        style.text = red;
    if (past)
        style.text = background;
    const int hours = grid->gridModel().cellValue(row, column).toInt();
    // Zero hours are grey on weekdays and stay red on weekends.
    if (hours == 0) {
        if (!weekend)
            style.text = silver;
        if (past)
            style.text = background;
    } else if (hours == 8) {
        style.font.setBold(true);
        if (!weekend) // unless red: the window-text colour, even after the month's end
            style.text = grid->palette().color(QPalette::Text);
    } else if (hours > 8) {
        style.font.setBold(true);
        // More than 8 hours keeps the colour chosen above, so a Saturday with 10 hours is bold red
        // on above8.
        style.background = above8;
    }
}

void TForm19::Button5Click()
{
    // All three queries are closed and opened again, and fetch their rows afresh with the
    // parameters they already have.
    for (db::Query* q : { &dm_.H_Tabel_1, &dm_.H_Tabel_2, &dm_.H_Tabel_3 })
        q->close();
    for (db::Query* q : { &dm_.H_Tabel_1, &dm_.H_Tabel_2, &dm_.H_Tabel_3 })
        q->open();
}

void TForm19::Button1Click()
{
    const int month = monthNumber();
    const int year = yearNumber();
    const int days = QDate(year, month, 1).daysInMonth();
    // The bar runs from 1 to the month's day count, e.g. 29 for February 2024.
    PB->setMaximum(days);
    PB->setValue(1);
    PB->show();
    // Hides the bar on every way out, including an exception from the rebuild.
    struct Hide {
        QProgressBar* pb;
        ~Hide() { pb->hide(); }
    } hide { PB };
    const auto reopen = [this] {
        for (db::Query* q : { &dm_.H_Tabel_1, &dm_.H_Tabel_2, &dm_.H_Tabel_3 })
            q->open();
    };
    try {
        // The callback moves the bar to the day just done; repaint draws it now, because the event
        // loop does not run during the rebuild.
        rebuildMonth(dm_, month, year, [this](int day) {
            PB->setValue(day);
            PB->repaint();
        });
    } catch (...) {
        // The queries are reopened on both paths so that the grids show the month again; the
        // exception then goes on to the caller.
        reopen(); // the month was rolled back as it was: show it
        throw;
    }
    reopen();
}

void TForm19::Button2Click()
{
    const ui::BusyCursor busy;
    writeTimesheetWorkbook(
        excel_, printed_, monthNumber(), yearNumber(), ComboBox1->currentText(), [this](int written, int rows) {
            // The caption shows the rows written, as in the reports window; FormActivate puts
            // "Excel" back.
            Button2->setText(u"Excel ("_s + QString::number(written) + u" из "_s + QString::number(rows) + u")"_s);
            // the caption shows the progress; clicks wait until the export is done
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
}

void TForm19::Button6Click()
{
    // The heading is the month's name, the year and " г.", e.g. "Март 2024 г.".
    printed_.QRLabel33 = ComboBox1->currentText() + u" "_s + ComboBox2->currentText() + u" г."_s;
    const std::vector<report::Page> pages = printed_.prepare(monthNumber(), yearNumber());
    report::preview(prompter(), printed_.definition(), pages, windowTitle(), this);
    // Closed after the preview so that the next print fetches the rows again.
    printed_.H_Tabel.close();
}

} // namespace tabel::timesheet
