/*
 * Caches the names that completion offers. The list of tables and each table's columns are fetched
 * by background reads the first time each is asked for while connected. The asked flags keep a
 * read from starting twice. Each answer captures the generation number, which lets clear() discard
 * answers that arrive after it. forEditor hands out the two lookups bound to this object; each
 * answer stores its list and emits changed so the editor can ask again.
 */
#include "SchemaNames.h"

#include "browser/KeyedTree.h"
#include "common/frmTrace.h"
#include "db/BackgroundRead.h"

namespace {

// Rows whose first value is null are skipped.
QStringList firstColumn(bm::db::Recordset &rows) {
    QStringList names;
    for (; !rows.eof(); rows.moveNext()) {
        const auto value = rows.value(0);
        if (value)
            names.append(QString::fromUtf8(value->data(), qsizetype(value->size())));
    }
    return names;
}

// Without the names completion offers the keywords alone, and the next log-on or refresh asks
// again; why they could not be read goes to the trace.
void noteFailure(const bm::AppError &error) {
    Write_Trace("Completion could not read the schema's names: " +
                QString::fromStdString(error.description()));
}

} // namespace

SchemaNames::SchemaNames(QObject *parent) : QObject(parent) {}

CompletionNames SchemaNames::forEditor() {
    return {[this] { return tables(); }, [this](const QString &table) { return columns(table); }};
}

void SchemaNames::clear() {
    ++generation_;
    tablesAsked_ = false;
    tables_.clear();
    columns_.clear();
    columnsAsked_.clear();
}

// Returns the cached list at once, empty until the first answer. A failed read leaves tablesAsked_
// set, so no new read starts until clear().
QStringList SchemaNames::tables() {
    if (!tablesAsked_ && connected_) {
        tablesAsked_ = true;
        BackgroundRead read;
        read.sql = "SELECT TABLE_NAME FROM USER_TABLES WHERE TABLE_NAME <> 'PLAN_TABLE' UNION "
                   "SELECT VIEW_NAME FROM USER_VIEWS";
        read.label = "..SchemaNames.tables";
        const quint64 generation = generation_;
        read.done = [this, generation](std::shared_ptr<bm::db::Recordset> rows) {
            if (generation != generation_)
                return;
            tables_ = firstColumn(*rows);
            emit changed();
        };
        read.failed = noteFailure;
        readInBackground(this, std::move(read));
    }
    return tables_;
}

QStringList SchemaNames::columns(const QString &table) {
    const QString key = table;
    if (const auto known = columns_.constFind(key); known != columns_.constEnd())
        return *known;
    // Columns are keyed by the table name exactly as passed. Until the answer arrives the result
    // is empty, and a failed read is not retried before clear().
    if (!columnsAsked_.contains(key) && connected_) {
        columnsAsked_.insert(key);
        BackgroundRead read;
        read.sql = "SELECT COLUMN_NAME FROM USER_TAB_COLUMNS WHERE TABLE_NAME = '" +
                   sqlLiteralText(table) + "' ORDER BY COLUMN_ID";
        read.label = "..SchemaNames.columns";
        const quint64 generation = generation_;
        read.done = [this, generation, key](std::shared_ptr<bm::db::Recordset> rows) {
            if (generation != generation_)
                return;
            columns_.insert(key, firstColumn(*rows));
            emit changed();
        };
        read.failed = noteFailure;
        readInBackground(this, std::move(read));
    }
    return {};
}
