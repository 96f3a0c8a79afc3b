/*
 * Shows plan-table rows as an expanded QTreeWidget. The columns come from kColumns, and each one's
 * field is looked up by name in the recordset. Rows are nested by matching PARENT_ID to earlier
 * IDs. Columns that stay empty in every row are hidden.
 */
#include "PlanTree.h"

#include <QHash>
#include <QHeaderView>

namespace {

// The columns, and the plan table's field each shows.
struct PlanColumn {
    const char *caption;
    const char *field;
};
// The entry order is the column order. kFirstNumber and kLastNumber must keep pointing at Cost
// through Bytes if entries move.
constexpr PlanColumn kColumns[] = {
    {"Operation", "OPERATION"},
    {"Options", "OPTIONS"},
    {"Object", "OBJECT_NAME"},
    {"Cost", "COST"},
    {"Cardinality", "CARDINALITY"},
    {"Bytes", "BYTES"},
    {"Access Predicates", "ACCESS_PREDICATES"},
    {"Filter Predicates", "FILTER_PREDICATES"},
};
constexpr int kFirstNumber = 3, kLastNumber = 5;

// A negative field index, meaning the recordset lacks that column, gives an empty cell. A null
// cell gives a null QString, which also counts as empty.
QString text(const bm::db::Recordset &rows, std::size_t row, int field) {
    if (field < 0)
        return {};
    const auto value = rows.cell(row, field);
    return value ? QString::fromUtf8(value->data(), qsizetype(value->size())) : QString();
}

} // namespace

PlanTree::PlanTree(QWidget *parent) : QTreeWidget(parent) {
    setObjectName("tvwPlan");
    setAccessibleName("Execution plan tree");
    QStringList captions;
    for (const PlanColumn &column : kColumns)
        captions << column.caption;
    setHeaderLabels(captions);
    setUniformRowHeights(true);
    setAlternatingRowColors(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    header()->setStretchLastSection(false);
}

void PlanTree::showNotAvailable() {
    clear();
    // One spanning item with every other column hidden. showPlan unhides columns again according
    // to the data.
    auto *item = new QTreeWidgetItem(this, {"Not available."});
    item->setFirstColumnSpanned(true);
    for (int column = 1; column < columnCount(); ++column)
        setColumnHidden(column, true);
    resizeColumnToContents(0);
}

void PlanTree::showPlan(const bm::db::Recordset &steps) {
    // Repainting is suspended for the whole rebuild and turned back on at the end.
    setUpdatesEnabled(false);
    clear();
    int fields[std::size(kColumns)];
    for (std::size_t column = 0; column < std::size(kColumns); ++column)
        fields[column] = steps.fieldIndex(kColumns[column].field);
    const int id = steps.fieldIndex("ID"), parentId = steps.fieldIndex("PARENT_ID");
    // Only the first element is true; the rest are zero-initialised to false.
    bool used[std::size(kColumns)] = {true}; // the operation always shows
    QHash<QString, QTreeWidgetItem *> byId;
    for (std::size_t row = 0; row < steps.recordCount(); ++row) {
        QStringList cells;
        for (std::size_t column = 0; column < std::size(kColumns); ++column) {
            cells << text(steps, row, fields[column]);
            used[column] = used[column] || !cells.back().isEmpty();
        }
        // A step goes under its parent, which the plan lists before it; one whose parent is
        // missing stands at the top rather than being lost.
        QTreeWidgetItem *parent = byId.value(text(steps, row, parentId));
        auto *item = parent ? new QTreeWidgetItem(parent, cells) : new QTreeWidgetItem(this, cells);
        for (int column = kFirstNumber; column <= kLastNumber; ++column)
            item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        const QString key = text(steps, row, id);
        if (!key.isEmpty())
            byId.insert(key, item);
    }
    for (std::size_t column = 0; column < std::size(kColumns); ++column)
        setColumnHidden(static_cast<int>(column), !used[column]);
    expandAll();
    // Sized after expandAll, so the indented child rows count toward each width.
    for (int column = 0; column < columnCount(); ++column)
        if (!isColumnHidden(column))
            resizeColumnToContents(column);
    setUpdatesEnabled(true);
}
