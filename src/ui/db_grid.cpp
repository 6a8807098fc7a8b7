/*
 * DBGrid is a table view over its own GridModel, and its current row is kept in step with the
 * dataset's current record in both directions. Moving the current row sets the dataset's recNo
 * (1-based), while the dataset's currentChanged signal and each model reset move the selection;
 * syncing_ keeps either direction from echoing into the other. Column widths live in widths_ and
 * are reapplied after the columns or the dataset change. An optional cell hook restyles cells for
 * painting, cellText and tooltips. setCellEditor turns on in-place editing: the model records
 * changed text in pending_, and closeEditor hands it to the save callback.
 */
#include "ui/db_grid.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>

namespace tabel::ui {
namespace {

// Without a hook, cells are painted the default way. With one, the option is first filled from the
// model and then overridden, so hook fields left invalid or empty keep the model's text and
// colours. The font is always replaced, though style.font starts as the grid's own font.
class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(DBGrid& grid)
        : QStyledItemDelegate(&grid)
        , grid_(grid)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!grid_.cellHook()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const CellStyle style = grid_.cellStyle(index.row(), index.column());
        opt.font = style.font;
        if (!style.display.isEmpty())
            opt.text = style.display;
        if (style.background.isValid())
            opt.backgroundBrush = QBrush(style.background);
        // HighlightedText is set too, so the hook's text colour also holds on the selected row.
        if (style.text.isValid()) {
            opt.palette.setColor(QPalette::Text, style.text);
            opt.palette.setColor(QPalette::HighlightedText, style.text);
        }
        const QWidget* widget = option.widget;
        QStyle* st = widget ? widget->style() : QApplication::style();
        st->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    }

private:
    DBGrid& grid_;
};

} // namespace

DBGrid::DBGrid(QWidget* parent)
    : QTableView(parent)
{
    setModel(&model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The grid is read-only until setCellEditor turns on edit triggers.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new CellDelegate(*this));
    // Each row is the font's height plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setMouseTracking(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    setWordWrap(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &DBGrid::titleClicked);
    // Widths set by applyColumns (under applying_) and the zero width of a hidden column are not
    // stored, so widths_ keeps only what the user dragged.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (!applying_ && width > 0 && column < static_cast<int>(widths_.size()))
            widths_[column] = width;
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this] {
        emit rowActivated();
        emit rowDoubleClicked();
    });
    // From the view to the dataset: view row r becomes recNo r + 1. syncing_ keeps the dataset's
    // currentChanged from moving the selection back while this runs.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (syncing_ || !model_.dataSet() || !current.isValid())
            return;
        syncing_ = true;
        model_.dataSet()->setRecNo(current.row() + 1);
        syncing_ = false;
    });
    // After a reset, such as reloaded rows, the selection is taken again from the dataset; recNo 0
    // gives row -1, which clears the selection.
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
        if (model_.dataSet())
            syncFromDataSet(model_.dataSet()->recNo() - 1);
    });
}

// The widths come from the column definitions, and a width of 0 or -1 takes the header's default;
// this replaces any widths the user dragged.
void DBGrid::setColumns(std::vector<GridColumn> columns)
{
    widths_.clear();
    for (const GridColumn& c : columns)
        widths_.push_back(c.width > 0 ? c.width : horizontalHeader()->defaultSectionSize());
    model_.setColumns(std::move(columns));
    applyColumns();
}

void DBGrid::setDataSet(db::DataSet* dataSet)
{
    // The old dataset's connection is dropped, so only the dataset that is shown drives the
    // selection.
    if (auto* old = model_.dataSet())
        disconnect(old, &db::DataSet::currentChanged, this, nullptr);
    model_.setDataSet(dataSet);
    if (dataSet) {
        connect(dataSet, &db::DataSet::currentChanged, this, [this](int row) { syncFromDataSet(row); });
        syncFromDataSet(dataSet->recNo() - 1);
    }
    applyColumns();
}

void DBGrid::applyColumns()
{
    const auto& cols = model_.columns();
    applying_ = true;
    // widths_ and the columns share indexes, because setColumns fills widths_ with one entry per
    // column. Hidden columns keep their index and only their visibility is set.
    for (int i = 0; i < static_cast<int>(cols.size()); ++i) {
        setColumnHidden(i, !cols[i].visible);
        if (cols[i].visible)
            setColumnWidth(i, widths_[i]);
    }
    applying_ = false;
}

