/*
 * Displays the query history as a four-column read-only table with a filter box above it. refresh
 * asks the history for its recent entries matching the filter text and hands them to HistoryModel,
 * which resets wholesale. The model is rebuilt on each edit of the filter and after Clear History.
 * The panel watches two objects: viewport resizes refit the columns, and Enter on the view opens
 * the current statement. Enter, a double-click and the menu's first item all emit openStatement,
 * with only the menu asking for a new window; the receiver decides where the statement goes.
 */
#include "HistoryPanel.h"

#include "common/Prompt.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

void HistoryModel::setEntries(QList<HistoryEntry> entries) {
    // The reset brackets the swap so attached views drop their old rows and indexes rather than
    // reading past the new list's end.
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

int HistoryModel::rowCount(const QModelIndex &parent) const {
    // The model is flat: no valid index has children.
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int HistoryModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : 4;
}

QVariant HistoryModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid())
        return {};
    const HistoryEntry &e = entries_[index.row()];
    if (role == Qt::ToolTipRole)
        return e.ok ? e.statement : e.statement + "\n\n" + e.error;
    if (role == Qt::AccessibleTextRole || role == Qt::DisplayRole) {
        switch (index.column()) {
        case 0:
            // simplified folds newlines and runs of spaces, so a multi-line statement fits on one
            // row.
            return e.statement.simplified();
        case 1:
            return e.when.toString("yyyy-MM-dd HH:mm:ss");
        case 2:
            // A negative row count means none was recorded, shown as "OK"; rows 5 shows "5 rows",
            // and a failed run shows its error instead.
            return e.ok ? (e.rows >= 0 ? QString("%1 rows").arg(e.rows) : QString("OK")) : e.error;
        case 3:
            return e.user + "@" + e.dataSource;
        default:
            return {};
        }
    }
    return {};
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char *const titles[] = {"Statement", "Run", "Result", "Log-on"};
    // Sections outside 0 to 3 give an empty header.
    return section >= 0 && section < 4 ? QString(titles[section]) : QVariant();
}

HistoryPanel::HistoryPanel(QueryHistory &history, QWidget *parent)
    : QWidget(parent), history_(history) {
    setObjectName("HistoryPanel");
    filter_ = new QLineEdit(this);
    filter_->setObjectName("txtHistoryFilter");
    filter_->setAccessibleName("Filter the history");
    filter_->setPlaceholderText("Filter");
    filter_->setClearButtonEnabled(true);
    model_ = new HistoryModel(this);
    view_ = new QTableView(this);
    view_->setObjectName("lvwHistory");
    view_->setAccessibleName("Query history");
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setWordWrap(false);
    view_->verticalHeader()->hide();
    view_->horizontalHeader()->setStretchLastSection(false);
    // Its resize events reach eventFilter; the view itself is watched separately below for key
    // presses.
    view_->viewport()->installEventFilter(this); // its width sizes the columns
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    view_->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A history file that had to be set aside is said here, where the history is looked for.
    if (const QString notice = history_.takeNotice(); !notice.isEmpty()) {
        auto *label = new QLabel(notice, this);
        label->setObjectName("lblHistoryNotice");
        label->setWordWrap(true);
        label->setMargin(4); // off the panel's edge, as the trees' text is
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setAccessibleName("History notice");
        label->setAccessibleDescription(notice);
        layout->addWidget(label);
    }
    layout->addWidget(filter_);
    layout->addWidget(view_);

    menu_ = new QMenu(this);
    menu_->setObjectName("mnuHistory");
    QAction *open = menu_->addAction("Open in New Window");
    open->setObjectName("mnuHistoryOpenNew");
    QAction *copy = menu_->addAction("Copy");
    copy->setObjectName("mnuHistoryCopy");
    menu_->addSeparator();
    QAction *clear = menu_->addAction("Clear History");
    clear->setObjectName("mnuHistoryClear");
    connect(open, &QAction::triggered, this, [this] {
        // An empty statement means no current row, so the action does nothing.
        if (const QString text = currentStatement(); !text.isEmpty())
            emit openStatement(text, true);
    });
    connect(copy, &QAction::triggered, this, [this] {
        if (const QString text = currentStatement(); !text.isEmpty())
            QApplication::clipboard()->setText(text);
    });
    connect(clear, &QAction::triggered, this, [this] {
        // Anything but Yes, including closing the box, keeps the history.
        if (bm::Prompt::current().message(QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                                          QApplication::applicationName(),
                                          "Remove every statement from the history?") !=
            QMessageBox::Yes)
            return;
        history_.clear();
        // The refresh empties the list on screen to match the cleared history.
        refresh();
    });
    connect(view_, &QTableView::customContextMenuRequested, this,
            [this](const QPoint &at) { menu_->popup(view_->viewport()->mapToGlobal(at)); });
    connect(view_, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        // A double-click on any cell of a row opens that row's statement in the active window.
        emit openStatement(model_->entry(index.row()).statement, false);
    });
    // Each keystroke reads the history again with the new filter.
    connect(filter_, &QLineEdit::textChanged, this, [this] { refresh(); });
}

void HistoryPanel::refresh() {
    model_->setEntries(history_.recent(filter_->text()));
    // When the view has no current row, the first one becomes current, so Enter and the menu have
    // a statement to act on.
    if (model_->rowCount() > 0 && !view_->currentIndex().isValid())
        view_->setCurrentIndex(model_->index(0, 0));
    fitColumns();
}

void HistoryPanel::fitColumns() {
    // The other columns fit their text; the statement takes the room they leave, and never
    // less than half the list (the list then scrolls sideways).
    int others = 0;
    for (int column = 1; column < model_->columnCount(); ++column) {
        view_->resizeColumnToContents(column);
        others += view_->columnWidth(column);
    }
    const int room = view_->viewport()->width();
    // With a 600-pixel viewport and 250 pixels of other columns, the statement column gets 350;
    // with 400 and 300 it gets max(100, 200) = 200, and the list scrolls sideways.
    view_->setColumnWidth(0, std::max(room - others, room / 2));
}

QString HistoryPanel::currentStatement() const {
    const QModelIndex index = view_->currentIndex();
    return index.isValid() ? model_->entry(index.row()).statement : QString();
}

bool HistoryPanel::eventFilter(QObject *watched, QEvent *event) {
    // The resize still passes on to the base class below; it is not consumed.
    if (watched == view_->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter is taken only when a row is current, and true stops the view from also handling
        // it; every other key passes through.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && view_->currentIndex().isValid()) {
            emit openStatement(currentStatement(), false);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
