#pragma once

// A read of the database for a window, run on the connection worker: the window keeps working
// and shows a waiting state meanwhile, and gets the rows, or the reason there are none, on its
// own thread. A read whose window has gone delivers nothing.

#include "db/core/Recordset.h"
#include "sql/AppError.h"

#include <QString>
#include <functional>
#include <memory>

class QObject;

struct BackgroundRead {
    QString sql;
    // Appended to the source of an error, as a reporting procedure's label is.
    std::string label;
    // The read begins on the worker (it may have waited behind a running query).
    std::function<void()> started;
    std::function<void(std::shared_ptr<bm::db::Recordset> rows)> done;
    // The database refused, the connection is closed, or the read was dropped unstarted.
    std::function<void(const bm::AppError &error)> failed;
};

// Hands the read to the connection worker; the handlers run on the receiver's thread while the
// receiver exists. Returns the read's place on the worker, for ConnectionWorker::stop() (a read
// stopped fails as cancelled); waits is set when the read waits behind other work.
const void *readInBackground(QObject *receiver, BackgroundRead read, bool *waits = nullptr);
