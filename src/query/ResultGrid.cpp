/*
 * Serves a recordset to a QTableView without copying it. The model maps grid rows 1.. through a
 * sort order and a filter list onto recordset rows, with row 0 giving field names and column 0 row
 * numbers. Texts written through setTextMatrix override any cell. Qt's row indexes sit one below
 * grid rows because the header row is not a data row. The view adds copying as tab-separated text
 * or INSERT statements, heading-click sorting with an arrow kept in step with the model, and a
 * pop-up menu whose filter and export actions only emit signals for the owner to handle.
 */
#include "ResultGrid.h"
#include "ResultExport.h"
#include "sql/SqlTokenizer.h"

#include "settings/NullDisplay.h"

#include "common/Prompt.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

#include <QHeaderView>
#include <QPalette>

// At least the header row is kept; rowCount reports rows_ - 1, so a one-row grid shows no data
// rows.
void ResultGridModel::setRows(int rows) {
    beginResetModel();
    rows_ = std::max(rows, 1);
    endResetModel();
}

void ResultGridModel::setCols(int cols) {
    beginResetModel();
    cols_ = std::max(cols, 1);
    endResetModel();
}

// Lookups go in order: a text set by setTextMatrix wins, then field names on row 0 (col - 1 since
// column 0 holds numbers), then the row number, then the recordset cell through recordRow so sort
// and filter apply. E.g. with order_ {2,0,1} and no filter, TextMatrix(1,3) reads record 2, field
// 2.
QString ResultGridModel::TextMatrix(int row, int col) const {
    if (row < 0 || col < 0 || row >= rows_ || col >= cols_)
        return {};
    if (const auto it = cells_.constFind(key(row, col)); it != cells_.constEnd())
        return *it;
    if (!recordset_)
        return {};
    if (row == 0)
        return col == 0 ? QString() : QString::fromStdString(recordset_->fieldName(col - 1));
    if (col == 0)
        return QString::number(row);
    // Grid rows beyond the fetched records, such as ones added by setRows, read empty instead of
    // indexing past the recordset.
    if (static_cast<std::size_t>(row - 1) >= recordset_->recordCount())
        return {};
    const auto value = recordset_->cell(recordRow(row), col - 1);
    // A NULL reads as an empty string here; data() tells it apart through isNull.
    return value ? QString::fromUtf8(value->data(), static_cast<qsizetype>(value->size()))
                 : QString();
}

void ResultGridModel::setTextMatrix(int row, int col, const QString &text) {
    if (row < 0 || col < 0 || row >= rows_ || col >= cols_)
        return;
    // The key packs row into the high 32 bits and column into the low. Row 0 has no Qt data row,
    // so it signals a header change, while grid row r is Qt row r - 1.
    cells_.insert(key(row, col), text);
    if (row == 0)
        emit headerDataChanged(Qt::Horizontal, col, col);
    else
        emit dataChanged(index(row - 1, col), index(row - 1, col));
}

void ResultGridModel::resetToOneCell() {
    beginResetModel();
    recordset_.reset();
    order_.clear();
    shown_.clear();
    fetched_ = 0;
    sortColumn_ = -1;
    sortDirection_ = SortDirection::None;
    cells_.clear();
    rows_ = cols_ = 1;
    endResetModel();
}

// Every load drops cell overrides, the sort order and the old filter list, but keeps filter_ and
// filterColumn_.
void ResultGridModel::loadRecordset(std::shared_ptr<const bm::db::Recordset> recordset) {
    beginResetModel();
    cells_.clear();
    order_.clear();
    shown_.clear();
    sortColumn_ = -1;
    sortDirection_ = SortDirection::None;
    recordset_ = std::move(recordset);
    cols_ = recordset_->fieldCount() + 1;
    // Capped below INT_MAX so fetched_ + 1 still fits the int row count.
    fetched_ = std::min<std::size_t>(recordset_->recordCount(), INT_MAX - 1);
    // A filter being typed applies to the new result as well.
    if (filtering())
        refilter();
    rows_ = static_cast<int>(filtering() ? shown_.size() : fetched_) + 1;
    endResetModel();
}