void DBGrid::syncFromDataSet(int row)
{
    if (syncing_)
        return;
    syncing_ = true;
    // A row outside the model, such as -1 when there is no current record, clears the selection;
    // otherwise the current column is kept, or column 0 when there is none.
    if (row < 0 || row >= model_.rowCount()) {
        selectionModel()->clearSelection();
    } else {
        const QModelIndex idx = model_.index(row, std::max(0, currentIndex().column()));
        selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(idx);
    }
    syncing_ = false;
}

// Tooltips from the model and rows sized to their contents go together with wrapping, so long
// texts stay readable in full.
void DBGrid::setWrapping(bool on)
{
    setWordWrap(on);
    model_.setToolTips(on);
    verticalHeader()->setSectionResizeMode(on ? QHeaderView::ResizeToContents : QHeaderView::Interactive);
}

CellStyle DBGrid::cellStyle(int row, int column) const
{
    CellStyle style;
    style.font = font();
    // selected reflects whole-row selection, so the hook can restyle every cell of the chosen row.
    style.selected = selectionModel()->isRowSelected(row, QModelIndex());
    if (cellHook_)
        cellHook_(row, column, style);
    return style;
}

// The hook's display text wins; otherwise the result is the model's formatted display text.
QString DBGrid::cellText(int row, int column) const
{
    if (cellHook_) {
        const CellStyle style = cellStyle(row, column);
        if (!style.display.isEmpty())
            return style.display;
    }
    return model_.data(model_.index(row, column), Qt::DisplayRole).toString();
}

QList<int> DBGrid::selectedRows() const
{
    QList<int> rows;
    // Overlapping ranges do not repeat a row: ranges 5–6 and 2–2 give 2, 5, 6.
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r)
            if (!rows.contains(r))
                rows << r;
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool DBGrid::viewportEvent(QEvent* event)
{
    // With a hook, tooltips come only from style.toolTip; the event is always consumed, and an
    // empty tip hides one already shown. The cell's rect keeps the tip up while the mouse stays
    // inside that cell.
    if (event->type() != QEvent::ToolTip || !cellHook_)
        return QTableView::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString tip = index.isValid() ? cellStyle(index.row(), index.column()).toolTip : QString();
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(index));
    return true;
}

void DBGrid::setCellEditor(CellSave save)
{
    save_ = std::move(save);
    // The model's callback only records the text; the save runs in closeEditor, after the editor
    // is gone. setTyped resets the model and adds the blank row.
    model_.setTyped([this](int row, int column, const QString& text) { pending_ = Typed { row, column, text }; });
    setEditTriggers(
        QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setSelectionBehavior(QAbstractItemView::SelectItems);
}

bool DBGrid::finishEditing()
{
    // With no edit open there is nothing to save, which counts as success.
    if (state() != QAbstractItemView::EditingState)
        return true;
    // A cell's editor is a child of the viewport while it is open.
    for (QWidget* editor : viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!editor->isVisible())
            continue;
        refused_ = false;
        // commitData sends the text through the model's setData; that fills pending_ only if the
        // text changed, and the closeEditor override then runs the save and sets refused_.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
        return !refused_;
    }
    // No visible editor was found, which is treated as success.
    return true;
}

void DBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The base closes the editor first, so the save callback may reload rows without an editor
    // still open.
    QTableView::closeEditor(editor, hint);
    if (!pending_)
        return;
    const Typed typed = *pending_;
    pending_.reset();
    // When there is no pending text, because the cell was left unchanged, nothing is saved; a
    // missing callback counts as accepted.
    if (!save_ || save_(typed.row, typed.column, typed.text))
        return;
    // refused: the cell is edited again with what was typed, nothing lost
    refused_ = true;
    const QModelIndex cell = model_.index(typed.row, typed.column);
    setCurrentIndex(cell);
    edit(cell);
    // edit() opens a new editor filled from the model's current text, so the typed text is put
    // back into the visible line edit afterwards.
    for (QLineEdit* box : viewport()->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
        if (box->isVisible())
            box->setText(typed.text);
}

void DBGrid::keyPressEvent(QKeyEvent* event)
{
    if (model_.editable()) { // Enter belongs to the window (its default button), also while editing
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->ignore();
            return;
        }
        QTableView::keyPressEvent(event);
        return;
    }
    // In a read-only grid, Enter on a valid row emits only rowActivated, never rowDoubleClicked.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        emit rowActivated();
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace tabel::ui
