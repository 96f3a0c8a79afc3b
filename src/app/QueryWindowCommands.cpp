// Query windows: creating and numbering them, and the main window's document commands, which
// the document manager carries out.

#include "HistoryPanel.h"
#include "MDIMain.h"
#include "RecentFiles.h"
#include "browser/SchemaNames.h"
#include "common/ErrorReport.h"
#include "common/Icons.h"
#include "editor/SqlEditor.h"
#include "query/frmQuery.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopedValueRollback>
#include <QStyle>
#include <algorithm>

frmQuery *MDIMain::New_Query() {
    frmQuery *query = nullptr;
    runReporting("..MDIMain.New_Query", [&] {
        NoToAll = false; // back to asking whenever a query window is created
        query = new frmQuery;
        connect(query, &frmQuery::outputChoiceShown, this, &MDIMain::setResultTicks);
        ++QueryCount;
        query->setWindowTitle(" Query - Untitled" + QString::number(QueryCount));
        query->setFileName("");
        QMdiSubWindow *sub = mdiArea->addSubWindow(query);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->installEventFilter(this); // the questions before it closes
        connect(query, &frmQuery::fileNameChanged, this, &MDIMain::updateCommandStates);
        // Completion offers the schema's names, and looks again when more have come.
        query->txtSQL->setCompletionNames(schemaNames_->forEditor());
        connect(schemaNames_, &SchemaNames::changed, query->txtSQL, &SqlEditor::refreshCompletion);
        // Every file opened or saved goes to the top of File > Recent Files.
        connect(query, &frmQuery::fileNameChanged, this,
                [this](const QString &name) { recentFiles_->add(name); });
        connect(query, &frmQuery::runningChanged, this, &MDIMain::updateCommandStates);
        connect(query, &frmQuery::runningChanged, this, [this](bool running) {
            if (!running && tabLeft->currentWidget() == history_)
                history_->refresh();
        });
        sub->setWindowIcon(iconFor("query")); // not the toolkit's own logo
        showNewQueryWindow(sub);
        query->setUnSavedChanges(false);
        query->txtSQL->setFocus(); // typing goes to the window the user sees
    });
    return query;
}

void MDIMain::showNewQueryWindow(QMdiSubWindow *sub) {
    // Maximised as the first window is, and as the others are when one of them is; otherwise
    // at a usable size, a step below and to the right of the active window. Never the bare
    // title bar the window's own size hint would give.
    QMdiSubWindow *previous = mdiArea->activeSubWindow();
    bool othersMaximised = QueryCount == 1;
    for (QMdiSubWindow *other : mdiArea->subWindowList())
        if (other != sub && other->isMaximized())
            othersMaximised = true;
    if (othersMaximised) {
        sub->showMaximized();
    } else {
        const QRect area = mdiArea->viewport()->rect();
        const QSize size(std::max(area.width() * 2 / 3, std::min(area.width(), 480)),
                         std::max(area.height() * 2 / 3, std::min(area.height(), 360)));
        QPoint at(0, 0);
        if (previous && previous != sub) {
            const int step = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
            at = previous->pos() + QPoint(step, step);
            if (at.x() + size.width() > area.width() || at.y() + size.height() > area.height())
                at = QPoint(0, 0);
        }
        sub->setGeometry(QRect(at, size));
        sub->showNormal();
    }
    mdiArea->setActiveSubWindow(sub);
}

void MDIMain::Show_Open_Dialog() {
    documents_.showOpenDialog();
}

void MDIMain::Open_File(const QString &path) {
    documents_.openFile(path);
}

bool MDIMain::Save_File(frmQuery *query, bool saveAs) {
    return documents_.save(query, saveAs);
}

void MDIMain::Save_All() {
    documents_.saveAll();
}

bool MDIMain::closeAllQueries() {
    return documents_.confirmCloseAll();
}

void MDIMain::mnuFileClose_Click() {
    frmQuery *query = activeQuery();
    if (QMdiSubWindow *sub = query ? subWindowOf(query) : nullptr) {
        const QScopedValueRollback byCommand(closingByCommand_, true);
        sub->close();
    }
}

bool MDIMain::closingQueryWindow(QMdiSubWindow *sub, QCloseEvent *event) {
    auto *query = qobject_cast<frmQuery *>(sub->widget());
    if (!query)
        return false;
    if (!documents_.confirmClose(query, closingByCommand_
                                            ? QueryDocumentManager::CloseWay::Command
                                            : QueryDocumentManager::CloseWay::CloseBox)) {
        event->ignore();
        return true;
    }
    return false;
}