// With a column (1..) only that field is tested, and a NULL or a column past cols_ never matches.
// With 0 every field is tried and NULLs are skipped. Matching is a case-insensitive substring test
// on the UTF-8 text.
bool ResultGridModel::matches(std::size_t record) const {
    const auto contains = [this](std::string_view text) {
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
            .contains(filter_, Qt::CaseInsensitive);
    };
    if (filterColumn_ >= 1)
        return filterColumn_ < cols_ && recordset_->cell(record, filterColumn_ - 1) &&
               contains(*recordset_->cell(record, filterColumn_ - 1));
    for (int field = 0; field + 1 < cols_; ++field) {
        const auto cell = recordset_->cell(record, field);
        if (cell && contains(*cell))
            return true;
    }
    return false;
}

// Walks the fetched records in display order (order_ when sorted), so shown_ keeps the sort; it
// must be rerun whenever order_ changes.
void ResultGridModel::refilter() {
    shown_.clear();
    for (std::size_t i = 0; i < fetched_; ++i) {
        const std::uint32_t record = order_.empty() ? static_cast<std::uint32_t>(i) : order_[i];
        if (matches(record))
            shown_.push_back(record);
    }
}

void ResultGridModel::setFilter(const QString &text, int col) {
    beginResetModel();
    filter_ = text;
    filterColumn_ = col;
    shown_.clear();
    if (recordset_ && filtering())
        refilter();
    // Without a recordset the grid falls back to just the header row, dropping any rows set by
    // setRows.
    rows_ = static_cast<int>(recordset_ ? (filtering() ? shown_.size() : fetched_) : 0) + 1;
    if (!recordset_)
        rows_ = std::max(rows_, 1);
    endResetModel();
}

// Appends rows the recordset gained since the last call with an insert rather than a reset, so
// selection and scroll position survive. E.g. fetched_ 100, recordCount 150, no filter: rows
// becomes 151 and Qt rows 100..149 are inserted.
void ResultGridModel::showFetchedRows() {
    if (!recordset_)
        return;
    const std::size_t fetched = std::min<std::size_t>(recordset_->recordCount(), INT_MAX - 1);
    if (fetched <= fetched_)
        return;
    // A sorted grid takes the new rows after the sorted ones, as they came; a filtered one
    // only those that pass.
    std::vector<std::uint32_t> passing;
    // order_ only grows while sorted; unsorted it stays empty and recordRow uses the record index
    // directly.
    for (std::size_t record = fetched_; record < fetched; ++record) {
        if (!order_.empty())
            order_.push_back(static_cast<std::uint32_t>(record));
        if (filtering() && matches(record))
            passing.push_back(static_cast<std::uint32_t>(record));
    }
    fetched_ = fetched;
    const int rows = static_cast<int>(filtering() ? shown_.size() + passing.size() : fetched) + 1;
    // With a filter and no new passing rows nothing is signalled, yet fetched_ has already
    // advanced so these records are not tested again.
    if (rows <= rows_)
        return;
    beginInsertRows({}, rows_ - 1, rows - 2);
    // shown_ grows only between begin and end, so the view first sees the rows once the insertion
    // is announced.
    shown_.insert(shown_.end(), passing.begin(), passing.end());
    rows_ = rows;
    endInsertRows();
}

// Only the fetched_ records are sorted. layoutChanged rather than a reset keeps the view's
// selection and scroll. The filter list is rebuilt so filtered rows follow the new order.
void ResultGridModel::sortBy(int col, SortDirection direction) {
    if (!recordset_ || col < 1 || col >= cols_)
        return;
    emit layoutAboutToBeChanged();
    if (direction == SortDirection::None)
        order_.clear();
    else
        order_ = sortedRows(*recordset_, fetched_, col - 1, direction);
    if (filtering())
        refilter(); // the same rows, in the new order
    sortColumn_ = direction == SortDirection::None ? -1 : col;
    sortDirection_ = direction;
    emit layoutChanged();
}

