/*
 * Fills a RowSet from rows built in code. The values are copied row by row into a VariantStore and
 * handed to the DataSet as a fetched result, under the column names given at construction.
 */
#include "db/row_set.h"

#include "db/cell_store.h"
#include "db/db_error.h"

using namespace Qt::StringLiterals;

namespace tabel::db {

RowSet::RowSet(QStringList names, QObject* parent)
    : DataSet(parent)
    , names_(std::move(names))
{
}

// Each row must hold exactly one value per name; otherwise DbError is thrown before the result is
// replaced. A column takes the type of its first non-null value. A column that is null throughout
// stays QString. For example, the values null, 5 and "x" give int.
void RowSet::setRows(const std::vector<std::vector<QVariant>>& rows)
{
    const auto columns = static_cast<size_t>(names_.size());
    Fetched fetched;
    fetched.names = names_;
    fetched.types.assign(columns, QMetaType(QMetaType::QString));
    std::vector<bool> typed(columns, false);
    std::vector<QVariant> cells;
    cells.reserve(rows.size() * columns);
    for (const std::vector<QVariant>& row : rows) {
        if (row.size() != columns)
            throw DbError(u"Строка набора данных: "_s + QString::number(row.size()) + u" значений вместо "_s
                + QString::number(columns));
        for (size_t c = 0; c < columns; ++c) {
            if (!typed[c] && !row[c].isNull()) { // the first value of a column gives its type
                fetched.types[c] = row[c].metaType();
                typed[c] = true;
            }
            cells.push_back(row[c]);
        }
    }
    fetched.store = std::make_unique<VariantStore>(static_cast<int>(columns), std::move(cells));
    setResult(std::move(fetched));
}

} // namespace tabel::db
