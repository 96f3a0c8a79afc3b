#include "ResultGrid.h"

#include "settings/NullDisplay.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>

#include <QHeaderView>
#include <QPalette>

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
    if (static_cast<std::size_t>(row - 1) >= recordset_->recordCount())
        return {};
    const auto value = recordset_->cell(recordRow(row), col - 1);
    return value ? QString::fromUtf8(value->data(), static_cast<qsizetype>(value->size()))
                 : QString();
}

void ResultGridModel::setTextMatrix(int row, int col, const QString &text) {
    if (row < 0 || col < 0 || row >= rows_ || col >= cols_)
        return;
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
    sortColumn_ = -1;
    sortDirection_ = SortDirection::None;
    cells_.clear();
    rows_ = cols_ = 1;
    endResetModel();
}

void ResultGridModel::loadRecordset(std::shared_ptr<const bm::db::Recordset> recordset) {
    beginResetModel();
    cells_.clear();
    order_.clear();
    sortColumn_ = -1;
    sortDirection_ = SortDirection::None;
    recordset_ = std::move(recordset);
    cols_ = recordset_->fieldCount() + 1;
    rows_ = static_cast<int>(std::min<std::size_t>(recordset_->recordCount(), INT_MAX - 1)) + 1;
    endResetModel();
}

void ResultGridModel::showFetchedRows() {
    if (!recordset_)
        return;
    const int rows =
        static_cast<int>(std::min<std::size_t>(recordset_->recordCount(), INT_MAX - 1)) + 1;
    if (rows <= rows_)
        return;
    beginInsertRows({}, rows_ - 1, rows - 2);
    // A sorted grid takes the new rows after the sorted ones, as they came.
    if (!order_.empty())
        for (int row = rows_; row < rows; ++row)
            order_.push_back(static_cast<std::uint32_t>(row - 1));
    rows_ = rows;
    endInsertRows();
}

void ResultGridModel::sortBy(int col, SortDirection direction) {
    if (!recordset_ || col < 1 || col >= cols_)
        return;
    emit layoutAboutToBeChanged();
    if (direction == SortDirection::None)
        order_.clear();
    else
        order_ = sortedRows(*recordset_, static_cast<std::size_t>(rows_ - 1), col - 1, direction);
    sortColumn_ = direction == SortDirection::None ? -1 : col;
    sortDirection_ = direction;
    emit layoutChanged();
}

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
        return isNull(row, col) ? QStringLiteral("null") : TextMatrix(row, col);
    case Qt::ForegroundRole:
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
    return QString::number(section + 1);
}

ResultGrid::ResultGrid(QWidget *parent) : QTableView(parent), model_(new ResultGridModel(this)) {
    setModel(model_);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setMinimumSectionSize(0);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &ResultGrid::headingClicked);
    // A new result starts unsorted: no arrow.
    connect(model_, &QAbstractItemModel::modelReset, this,
            [this] { horizontalHeader()->setSortIndicatorShown(false); });
}

void ResultGrid::setColWidth(int col, int pixels) {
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

void ResultGrid::headingClicked(int col) {
    if (!model_->recordset() || col < 1)
        return;
    SortDirection next = SortDirection::Ascending;
    if (model_->sortColumn() == col)
        next = model_->sortDirection() == SortDirection::Ascending ? SortDirection::Descending
                                                                   : SortDirection::None;
    model_->sortBy(col, next);
    horizontalHeader()->setSortIndicatorShown(next != SortDirection::None);
    if (next != SortDirection::None)
        horizontalHeader()->setSortIndicator(
            col, next == SortDirection::Ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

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