// Overrides, the header row, the row-number column and rows past the records are never NULL; only
// a recordset cell with no value is.
bool ResultGridModel::isNull(int row, int col) const {
    if (!recordset_ || row < 1 || col < 1 || row >= rows_ || col >= cols_ ||
        cells_.contains(key(row, col)) ||
        static_cast<std::size_t>(row - 1) >= recordset_->recordCount())
        return false;
    return !recordset_->cell(recordRow(row), col - 1).has_value();
}

QString ResultGridModel::nullText() {
    return nullDisplayText();
}

// The header competes first, then the recordset's own longest cell for the column (cell->first is
// its record). Override texts in the column are considered last, matched by the key's low 32 bits.
QString ResultGridModel::longestText(int col) const {
    QString longest;
    auto consider = [&](const QString &text) {
        if (text.size() > longest.size())
            longest = text;
    };
    if (recordset_ && col >= 1 && col < cols_) {
        consider(TextMatrix(0, col));
        if (const auto cell = recordset_->longestCell(col - 1)) {
            // A header at least as long came first and wins. The cell is read from the
            // recordset, which may hold rows the grid does not show yet.
            if (static_cast<qsizetype>(cell->second) > longest.size()) {
                const auto value = recordset_->cell(cell->first, col - 1);
                longest =
                    value ? QString::fromUtf8(value->data(), qsizetype(value->size())) : QString();
            }
        }
    } else if (recordset_ && col == 0) {
        // Row numbers only grow, so the last, rows_ - 1, is the widest.
        consider(QString::number(rows_ - 1));
    } else {
        for (int row = 0; row < rows_; ++row)
            consider(TextMatrix(row, col));
    }
    for (auto it = cells_.constBegin(); it != cells_.constEnd(); ++it)
        if (int(it.key() & 0xffffffffu) == col)
            consider(it.value());
    return longest;
}

int ResultGridModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : rows_ - 1;
}

int ResultGridModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : cols_;
}

// Qt row 0 is grid row 1, the first record.
QVariant ResultGridModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid())
        return {};
    const int row = index.row() + 1;
    const int col = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // NULL shows as itself, never as an empty text would.
        return isNull(row, col) ? nullText() : TextMatrix(row, col);
    case Qt::ToolTipRole:
        return TextMatrix(row, col);
    case Qt::AccessibleTextRole:
        // Accessibility gets the word null instead of the configurable display text.
        return isNull(row, col) ? QStringLiteral("null") : TextMatrix(row, col);
    case Qt::ForegroundRole:
        // NULLs take the palette's placeholder colour so they stand apart from a real "(null)"
        // text.
        if (isNull(row, col))
            return QPalette().brush(QPalette::PlaceholderText);
        return {};
    default:
        return {};
    }
}

QVariant ResultGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return TextMatrix(0, section);
    // Vertical headings count from 1, matching grid rows.
    return QString::number(section + 1);
}

