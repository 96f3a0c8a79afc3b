/*
 * Keeps a single trace window, made on first use and held through a guarded pointer, that shows
 * entries newest first. Write_Trace removes secrets from each entry and writes it to the TraceLog
 * singleton. A connection made on the first call sends every written entry to the window, creating
 * a new window if the last one was closed. Show_Trace brings that window forward.
 */
#include "frmTrace.h"

#include "sql/Secrets.h"

#include "TraceLog.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {
// Becomes null when the window is deleted, which WA_DeleteOnClose does on close, so traceWindow
// then makes a new one.
QPointer<frmTrace> theTraceWindow;
}

frmTrace::frmTrace(QWidget *parent) : QWidget(parent, Qt::Window) {
    setObjectName("frmTrace");
    setWindowTitle("Trace Log");
    setAttribute(Qt::WA_DeleteOnClose);
    resize(600, 450);

    txtSQL = new QPlainTextEdit(this);
    txtSQL->setObjectName("txtSQL");
    txtSQL->setReadOnly(true);
    txtSQL->setAccessibleName("Trace log");
    txtSQL->setLineWrapMode(QPlainTextEdit::NoWrap);

    Command1 = new QPushButton("Hide", this);
    Command1->setObjectName("Command1");
    // Hide only hides the window and keeps its text. Closing deletes the window and its log.
    connect(Command1, &QPushButton::clicked, this, &QWidget::hide);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(txtSQL);
    layout->addLayout(buttons);
}

void frmTrace::addEntry(const QString &entry) {
    QString text = entry;
    text.replace("\r\n", "\n");
    text.append("\n\n");
    QTextCursor cursor(txtSQL->document());
    // Inserted at the start, so the newest entry is on top, with a blank line after it. For
    // example, "a\r\nb" becomes "a\nb\n\n" above the previous entry.
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(text);
}

QString frmTrace::logText() const {
    return txtSQL->toPlainText();
}

// Null when no window exists; it never creates one.
frmTrace *existingTraceWindow() {
    return theTraceWindow.data();
}

frmTrace *traceWindow() {
    if (!theTraceWindow)
        theTraceWindow = new frmTrace;
    return theTraceWindow.data();
}

void Write_Trace(const QString &entry) {
    // The window takes the entry on its own thread (at once when written there).
    static const bool listening = [] {
        TraceLog &log = TraceLog::instance();
        // Made once, by the static's initialiser, so later calls do not add a second connection.
        QObject::connect(&log, &TraceLog::written, &log,
                         [](const QString &text) { traceWindow()->addEntry(text); });
        return true;
    }();
    Q_UNUSED(listening);
    // A password in a statement is never written to the trace.
    TraceLog::instance().write(
        QString::fromStdString(bm::sql::withoutSecrets(entry.toStdString())));
}

void Show_Trace() {
    frmTrace *window = traceWindow();
    window->show();
    window->raise();
    window->activateWindow();
}
