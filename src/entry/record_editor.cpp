/*
 * Runs the production record editor dialog in three modes that the journal picks before showing
 * it: add (tag 1), change (tag 2) and view (tag 3). Each setUp method resets the boxes and the
 * record values in v_, reopens the lookup queries and enables only the controls that mode allows,
 * and the matching after method undoes what change and view turned off. Worker and operation come
 * from the catalog choosers, and prices and sum follow from the chosen operation. Button1Click
 * builds a ProductionRecord from v_ and the boxes, inserts or updates it and re-reads the journal.
 * In add mode a saved record then locks its header and opens the material and team grids bound to
 * its new id, and FormClose, run from done, puts the queries and the locked controls back.
 */
#include "entry/record_editor.h"

#include "catalog/operation_list.h"
#include "catalog/worker_list.h"
#include "core/numbers.h"
#include "db/data_module.h"
#include "db/statements.h"
#include "journal/journal_window.h"
#include "ui/date_box.h"
#include "ui/db_grid.h"
#include "ui/fonts.h"
#include "ui/lookup_combo.h"
#include "ui/number_box.h"

#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <limits>

using namespace Qt::StringLiterals;

namespace tabel::entry {
namespace {

// Caption for the record's kind: the value 0 gets the first caption, and every other value gets
// the second.
QString kindText(int naimen)
{
    return naimen == 0 ? u"Готовая продукция"_s : u"Заготовки"_s;
}

// A whole number typed into a box, within the range its column keeps.
// A record's hours: what one day can hold (the timesheet's day cells are small whole numbers).
constexpr qint64 hoursInADay = 24;

// Reads the box as a whole number through ui::readWhole and keeps it within 0…highest, both ends
// allowed. With highest 24, "24" passes while "25" or "-1" throws. Every failure comes out as a
// ConversionError whose text starts with `what`, so the message names the refused field.
int wholeIn(const QLineEdit* box, qint64 highest, const QString& what)
{
    qint64 v = 0;
    try {
        v = ui::readWhole(box); // a fraction is refused, never rounded
    } catch (const ConversionError& e) {
        // Rethrown with the field label in front of readWhole's own message.
        throw ConversionError(what + u": "_s + e.text());
    }
    if (v < 0 || v > highest)
        throw ConversionError(what + u": "_s + quoted(box->text().trimmed()) + u" — вне допустимых пределов (0 … "_s
            + QString::number(highest) + u")"_s);
    // The narrowing keeps the value, since each caller's highest fits in an int (24, or the qint16
    // maximum 32767).
    return static_cast<int>(v);
}

} // namespace

TForm11::TForm11(ui::Prompter& prompter, db::TDataModule6& dm, app::TForm1& journal, catalog::TForm5& workers,
    catalog::TForm4& operations, TForm24& materials, QWidget* parent)
    : ui::Form(prompter, parent)
    , GroupBox1(new QGroupBox(u"Закрыто мастером"_s, this))
    , Label13(ui::boldLabel(u"Продукция"_s, GroupBox1))
    , LCB_id_doc(new ui::LookupCombo(GroupBox1))
    , Label14(ui::boldLabel(u"Строка"_s, GroupBox1))
    , LCB_id_doc_item(new ui::LookupCombo(GroupBox1))
    , Edit1(new QLineEdit(GroupBox1))
    , Button3(new QPushButton(u"..."_s, GroupBox1))
    , Edit2(new QLineEdit(GroupBox1))
    , Button4(new QPushButton(u"..."_s, GroupBox1))
    , Edit3(new QLineEdit(GroupBox1))
    , Edit6(new QLineEdit(u"0"_s, GroupBox1))
    , DTimeP(new QDateEdit(GroupBox1))
    , Edit4(new QLineEdit(u"0"_s, GroupBox1))
    , Edit7(new QLineEdit(GroupBox1))
    , Edit8(new QLineEdit(GroupBox1))
    , Edit5(new QLineEdit(GroupBox1))
    , RG1(new QGroupBox(u"Режим работы:"_s, this))
    , RG1Requisition(new QRadioButton(u"По ЗВП"_s, RG1))
    , RG1Goods(new QRadioButton(u"По ТМЦ "_s, RG1))
    , Label10(ui::boldLabel(QString(), this))
    , Button1(new QPushButton(u"Запись"_s, this))
    , DBGrid1(new ui::DBGrid(this))
    , Button5(new QPushButton(u"Добавить"_s, this))
    , Button6(new QPushButton(u"Удалить"_s, this))
    , Label6(ui::boldLabel(u"Бригада"_s, this))
    , DBGrid2(new ui::DBGrid(this))
    , Button7(new QPushButton(u"Добавить"_s, this))
    , Button8(new QPushButton(u"Удалить"_s, this))
    , Button9(new QPushButton(u"Сохранить"_s, this))
    , Button2(new QPushButton(u"Выход"_s, this))
    , v_mnf_requisition(dm.ADO_DB)
    , v_mnf_requisition_item(dm.ADO_DB)
    , id_gds(dm.ADO_DB)
    , get_doc_by_gds(dm.ADO_DB)
    , smena_gds_use(dm.ADO_DB)
    , fio_smena_gds(dm.ADO_DB)
    , dm_(dm)
    , journal_(journal)
    , workers_(workers)
    , operations_(operations)
    , materials_(materials)
{
    // The requisition queries get their default statements here because fillFromRow later swaps
    // them for record-specific ones, and afterView and setUpAdd put these defaults back.
    defaultRequisitionStatements();
    id_gds.setSql(db::statements::requisitionGoods());
    get_doc_by_gds.setSql(db::statements::linesByGoods());
    smena_gds_use.setSql(db::statements::recordMaterials());
    fio_smena_gds.setSql(db::statements::recordTeam());
    // The statements are set before layOut, which binds the two grids to smena_gds_use and
    // fio_smena_gds.
    layOut();

    on(RG1Requisition, &QRadioButton::clicked, &TForm11::RG1Click);
    on(RG1Goods, &QRadioButton::clicked, &TForm11::RG1Click);
    on(LCB_id_doc, &ui::LookupCombo::chosen, &TForm11::LCB_id_docCloseUp);
    on(LCB_id_doc_item, &ui::LookupCombo::chosen, &TForm11::LCB_id_doc_itemCloseUp);
    on(Button3, &QPushButton::clicked, &TForm11::Button3Click);
    on(Button4, &QPushButton::clicked, &TForm11::Button4Click);
    on(Button1, &QPushButton::clicked, &TForm11::Button1Click);
    on(Button2, &QPushButton::clicked, &TForm11::Button2Click);
    on(Button5, &QPushButton::clicked, &TForm11::Button5Click);
    on(Button6, &QPushButton::clicked, &TForm11::Button6Click);
    on(Button7, &QPushButton::clicked, &TForm11::Button7Click);
    on(Button8, &QPushButton::clicked, &TForm11::Button8Click);
    on(Button9, &QPushButton::clicked, &TForm11::Button9Click);
    // Edit1 and Edit2 are watched for clicks that open the choosers, and Edit3, Edit4 and Edit6
    // for leaving, which runs their exit checks in eventFilter.
    for (QLineEdit* box : { Edit1, Edit2, Edit3, Edit4, Edit6 })
        box->installEventFilter(this);
    // textEdited fires only on the user's own typing, not on setText, so a quantity the code
    // proposes leaves the flag false and Button4Click may still replace it.
    connect(Edit3, &QLineEdit::textEdited, this, [this] { quantityTyped_ = true; });
}

void TForm11::layOut()
{
    setFixedWidth(720);
    // The worker and operation boxes only show what the choosers filled in; a click on them goes
    // through eventFilter to the same chooser as the "..." buttons.
    for (QLineEdit* box : { Edit1, Edit2 }) {
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
    }
    for (QPushButton* b : { Button3, Button4 })
        b->setFixedWidth(30);
    for (QLineEdit* box : { Edit3, Edit6, Edit4, Edit7, Edit8, Edit5 })
        ui::NumberKeyFilter::install(box);
    // Base price, final price and sum are computed, not typed; Button4Click enables the sum box
    // only for an operation whose text contains the paint word.
    for (QLineEdit* box : { Edit7, Edit8, Edit5 })
        box->setEnabled(false);
    ui::makeDateBox(DTimeP);
    // Goods mode is the starting mode; setUpAdd ends with RG1Click, which binds the lookup boxes
    // to the lists of the checked mode.
    RG1Goods->setChecked(true);
    Button1->setDefault(true);

    auto* g = new QGridLayout(GroupBox1);
    // Puts the label in column 0 and the field in column 1, with the field spanning column 2 as
    // well when no button takes it.
    const auto row = [&](int r, QLabel* label, QWidget* field, QWidget* button = nullptr) {
        g->addWidget(label, r, 0);
        g->addWidget(field, r, 1, 1, button ? 1 : 2);
        if (button)
            g->addWidget(button, r, 2);
    };
    row(0, Label13, LCB_id_doc);
    row(1, Label14, LCB_id_doc_item);
    row(2, ui::boldLabel(u"ФИО"_s, GroupBox1), Edit1, Button3);
    row(3, ui::boldLabel(u"Операция"_s, GroupBox1), Edit2, Button4);
    auto* numbers = new QGridLayout;
    // Each numbers cell takes two grid columns, label then field, so cell column c lands at grid
    // columns 2c and 2c+1.
    const auto cell = [&](int r, int c, const QString& label, QWidget* field) {
        numbers->addWidget(ui::boldLabel(label, GroupBox1), r, c * 2);
        numbers->addWidget(field, r, c * 2 + 1);
    };
    cell(0, 0, u"Кол-во"_s, Edit3);
    cell(0, 1, u"Время"_s, Edit6);
    cell(0, 2, u"Дата"_s, DTimeP);
    cell(1, 0, u"Брак"_s, Edit4);
    cell(1, 1, u"Цена база"_s, Edit7);
    cell(1, 2, u"Цена итог"_s, Edit8);
    cell(2, 0, u"Сумма"_s, Edit5);
    g->addLayout(numbers, 4, 0, 1, 3);
    g->setColumnStretch(1, 1);
    ui::setBoldTitle(GroupBox1);

    auto* modes = new QHBoxLayout(RG1);
    modes->addWidget(RG1Requisition);
    modes->addWidget(RG1Goods);
    ui::setBoldTitle(RG1);
    auto* saveRow = new QHBoxLayout;
    saveRow->addWidget(RG1);
    saveRow->addWidget(Label10, 1, Qt::AlignCenter);
    saveRow->addWidget(Button1);

    DBGrid1->setColumns(
        { { u"s_caption"_s, u"ТМЦ"_s, 480 }, { u"f_qty_use"_s, u"Расход"_s, 120, Qt::AlignRight | Qt::AlignVCenter } });
    DBGrid1->setDataSet(&smena_gds_use);
    DBGrid2->setColumns({ { u"s_caption"_s, u"Фамилия Имя Отчество"_s, 600 } });
    DBGrid2->setDataSet(&fio_smena_gds);
    for (ui::DBGrid* grid : { DBGrid1, DBGrid2 }) {
        grid->setMinimumHeight(110);
        grid->horizontalHeader()->setStretchLastSection(true);
    }
    auto* materialButtons = new QHBoxLayout;
    materialButtons->addWidget(Button5);
    materialButtons->addWidget(Button6);
    materialButtons->addStretch(1);
    auto* teamButtons = new QHBoxLayout;
    teamButtons->addWidget(Button7);
    teamButtons->addWidget(Button8);
    teamButtons->addWidget(Button9);
    teamButtons->addStretch(1);
    auto* exitRow = new QHBoxLayout;
    exitRow->addStretch(1);
    exitRow->addWidget(Button2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addLayout(saveRow);
    layout->addWidget(DBGrid1);
    layout->addLayout(materialButtons);
    layout->addWidget(Label6);
    layout->addWidget(DBGrid2);
    layout->addLayout(teamButtons);
    layout->addLayout(exitRow);

    // The tab order skips Edit1 and Edit2, which take no focus, and reaches the worker and
    // operation through their buttons.
    setTabOrder(LCB_id_doc, LCB_id_doc_item);
    setTabOrder(LCB_id_doc_item, Button3);
    setTabOrder(Button3, Button4);
    setTabOrder(Button4, Edit3);
    setTabOrder(Edit3, Edit6);
    setTabOrder(Edit6, DTimeP);
    setTabOrder(DTimeP, Edit4);
    setTabOrder(Edit4, Edit8);
    setTabOrder(Edit8, Edit5);
    setTabOrder(Edit5, Edit7);
}

void TForm11::defaultRequisitionStatements()
{
    v_mnf_requisition.setSql(db::statements::requisitions());
    v_mnf_requisition_item.setSql(db::statements::requisitionItems());
}

bool TForm11::eventFilter(QObject* watched, QEvent* event)
{
    // A press on an enabled worker or operation box opens its chooser as its button would; a
    // disabled box, as in change or view mode, opens nothing.
    if (event->type() == QEvent::MouseButtonPress && (watched == Edit1 || watched == Edit2)) {
        auto* box = static_cast<QLineEdit*>(watched);
        if (box->isEnabled())
            ui::runGuarded(prompter(), [&] { watched == Edit1 ? Button3Click() : Button4Click(); });
        // Returning false lets the press still reach the box itself.
        return false;
    }
    // Leaving the quantity, defects or hours box runs its exit handler inside ui::runGuarded with
    // the form's prompter, as done does for FormClose; the event then goes on to the base filter.
    if (ui::leavesForAnotherControl(event)) {
        if (watched == Edit3)
            ui::runGuarded(prompter(), [this] { Edit3Exit(); });
        else if (watched == Edit4)
            ui::runGuarded(prompter(), [this] { Edit4Exit(); });
        else if (watched == Edit6)
            ui::runGuarded(prompter(), [this] { Edit6Exit(); });
    }
    return ui::Form::eventFilter(watched, event);
}

// Prepares the reused editor for a new record on `day`: empty boxes, defects and hours at 0, no
// record id and no typed quantity, so the next save inserts.
void TForm11::setUpAdd(const QDate& day)
{
    DTimeP->setDate(day);
    for (QLineEdit* box : { Edit1, Edit2, Edit3, Edit5, Edit7, Edit8 })
        box->clear();
    Edit4->setText(u"0"_s);
    Edit6->setText(u"0"_s);
    setWindowTitle(u"Заведение новой позиции"_s);
    tag_ = 1;
    v_ = Values {};
    quantityTyped_ = false;

    defaultRequisitionStatements();
    v_mnf_requisition.close();
    v_mnf_requisition.open();
    v_mnf_requisition_item.close();
    // The line list is filtered to id_doc=0 until LCB_id_docCloseUp filters it by the chosen
    // requisition.
    v_mnf_requisition_item.setFilter(u"id_doc=0"_s);
    v_mnf_requisition_item.setFiltered(true);
    v_mnf_requisition_item.open();
    id_gds.close();
    id_gds.open();
    get_doc_by_gds.close();
    // Goods and colour stay 0 until a goods row is picked, when LCB_id_docCloseUp sets them from
    // that row.
    get_doc_by_gds.setParam(u"id_gds"_s, 0);
    get_doc_by_gds.setParam(u"id_gds_color"_s, 0);
    get_doc_by_gds.open();

    smena_gds_use.close();
    // The materials query gets -1 before any record exists; Button1Click rebinds it to the new
    // record's id after the insert.
    smena_gds_use.setParam(u"id_smena"_s, -1);
    smena_gds_use.open();

    for (ui::LookupCombo* box : { LCB_id_doc, LCB_id_doc_item }) {
        box->clearChoice();
        box->setEnabled(true);
    }
    // The material and team parts stay off until the record is saved, since their rows are read by
    // its id.
    DBGrid1->setEnabled(false);
    DBGrid2->setEnabled(false);
    Label10->clear();
    for (QPushButton* b : { Button5, Button6, Button7, Button8, Button9 })
        b->setEnabled(false);
    GroupBox1->setEnabled(true);
    Button1->setEnabled(true);
    // Rebinds both lookup boxes to the lists of whichever mode is checked.
    RG1Click();
}

// Loads v_ and the boxes from the journal row for change and view. Price and sum follow the stored
// final price: quantity 3 at 12.34567 gives 37.03701, rounded half-even to 4 places as 37.0370.
// The requisition and line boxes then read through record-specific statements and show the first
// row of each, if there is one.
void TForm11::fillFromRow(const db::DataSet& row)
{
    v_ = Values {};
    v_.finalPrice = row.field(u"cena"_s).toDouble();
    v_.record = row.field(u"id"_s).toId();
    v_.worker = row.field(u"w_id"_s).toInt();
    v_.product = row.field(u"i_id"_s).toId();
    v_.operation = row.field(u"o_id"_s).toId();
    v_.goods = row.field(u"id_gds_use"_s).toId();
    v_.requisition = row.field(u"id_doc"_s).toId();
    v_.line = row.field(u"id_doc_item"_s).toId();
    // The journal carries the colour's caption only: the stored colour is read with the record.
    db::Query& control = dm_.Control;
    control.close();
    control.setSql(u"select color from accounts_dep.smena where id="_s + QString::number(v_.record));
    control.open();
    // When no smena row matches the id, the colour stays 0.
    v_.colour = control.isEmpty() ? 0 : control.field(u"color"_s).toId();
    control.close();
    const double quantity = row.field(u"kol_vo"_s).toDouble();
    Edit7->clear(); // the stored record keeps no base price
    Edit8->setText(formatGeneral(roundHalfEven(v_.finalPrice, 4)));
    Edit5->setText(formatGeneral(roundHalfEven(quantity * v_.finalPrice, 4)));
    DTimeP->setDate(row.field(u"data"_s).toDate());
    Edit1->setText(row.field(u"fio"_s).toText().trimmed());
    Edit2->setText(row.field(u"marka"_s).toText().trimmed() + u"; "_s + row.field(u"vid"_s).toText().trimmed() + u"; "_s
        + kindText(row.field(u"naimen"_s).toInt()));
    Edit3->setText(row.field(u"kol_vo"_s).toText().trimmed());
    Edit4->setText(row.field(u"brak"_s).toText().trimmed());
    Edit6->setText(QString::number(row.field(u"time"_s).toInt()));

    v_mnf_requisition.close();
    // From here on the requisition queries hold this record's own statements, until setUpAdd or
    // afterView restore the defaults.
    v_mnf_requisition.setSql(db::statements::recordRequisition(v_.record));
    v_mnf_requisition.open();
    LCB_id_doc->bind(&v_mnf_requisition, u"s_caption"_s, u"id"_s);
    if (!v_mnf_requisition.isEmpty())
        LCB_id_doc->setKeyValue(v_mnf_requisition.value(0, v_mnf_requisition.fieldIndex(u"id"_s)).variant());
    v_mnf_requisition_item.close();
    v_mnf_requisition_item.setSql(db::statements::recordRequisitionItem(v_.record));
    v_mnf_requisition_item.setFilter(u"id_doc=0"_s);
    v_mnf_requisition_item.setFiltered(true);
    v_mnf_requisition_item.open();
    LCB_id_doc_item->bind(&v_mnf_requisition_item, u"s_caption"_s, u"id"_s);
    if (!v_mnf_requisition_item.isEmpty())
        LCB_id_doc_item->setKeyValue(
            v_mnf_requisition_item.value(0, v_mnf_requisition_item.fieldIndex(u"id"_s)).variant());
}

// Change mode fixes the record's requisition, line, worker and operation. Quantity, defects,
// hours, date and materials stay editable. RG1 is hidden so the mode cannot rebind the lookups,
// and afterChange shows it again.
void TForm11::setUpChange(const db::DataSet& row)
{
    setWindowTitle(u"Изменение данных о позиции"_s);
    tag_ = 2;
    RG1->hide();
    fillFromRow(row);
    smena_gds_use.close();
    // The material grid shows the record's rows, while the team query is only closed, so its grid
    // stays empty in this mode.
    smena_gds_use.setParam(u"id_smena"_s, v_.record);
    smena_gds_use.open();
    fio_smena_gds.close();
    for (QWidget* w :
        std::initializer_list<QWidget*> { GroupBox1, Button1, Edit3, Edit4, Edit6, DBGrid1, Button5, Button6 })
        w->setEnabled(true);
    for (QWidget* w : std::initializer_list<QWidget*> {
             Button3, Button4, Edit1, Edit2, LCB_id_doc, LCB_id_doc_item, Button7, Button8, Button9 })
        w->setEnabled(false);
    // Label10 shows the id of the record being edited.
    Label10->setText(QString::number(v_.record));
}

// Undoes what setUpChange hid or disabled that setUpAdd does not itself restore: the mode group
// and the worker and operation controls.
void TForm11::afterChange()
{
    RG1->show();
    for (QWidget* w : std::initializer_list<QWidget*> { Button3, Button4, Edit1, Edit2 })
        w->setEnabled(true);
}

// View mode disables the record group, the save button and the material controls before the row is
// loaded, and the team buttons after it, so nothing can be written.
void TForm11::setUpView(const db::DataSet& row)
{
    for (QWidget* w : std::initializer_list<QWidget*> { GroupBox1, Button1, DBGrid1, Button5, Button6 })
        w->setEnabled(false);
    setWindowTitle(u"Просмотр данных о позиции"_s);
    tag_ = 3;
    fillFromRow(row);
    smena_gds_use.close();
    smena_gds_use.setParam(u"id_smena"_s, v_.record);
    smena_gds_use.open();
    for (QPushButton* b : { Button7, Button8, Button9 })
        b->setEnabled(false);
    Label10->setText(QString::number(v_.record));
}

// Restores the default requisition statements that fillFromRow replaced and enables again what
// setUpView disabled, ready for the next mode.
void TForm11::afterView()
{
    defaultRequisitionStatements();
    for (QWidget* w : std::initializer_list<QWidget*> { GroupBox1, Button1, DBGrid1, Button5, Button6 })
        w->setEnabled(true);
}

// Runs when the quantity box loses focus and after each operation choice. The hours are checked
// first, so a bad hours value throws before the prices or the sum change. The prices are then
// shown and the sum recomputed from the quantity, so 5 × 2.5 gives 12.5.
void TForm11::Edit3Exit()
{
    if (Edit6->text().trimmed().isEmpty())
        Edit6->setText(u"0"_s);
    wholeIn(Edit6, hoursInADay, u"Время"_s);
    if (Edit3->text().trimmed().isEmpty()) {
        Edit3->setText(u"0"_s);
        quantityTyped_ = false; // an erased quantity is none: the operation's proposal may fill it
    }
    Edit8->setText(formatGeneral(v_.finalPrice));
    // The base price is blank unless an operation was chosen in this showing, because fillFromRow
    // leaves it unset.
    Edit7->setText(v_.basePrice ? formatGeneral(*v_.basePrice) : QString());
    Edit5->setText(formatGeneral(roundHalfEven(ui::readNumber(Edit3) * v_.finalPrice, 4)));
}

void TForm11::Edit4Exit()
{
    if (Edit4->text().trimmed().isEmpty())
        Edit4->setText(u"0"_s);
}

void TForm11::Edit6Exit()
{
    if (Edit6->text().trimmed().isEmpty())
        Edit6->setText(u"0"_s);
    // The value is only checked here: 0…24 passes, and anything else throws out to the caller's
    // runGuarded.
    wholeIn(Edit6, hoursInADay, u"Время"_s);
}

void TForm11::Button3Click()
{
    // Cancelling the worker list changes nothing.
    if (!workers_.showToChoose())
        return;
    const catalog::ChosenWorker& w = workers_.worker();
    Edit1->setText(w.name);
    v_.worker = w.code;
    v_.person = w.personId;
    // A new worker drops the operation, so Edit2 and v_.operation must be chosen again for this
    // worker.
    Edit2->clear();
    v_.operation = 0;
    dm_.Workers.close();
    // The operation controls open only once a name is shown.
    if (!Edit1->text().isEmpty()) {
        Edit2->setEnabled(true);
        Button4->setEnabled(true);
    }
}

void TForm11::Button4Click()
{
    // An empty result, meaning the chooser was cancelled, keeps the previous operation but still
    // runs the paint check and Edit3Exit below.
    if (const auto chosen = operations_.showToChoose()) {
        v_.product = chosen->productId;
        v_.operation = chosen->operationId;
        v_.basePrice = chosen->price.base;
        v_.finalPrice = chosen->price.final;
        Edit2->setText(chosen->productText);
        // a new record on a line is proposed what the chosen operation may still make there,
        // the limit its save is held to; a quantity the user typed since the line was chosen stays
        if (v_.line != 0 && tag_ == 1 && v_.record == 0) {
            v_.required = openQuantity(dm_, v_.line, v_.operation, 0);
            // The proposal replaces the quantity unless the user typed one since the line was
            // chosen and left it non-empty; with quantityTyped_ false, a required 40 sets Edit3 to
            // 40.
            if (!quantityTyped_ || Edit3->text().trimmed().isEmpty())
                Edit3->setText(formatGeneral(v_.required));
        }
    }
    // The sum box and the team label are enabled only when the upper-cased operation text contains
    // the paint word; otherwise the sum box is also cleared.
    const bool paint = Edit2->text().toUpper().contains(u"КРАСКА"_s);
    Edit5->setEnabled(paint);
    Label6->setEnabled(paint);
    if (!paint)
        Edit5->clear();
    // Recomputes the shown prices and sum for the new operation, and throws on a bad hours value.
    Edit3Exit();
}

// Builds the record to save from v_ and the boxes. wholeIn throws a ConversionError for defects
// outside 0…32767 or hours outside 0…24, so invalid input yields no record.
ProductionRecord TForm11::record() const
{
    ProductionRecord r;
    r.worker = v_.worker;
    r.product = v_.product;
    r.operation = v_.operation;
    r.price = v_.finalPrice;
    r.quantity = ui::readNumber(Edit3);
    r.defects = wholeIn(Edit4, std::numeric_limits<qint16>::max(), u"Брак"_s);
    r.date = DTimeP->date();
    // The shift is the journal's current one, not one read from the row.
    r.shift = journal_.currentShift();
    r.colour = v_.colour;
    r.hours = wholeIn(Edit6, hoursInADay, u"Время"_s);
    r.requisition = v_.requisition;
    r.line = v_.line;
    r.goods = v_.goods;
    return r;
}

void TForm11::Button1Click()
{
    // Every listed box and both lookup boxes must show text before anything is parsed.
    const bool empty = Edit1->text().trimmed().isEmpty() || Edit2->text().trimmed().isEmpty()
        || Edit3->text().trimmed().isEmpty() || Edit4->text().trimmed().isEmpty() || Edit6->text().trimmed().isEmpty()
        || LCB_id_doc_item->shownText().isEmpty() || LCB_id_doc->shownText().isEmpty();
    if (empty) {
        prompter().message(u"Все поля должны быть заполнены!"_s, u"Ошибка"_s, ui::ErrorOk);
        return;
    }
    const ProductionRecord r = record(); // every number parsed: anything else is refused here
    // readNumber accepts a negative quantity, so the sign is checked here.
    if (r.quantity < 0)
        throw ConversionError(
            u"Кол-во: «"_s + Edit3->text().trimmed() + u"» — количество не может быть отрицательным"_s);
    // The line limits every operation of its product: what the operation may still take on it
    // (the record's own former quantity counts as free when it is changed); a new record also
    // stays within what the line proposed.
    const bool inserting = tag_ == 1 && v_.record == 0;
    const QDate today = QDate::currentDate();
    try {
        if (inserting)
            v_.record = insertRecord(dm_, r, today);
        else
            updateRecord(dm_, v_.record, r, today);
    } catch (const BeyondLine& e) {
        prompter().message(e.text(), u"Ошибка"_s, ui::ErrorOk);
        return;
    }
    // A new record needs the journal reopened and placed on its id, and the material grid bound to
    // that id; a change only refreshes the journal.
    if (inserting) {
        reopenJournal(true);
        Label10->setText(QString::number(v_.record));
        smena_gds_use.close();
        smena_gds_use.setParam(u"id_smena"_s, v_.record);
        smena_gds_use.open();
    } else {
        reopenJournal(false);
    }
    Button5->setEnabled(true);
    Button6->setEnabled(true);
    // In add mode the saved header is locked and the team part is opened for the new id; change
    // mode keeps the controls its set-up chose.
    if (tag_ == 1) {
        fio_smena_gds.close();
        fio_smena_gds.setParam(u"s_id"_s, v_.record);
        fio_smena_gds.open();
        Button9->setEnabled(true);
        GroupBox1->setEnabled(false);
        Button1->setEnabled(false);
        for (QWidget* w : std::initializer_list<QWidget*> { DBGrid1, DBGrid2, Button7, Button8 })
            w->setEnabled(true);
    }
}

// Refreshes the journal query of the current shift. For a new record it closes and opens the query
// instead, reading its sort before and setting it again after, and then moves to the new row by
// id.
void TForm11::reopenJournal(bool onNewRecord)
{
    db::Query& q = dm_.smenaQuery(journal_.currentShift());
    if (!onNewRecord) {
        q.refresh(); // the sort and the row number kept
        return;
    }
    const QString sort = q.sort();
    q.close();
    q.open();
    if (!sort.isEmpty())
        q.setSort(sort);
    q.locate(u"id"_s, v_.record);
}

void TForm11::Button2Click()
{
    reject();
}

void TForm11::reject()
{
    // The materials query is closed before the base reject, both for Escape and for the exit
    // button.
    smena_gds_use.close();
    ui::Form::reject();
}

// Puts the form back for its next showing. The requisition lists are closed with the line filter
// at id_doc=0, and the group box and save button that add mode locked after saving are enabled
// again. The team query is closed with its record parameter at -1.
void TForm11::FormClose()
{
    v_mnf_requisition.close();
    v_mnf_requisition_item.setFilter(u"id_doc=0"_s);
    v_mnf_requisition_item.setFiltered(true);
    v_mnf_requisition_item.close();
    GroupBox1->setEnabled(true);
    Button1->setEnabled(true);
    fio_smena_gds.close();
    fio_smena_gds.setParam(u"s_id"_s, -1);
}

void TForm11::done(int result)
{
    // FormClose runs under ui::runGuarded before the base done, on every close that reaches here.
    ui::runGuarded(prompter(), [this] { FormClose(); });
    ui::Form::done(result);
}

bool TForm11::hasRequisition() const
{
    // True when either lookup box shows text.
    return !LCB_id_doc->shownText().trimmed().isEmpty() || !LCB_id_doc_item->shownText().isEmpty();
}

// In requisition mode the goods id is the current line's s_gds_mc text read as an integer, and
// text that is not a number gives nullopt. In goods mode it is the current goods row's id. A
// closed or empty list gives nullopt in both modes.
std::optional<Id> TForm11::goodsId() const
{
    if (RG1ItemIndex() == 0) {
        if (!v_mnf_requisition_item.isOpen() || v_mnf_requisition_item.isEmpty())
            return std::nullopt;
        bool ok = false;
        const Id id = v_mnf_requisition_item.field(u"s_gds_mc"_s).toText().trimmed().toLongLong(&ok);
        return ok ? std::optional<Id>(id) : std::nullopt;
    }
    if (!id_gds.isOpen() || id_gds.isEmpty())
        return std::nullopt;
    return id_gds.field(u"id"_s).toId();
}

} // namespace tabel::entry
