#pragma once
// A dataset the program fills itself: rows worked out in code (a history told in words) that a
// grid shows as it shows a query. Browsing, sort and filter work as on any dataset.
#include "db/dataset.h"

#include <QVariant>
#include <vector>

namespace tabel::db {

class RowSet : public DataSet {
    Q_OBJECT
public:
    explicit RowSet(QStringList names, QObject* parent = nullptr);

    // Replaces the rows, each a value per name, and opens the set on its first row.
    void setRows(const std::vector<std::vector<QVariant>>& rows);

private:
    QStringList names_;
};

} // namespace tabel::db
