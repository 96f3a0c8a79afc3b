#pragma once

// The query window's grids (results and plan): a table view over the project's own model of a
// fetched result. The model is addressed as the program's grids are: row 0 is the header row,
// column 0 the hidden row-number column, and rows 1.. hold the records, read in place from the
// recordset rather than copied into cells.

#include "ResultSort.h"
#include "db/core/Recordset.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QTableView>

class QMenu;
#include <memory>

class ResultGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The grid's size, counting the header row and the row-number column.
    int Rows() const { return rows_; }
    int Cols() const { return cols_; }
    void setRows(int rows);
    void setCols(int cols);
    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString &text);
    // Empties every cell and sets the size to one row and one column.
    void resetToOneCell();
    // Shows a recordset: a header row of field names, row numbers in column 0. The recordset
    // may still be growing: showFetchedRows() shows the rows fetched since.
    void loadRecordset(std::shared_ptr<const bm::db::Recordset> recordset);
    void showFetchedRows();
    const bm::db::Recordset *recordset() const { return recordset_.get(); }
    // The first of the longest texts of a column, over all rows.
    QString longestText(int col) const;

    // Sorts the rows shown by a column (1..), or puts them back in the order the database
    // returned (None). Rows fetched later come after them, in their own order.
    void sortBy(int col, SortDirection direction);
    int sortColumn() const { return sortColumn_; }
    SortDirection sortDirection() const { return sortDirection_; }
    // Keeps only the rows holding the text (any letter case) in the column (1..), or in any
    // column (0); an empty text shows every row. It stays for the next result.
    void setFilter(const QString &text, int col = 0);
    bool filtering() const { return !filter_.isEmpty(); }
    // The rows fetched, whatever the filter shows.
    int fetchedRows() const { return static_cast<int>(fetched_); }
    // The cell holds NULL (not an empty text).
    bool isNull(int row, int col) const;
    // How a NULL cell shows: "(null)" unless the user chose otherwise; empty shows nothing.
    static QString nullText();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    static quint64 key(int row, int col) { return (quint64(quint32(row)) << 32) | quint32(col); }

    std::shared_ptr<const bm::db::Recordset> recordset_;
    // The recordset's row a grid row (1..) shows.
    std::size_t recordRow(int row) const {
        if (filtering())
            return shown_[row - 1];
        return order_.empty() ? static_cast<std::size_t>(row - 1) : order_[row - 1];
    }
    bool matches(std::size_t record) const;
    void refilter();
    QHash<quint64, QString> cells_;    // texts written cell by cell
    std::vector<std::uint32_t> order_; // the rows' order when sorted; empty: as fetched
    std::vector<std::uint32_t> shown_; // the rows that pass the filter, in order
    std::size_t fetched_ = 0;          // the recordset's rows taken into the grid
    QString filter_;
    int filterColumn_ = 0;
    int sortColumn_ = -1;
    SortDirection sortDirection_ = SortDirection::None;
    int rows_ = 1;
    int cols_ = 1;
};

class ResultGrid : public QTableView {
    Q_OBJECT
public:
    explicit ResultGrid(QWidget *parent = nullptr);

    ResultGridModel *grid() const { return model_; }
    int Rows() const { return model_->Rows(); }
    int Cols() const { return model_->Cols(); }
    QString TextMatrix(int row, int col) const { return model_->TextMatrix(row, col); }
    // Column widths in pixels; 0 hides the column.
    void setColWidth(int col, int pixels);
    int ColWidth(int col) const;
    // Every cell, as Select All selects them.
    void selectEveryCell();
    // The selected block of cells as tab-separated lines, as spreadsheets read them; a cell
    // holding a tab, a line break or a quotation mark is quoted. Hidden columns are left out.
    QString selectionAsText() const;
    // Puts selectionAsText() on the clipboard.
    void copySelection() const;
    // The same with the headings of the selected columns as the first line.
    QString selectionAsText(bool withHeadings) const;
    void copySelectionWithHeadings() const;
    // A click on a column's heading: ascending, then descending, then as fetched.
    void headingClicked(int col);
    // The selected rows (whole rows, every shown column) as INSERT statements into table:
    // numbers as they are, dates through TO_DATE, NULL as NULL, text quoted.
    QString selectionAsInserts(const QString &table) const;
    // The grid's pop-up menu: Copy, Copy with Headings, Copy as INSERT Statements..., Select
    // All, Sort Ascending, Sort Descending.
    QMenu *contextMenu() const { return menu_; }

signals:
    // The user asked for the rows' filter (the pop-up menu's Filter Rows).
    void filterRequested();
    // The pop-up menu's Export Results.
    void exportRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void sortBy(int col, SortDirection direction);
    // The heading's arrow as the model is sorted.
    void showSortArrow();
    // The rows and shown columns the selection touches.
    QList<int> selectedRows() const;
    void copyAsInserts();

    ResultGridModel *model_;
    QMenu *menu_;
};