ResultGrid::ResultGrid(QWidget *parent)
    : QTableView(parent), model_(new ResultGridModel(this)), menu_(new QMenu(this)) {
    setModel(model_);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows keep one fixed height from the font plus 4 pixels, so no row is measured.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setMinimumSectionSize(0);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight); // a value wider than its column ends in "…"
    // Heading clicks drive headingClicked's three-step sort cycle.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &ResultGrid::headingClicked);
    menu_->setObjectName("mnuGrid");
    const auto item = [this](const char *name, const QString &text, const QKeySequence &keys,
                             auto slot) {
        QAction *action = menu_->addAction(text, this, slot);
        action->setObjectName(name);
        action->setShortcut(keys); // shown in the menu; the grid's keys do the work
        action->setShortcutContext(Qt::WidgetShortcut);
        return action;
    };
    item("mnuGridCopy", "&Copy", QKeySequence::Copy, [this] { copySelection(); });
    item("mnuGridCopyHeadings", "Copy with &Headings", QKeySequence("Ctrl+Shift+C"),
         [this] { copySelectionWithHeadings(); });
    item("mnuGridCopyInserts", "Copy as &INSERT Statements...", {}, [this] { copyAsInserts(); });
    menu_->addSeparator();
    item("mnuGridSelectAll", "Select &All", QKeySequence::SelectAll, [this] { selectAll(); });
    menu_->addSeparator();
    // Menu sorting uses the current cell's column and skips the heading cycle; sortBy ignores
    // column 0.
    const auto sortCurrent = [this](SortDirection direction) {
        if (currentIndex().isValid())
            sortBy(currentIndex().column(), direction);
    };
    item("mnuGridSortAscending", "Sort &Ascending", {},
         [sortCurrent] { sortCurrent(SortDirection::Ascending); });
    item("mnuGridSortDescending", "Sort &Descending", {},
         [sortCurrent] { sortCurrent(SortDirection::Descending); });
    item("mnuGridFilter", "&Filter Rows...", QKeySequence("Ctrl+Shift+L"),
         [this] { emit filterRequested(); });
    item("mnuGridExport", "&Export Results...", {}, [this] { emit exportRequested(); });
    // The arrow follows the model: none for a new result, kept while a filter changes.
    connect(model_, &QAbstractItemModel::modelReset, this, &ResultGrid::showSortArrow);
}

void ResultGrid::setColWidth(int col, int pixels) {
    // Zero or less hides the column rather than sizing it to zero, and ColWidth reports 0 for
    // hidden columns, so the two round-trip.
    setColumnHidden(col, pixels <= 0);
    if (pixels > 0)
        setColumnWidth(col, pixels);
}

int ResultGrid::ColWidth(int col) const {
    return isColumnHidden(col) ? 0 : columnWidth(col);
}

void ResultGrid::selectEveryCell() {
    selectAll();
}

QString ResultGrid::selectionAsText() const {
    return selectionAsText(false);
}

// Copies the bounding rectangle of the selection; unselected cells inside it become empty fields
// so columns stay aligned. E.g. selecting Qt cells (0,1) and (2,3) gives three lines of three
// fields with only two filled.
QString ResultGrid::selectionAsText(bool withHeadings) const {
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return {};
    int top = selected.first().row(), bottom = top;
    int left = selected.first().column(), right = left;
    for (const QModelIndex &index : selected) {
        top = std::min(top, index.row());
        bottom = std::max(bottom, index.row());
        left = std::min(left, index.column());
        right = std::max(right, index.column());
    }
    // A field holding a tab, line break or quote is wrapped in quotes with inner quotes doubled,
    // e.g. a"b becomes "a""b".
    const auto cell = [](QString text) {
        if (!text.contains('\t') && !text.contains('\n') && !text.contains('\r') &&
            !text.contains('"'))
            return text;
        return '"' + text.replace('"', "\"\"") + '"';
    };
    QString out;
    if (withHeadings) {
        QStringList headings;
        for (int col = left; col <= right; ++col)
            if (!isColumnHidden(col))
                headings << cell(model_->TextMatrix(0, col));
        out += headings.join('\t') + '\n';
    }
    for (int row = top; row <= bottom; ++row) {
        QStringList cells;
        for (int col = left; col <= right; ++col) {
            if (isColumnHidden(col))
                continue;
            const QModelIndex index = model()->index(row, col);
            // The cell's own text: a NULL copies as nothing, as spreadsheets expect.
            cells << (selectionModel()->isSelected(index) ? cell(model_->TextMatrix(row + 1, col))
                                                          : QString());
        }
        out += cells.join('\t') + '\n';
    }
    return out;
}

void ResultGrid::copySelection() const {
    QGuiApplication::clipboard()->setText(selectionAsText());
}

void ResultGrid::copySelectionWithHeadings() const {
    QGuiApplication::clipboard()->setText(selectionAsText(true));
}

