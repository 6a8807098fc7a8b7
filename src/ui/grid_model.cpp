/*
 * GridModel maps each column to a dataset field by name through fieldOf_, which is resolved again
 * whenever the columns, the dataset or its rows change. The dataset's rowsAboutToChange and
 * rowsChanged signals bracket a model reset, and a destroyed dataset is detached. When typed_ is
 * set, the model shows one blank row after the records and passes changed text on to typed_
 * without storing it. TitleSort works out the next sort text for a title click.
 */
#include "ui/grid_model.h"

#include <QFont>

namespace tabel::ui {

using namespace Qt::StringLiterals;

QString TitleSort::next(const QString& current) const
{
    // The test is case-sensitive and reads the whole current text. With field "tab" and current
    // "fio ASC", the usual rule gives "tab DESC"; with current "" it gives "tab ASC".
    // Descending-first turns "x DESC" into "tab ASC".
    const bool ascending = descendingFirst ? current.contains(u"DESC"_s) : !current.contains(u"ASC"_s);
    return field + (ascending ? u" ASC"_s : u" DESC"_s) + then;
}

GridModel::GridModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void GridModel::setDataSet(DataSet* dataSet)
{
    beginResetModel();
    // Old links are cut so a previous dataset's signals no longer reset this model.
    for (const auto& l : links_)
        disconnect(l);
    links_.clear();
    dataSet_ = dataSet;
    if (dataSet) {
        // The reset opened here is closed on rowsChanged, where field indexes are resolved again
        // because the fields may have changed.
        links_.push_back(connect(dataSet, &DataSet::rowsAboutToChange, this, [this] { beginResetModel(); }));
        links_.push_back(connect(dataSet, &DataSet::rowsChanged, this, [this] {
            resolveFields();
            endResetModel();
        }));
        // Detaching through setDataSet also resets the model, so views drop the rows at once.
        links_.push_back(connect(dataSet, &QObject::destroyed, this, [this] { setDataSet(nullptr); }));
    }
    resolveFields();
    endResetModel();
}

void GridModel::setColumns(std::vector<GridColumn> columns)
{
    beginResetModel();
    columns_ = std::move(columns);
    resolveFields();
    endResetModel();
}

void GridModel::resolveFields()
{
    // Without a dataset, every column maps to -1; a column whose fieldIndex is negative shows null
    // values.
    fieldOf_.assign(columns_.size(), -1);
    if (!dataSet_)
        return;
    for (size_t i = 0; i < columns_.size(); ++i)
        fieldOf_[i] = dataSet_->fieldIndex(columns_[i].field);
}

Value GridModel::cellValue(int row, int column) const
{
    // The blank row (row == recordCount) falls outside the row bound, so it also yields a null
    // value.
    if (!dataSet_ || column < 0 || column >= static_cast<int>(columns_.size()) || fieldOf_[column] < 0 || row < 0
        || row >= dataSet_->recordCount())
        return {};
    return dataSet_->value(row, fieldOf_[column]);
}

void GridModel::setTitleColor(int column, const QColor& color)
{
    if (column < 0 || column >= columnCount())
        return;
    // Title colours grow on first use; columns never coloured hold invalid colours and keep the
    // theme's.
    if (titleColors_.size() < columns_.size())
        titleColors_.resize(columns_.size());
    titleColors_[column] = color;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !dataSet_)
        return 0;
    // With 10 records an editable model has 11 rows, and row 10 is the blank one.
    return dataSet_->recordCount() + (editable() ? 1 : 0);
}

void GridModel::setTyped(TypedCell typed)
{
    beginResetModel();
    typed_ = std::move(typed);
    endResetModel();
}

int GridModel::blankRow() const
{
    return editable() && dataSet_ ? dataSet_->recordCount() : -1;
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (editable() && index.isValid())
        f |= Qt::ItemIsEditable;
    return f;
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!editable() || role != Qt::EditRole || !index.isValid() || index.row() >= rowCount())
        return false;
    const QString text = value.toString();
    // Text equal to the current edit text is not passed on, so DBGrid's pending_ stays empty. On
    // the blank row any non-empty text counts as a change.
    if (text == data(index, Qt::EditRole).toString())
        return false; // the cell was left unchanged
    // The model's data is left as it was; only the callback is told.
    typed_(index.row(), index.column(), text);
    return true;
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const GridColumn& c = columns_[index.column()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        if (index.row() == blankRow())
            return QString();
        const Value v = cellValue(index.row(), index.column());
        // The column's own format wins over Value::toText.
        return c.format ? c.format(v) : v.toText();
    }
    case Qt::TextAlignmentRole:
        return static_cast<int>(c.alignment);
    case Qt::ToolTipRole:
        // Tooltips repeat the full display text only when setToolTips is on.
        return toolTips_ ? data(index, Qt::DisplayRole) : QVariant();
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections outside the columns fall back to the base class; column titles
    // are bold and centred.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
        return columns_[section].title;
    case Qt::TextAlignmentRole:
        return static_cast<int>(Qt::AlignCenter);
    case Qt::FontRole: {
        QFont f;
        f.setBold(true);
        return f;
    }
    case Qt::ForegroundRole:
        if (section < static_cast<int>(titleColors_.size()) && titleColors_[section].isValid())
            return titleColors_[section];
        return {};
    default:
        return {};
    }
}

} // namespace tabel::ui
