/*
 * Three modal windows built on ui::Form, each run through the prompter's exec and ending in accept
 * or reject. ReasonDialog asks for a reason that may not be blank. CloseMonthDialog takes a month
 * and a year, asks for confirmation and calls closeMonth. ClosedMonthsDialog fills its grid from
 * closedMonths and keeps a list of the rows' months, so the selected row maps back to a date. It
 * reuses the ReasonDialog it is given to ask why a month is reopened before it calls reopenMonth.
 * Each show method resets its inputs before exec, so a reused window keeps nothing from its last
 * showing.
 */
#include "journal/corrections_dialogs.h"

#include "core/dates.h"
#include "db/data_module.h"
#include "domain/corrections.h"
#include "ui/fonts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tabel::app {
namespace {

QString monthText(const QDate& month)
{
    // For example, QDate(2024, 3, 1) gives monthName(3) followed by " 2024"; the day is ignored.
    return monthName(month.month()) + u" "_s + QString::number(month.year());
}

} // namespace

ReasonDialog::ReasonDialog(ui::Prompter& prompter, QWidget* parent)
    : ui::Form(prompter, parent)
    , Label1(new QLabel(this))
    , Edit1(new QLineEdit(this))
    , Button1(new QPushButton(u"ОК"_s, this))
    , Button2(new QPushButton(u"Отмена"_s, this))
{
    // A plain dialog frame with only a title and a close button. Closing it counts as a reject, so
    // ask() returns empty.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    Label1->setWordWrap(true);
    // The 500-character limit is the same one CloseMonthDialog puts on its reason field.
    Edit1->setMaxLength(500);
    Edit1->setPlaceholderText(u"Причина"_s);
    Button1->setDefault(true); // Enter in the reason confirms
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(ui::boldLabel(u"Причина:"_s, this));
    layout->addWidget(Edit1);
    layout->addLayout(buttons);
    // The width is fixed and the label wraps, so a long question makes the window taller, not
    // wider.
    setFixedWidth(480);
    // OK goes through Button1Click, which checks the text before accepting; Cancel rejects
    // directly.
    on(Button1, &QPushButton::clicked, &ReasonDialog::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

QString ReasonDialog::ask(const QString& title, const QString& text)
{
    // Title and question are set on every call, so one instance serves both the reversal and the
    // reopening of a month.
    setWindowTitle(title);
    Label1->setText(text);
    // Clearing the field keeps a reason typed for the previous correction from being offered
    // again.
    Edit1->clear();
    Edit1->setFocus();
    if (prompter().exec(*this) != QDialog::Accepted)
        return {};
    // Button1Click refuses a blank reason, so an accepted dialog always returns non-empty text.
    // Callers can therefore treat an empty result as "cancelled".
    return Edit1->text().trimmed();
}

void ReasonDialog::Button1Click()
{
    // A reason of spaces only counts as empty. Returning without accept() keeps the window open so
    // the user can type a reason.
    if (Edit1->text().trimmed().isEmpty()) {
        prompter().message(u"Укажите причину."_s, u"Ошибка"_s, ui::ErrorOk);
        Edit1->setFocus();
        return;
    }
    accept();
}

CloseMonthDialog::CloseMonthDialog(ui::Prompter& prompter, db::TDataModule6& dm, QWidget* parent)
    : ui::Form(prompter, parent)
    , ComboBox1(new QComboBox(this))
    , ComboBox2(new QComboBox(this))
    , Edit1(new QLineEdit(this))
    , Button1(new QPushButton(u"Закрыть месяц"_s, this))
    , Button2(new QPushButton(u"Отмена"_s, this))
    , dm_(dm)
{
    setWindowTitle(u"Закрытие месяца"_s);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Combo index 0 to 11 stands for months 1 to 12; monthNumber() relies on this order.
    for (int m = 1; m <= 12; ++m)
        ComboBox1->addItem(monthName(m));
    Edit1->setMaxLength(500);
    auto* note = new QLabel(u"После закрытия записи за месяц не добавляются, не меняются, не удаляются, "
                            "не принимаются и не сторнируются, пока месяц не откроют."_s,
        this);
    note->setWordWrap(true);
    auto* grid = new QGridLayout;
    grid->addWidget(ui::boldLabel(u"Месяц:"_s, this), 0, 0);
    auto* when = new QHBoxLayout;
    when->addWidget(ComboBox1, 1);
    when->addWidget(ComboBox2);
    grid->addLayout(when, 0, 1);
    grid->addWidget(ui::boldLabel(u"Причина:"_s, this), 1, 0);
    grid->addWidget(Edit1, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(note);
    layout->addLayout(buttons);
    setFixedWidth(480);
    on(Button1, &QPushButton::clicked, &CloseMonthDialog::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

int CloseMonthDialog::monthNumber() const
{
    // Converts the 0-based combo index back to a month number, 1 to 12.
    return ComboBox1->currentIndex() + 1;
}

int CloseMonthDialog::yearNumber() const
{
    // The year is read back from the combo's text, which showFor fills with four-digit years.
    return ComboBox2->currentText().toInt();
}

bool CloseMonthDialog::showFor(const QDate& today)
{
    // The step back is taken from the first day of the month. For example, today 2025-01-15 gives
    // 2024-12-01, so December of 2024 is preselected.
    const QDate previous = QDate(today.year(), today.month(), 1).addMonths(-1);
    // The year list is rebuilt on each showing because its last year follows today's date. With
    // today in 2025 it runs from 2007 to 2026.
    ComboBox2->clear();
    // as the timesheet offers them: "2007" to the year after this one
    for (int y = 2007; y <= today.year() + 1; ++y)
        ComboBox2->addItem(QString::number(y));
    ComboBox1->setCurrentIndex(previous.month() - 1);
    ComboBox2->setCurrentText(QString::number(previous.year()));
    // Only the reason is cleared by hand; showFor sets the month and year anew each time.
    Edit1->clear();
    return prompter().exec(*this) == QDialog::Accepted;
}

void CloseMonthDialog::Button1Click()
{
    // Both values are read from the combos at click time, and the same values go to closeMonth
    // below.
    const QString month = monthText(QDate(yearNumber(), monthNumber(), 1));
    // Answering "No" returns without accept(), so the user can pick another month.
    if (prompter().message(u"Закрыть месяц "_s + month
                + u"? Записи за него нельзя будет добавить, изменить, удалить, принять или сторнировать."_s,
            u"Запрос"_s, ui::WarningYesNo)
        != ui::Answer::Yes)
        return;
    // The reason is optional here and goes as typed, trimmed, even when empty. If closeMonth
    // throws, accept() is not reached and the window stays open.
    closeMonth(dm_, yearNumber(), monthNumber(), Edit1->text().trimmed());
    accept();
}

ClosedMonthsDialog::ClosedMonthsDialog(
    ui::Prompter& prompter, db::TDataModule6& dm, ReasonDialog& reason, QWidget* parent)
    : ui::Form(prompter, parent)
    , Grid1(new QTableWidget(0, 4, this))
    , Button1(new QPushButton(u"Открыть месяц…"_s, this))
    , Button2(new QPushButton(u"Выход"_s, this))
    , dm_(dm)
    , reason_(reason)
{
    setWindowTitle(u"Закрытые месяцы"_s);
    resize(760, 360);
    Grid1->setHorizontalHeaderLabels({ u"Месяц"_s, u"Закрыт"_s, u"Кем"_s, u"Причина"_s });
    Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid1->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid1->verticalHeader()->hide();
    // The row height is derived from the grid's font, the text height plus 6 pixels.
    Grid1->verticalHeader()->setDefaultSectionSize(Grid1->fontMetrics().height() + 6);
    // The last column, the reason, takes whatever width the three fixed columns leave.
    Grid1->horizontalHeader()->setStretchLastSection(true);
    Grid1->horizontalHeader()->setHighlightSections(false);
    QFont bold = Grid1->horizontalHeader()->font();
    bold.setBold(true);
    Grid1->horizontalHeader()->setFont(bold);
    Grid1->setColumnWidth(0, 140);
    Grid1->setColumnWidth(1, 130);
    Grid1->setColumnWidth(2, 110);
    Grid1->setWordWrap(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addStretch();
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Grid1, 1);
    layout->addLayout(buttons);
    on(Button1, &QPushButton::clicked, &ClosedMonthsDialog::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void ClosedMonthsDialog::reload()
{
    // The grid and months_ are rebuilt together, so row i always belongs to months_[i].
    // Button1Click relies on this.
    const QVector<ClosedMonth> months = closedMonths(dm_);
    months_.clear();
    Grid1->setRowCount(0);
    for (const ClosedMonth& m : months) {
        const int row = Grid1->rowCount();
        Grid1->insertRow(row);
        const QStringList cells
            = { monthText(m.month), m.closedAt.toString(u"dd.MM.yyyy hh:mm"_s), m.closedBy, m.reason };
        for (int c = 0; c < cells.size(); ++c)
            Grid1->setItem(row, c, new QTableWidgetItem(cells[c]));
        // Word wrap is off and the reason column may cut long text, so the full reason is also
        // given as a tooltip.
        Grid1->item(row, 3)->setToolTip(m.reason);
        months_ << m.month;
    }
    // The first row is preselected so that "Открыть месяц…" works without a click. The button is
    // disabled when the list is empty.
    if (Grid1->rowCount() > 0)
        Grid1->selectRow(0);
    Button1->setEnabled(Grid1->rowCount() > 0);
}

bool ClosedMonthsDialog::showList()
{
    // reopened_ is reset on each showing, so the result covers only this showing.
    reopened_ = false;
    // The reopen button is shown only to a login for which mayReopenMonths holds. The list itself
    // is shown to everyone.
    Button1->setVisible(mayReopenMonths(dm_));
    reload();
    // The exec result is ignored; "Выход" rejects. The answer is whether any month was reopened
    // while the list was open.
    prompter().exec(*this);
    return reopened_;
}

void ClosedMonthsDialog::Button1Click()
{
    const int row = Grid1->currentRow();
    // The check covers the case where no row is current (-1) and a row without a matching month.
    if (row < 0 || row >= months_.size())
        return;
    const QDate month = months_[row];
    const QString reason = reason_.ask(u"Открытие месяца"_s,
        u"Открыть месяц "_s + monthText(month)
            + u": записи за него снова можно будет добавлять, менять, удалять, принимать и сторнировать."_s);
    // An empty reason means the user cancelled, because ReasonDialog refuses blank text.
    if (reason.isEmpty())
        return;
    reopenMonth(dm_, month.year(), month.month(), reason);
    // The flag is set only after reopenMonth returns. A throw leaves it unchanged and the list
    // unreloaded.
    reopened_ = true;
    // The list is read anew so that the rows and months_ match the server after the reopening.
    reload();
}

} // namespace tabel::app