// A new column starts ascending. On the sorted column, ascending goes to descending and descending
// goes back to unsorted.
void ResultGrid::headingClicked(int col) {
    if (!model_->recordset() || col < 1)
        return;
    SortDirection next = SortDirection::Ascending;
    if (model_->sortColumn() == col)
        next = model_->sortDirection() == SortDirection::Ascending ? SortDirection::Descending
                                                                   : SortDirection::None;
    sortBy(col, next);
}

// The arrow is refreshed here because sorting emits layout changes, not a reset, which the
// modelReset connection would not catch.
void ResultGrid::sortBy(int col, SortDirection direction) {
    if (!model_->recordset() || col < 1)
        return;
    model_->sortBy(col, direction);
    showSortArrow();
}

void ResultGrid::showSortArrow() {
    const SortDirection direction = model_->sortDirection();
    horizontalHeader()->setSortIndicatorShown(direction != SortDirection::None);
    if (direction != SortDirection::None)
        horizontalHeader()->setSortIndicator(
            model_->sortColumn(),
            direction == SortDirection::Ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// Distinct Qt rows of any selected cell, ascending, so INSERTs follow display order.
QList<int> ResultGrid::selectedRows() const {
    QList<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedIndexes())
        if (!rows.contains(index.row()))
            rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Each touched row contributes every non-hidden data column, not just the selected cells. Headings
// and the table name pass through sqlName. Values are read back from the grid, so overrides count,
// and are typed by the recordset's field; NULL goes as nullopt.
QString ResultGrid::selectionAsInserts(const QString &table) const {
    const bm::db::Recordset *records = model_->recordset();
    if (!records)
        return {};
    const auto name = [](const QString &text) {
        return QString::fromStdString(bm::sql::sqlName(text.toStdString()));
    };
    QStringList columns;
    QList<int> shown;
    for (int col = 1; col < model_->Cols(); ++col) {
        if (isColumnHidden(col))
            continue;
        shown << col;
        columns << name(model_->TextMatrix(0, col));
    }
    QString out;
    for (const int row : selectedRows()) {
        QStringList values;
        for (const int col : shown) {
            // The byte array must outlive the string_view handed to insertValue, hence the named
            // local.
            const QByteArray text = model_->TextMatrix(row + 1, col).toUtf8();
            values << QString::fromStdString(insertValue(
                model_->isNull(row + 1, col) ? std::nullopt
                                             : std::optional<std::string_view>(std::string_view(
                                                   text.constData(), std::size_t(text.size()))),
                records->fieldType(col - 1)));
        }
        out += "INSERT INTO " + name(table) + " (" + columns.join(", ") + ") VALUES (" +
               values.join(", ") + ");\n";
    }
    return out;
}

void ResultGrid::copyAsInserts() {
    // No prompt when there is no result or nothing selected.
    if (!model_->recordset() || selectedRows().isEmpty())
        return;
    const QString table = askInsertTable(this, "Copy as INSERT Statements");
    // Cancel, or a name of only spaces (askInsertTable trims), leaves the clipboard unchanged.
    if (!table.isEmpty())
        QGuiApplication::clipboard()->setText(selectionAsInserts(table));
}

void ResultGrid::contextMenuEvent(QContextMenuEvent *event) {
    const QModelIndex at = indexAt(event->pos());
    // A right-click outside the selection moves the current cell to the clicked one, so menu sorts
    // act on that column; inside it the selection is kept.
    if (at.isValid() && !selectionModel()->isSelected(at))
        setCurrentIndex(at);
    menu_->popup(event->globalPos());
}

// Ctrl+Shift+C is matched by exact modifiers and tried before the platform's Copy sequence; any
// other key keeps the table view's handling.
void ResultGrid::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_C &&
        event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier)) {
        copySelectionWithHeadings();
        event->accept();
        return;
    }
    if (event == QKeySequence::Copy) {
        copySelection();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}
