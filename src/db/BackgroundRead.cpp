/*
 * Wraps a BackgroundRead as a job for the ConnectionWorker. On the worker thread the job calls
 * Get_Recordset and posts started, done or failed to the receiver's thread by queued invocation. A
 * shared Delivery holds the receiver and is cut when the receiver is destroyed, so late outcomes
 * are dropped. The last handler given to the worker posts a cancelled failure instead of rows.
 */
#include "BackgroundRead.h"

#include "ConnectionWorker.h"
#include "db/core/Session.h"
#include "modDatabase.h"

#include <QMetaObject>
#include <QObject>
#include <mutex>

namespace {

// The way back to the receiver: cut under the lock when the receiver is destroyed, so that the
// worker never posts to an object that has gone.
struct Delivery {
    std::mutex mutex;
    QObject *receiver;
    QMetaObject::Connection watch;

    template <class Handler> void post(Handler handler) {
        // The same lock guards the destroyed handler's clearing of receiver, so the check and the
        // post cannot be split by the receiver going away.
        const std::lock_guard lock(mutex);
        if (receiver)
            QMetaObject::invokeMethod(receiver, std::move(handler), Qt::QueuedConnection);
    }
};

} // namespace

const void *readInBackground(QObject *receiver, BackgroundRead read, bool *waits) {
    auto delivery = std::make_shared<Delivery>();
    delivery->receiver = receiver;
    // Captures the raw pointer, so the connection does not keep the Delivery alive. finish
    // disconnects it once an outcome is handled.
    delivery->watch = QObject::connect(receiver, &QObject::destroyed, [d = delivery.get()] {
        const std::lock_guard lock(d->mutex);
        d->receiver = nullptr;
    });
    // Shared by the job and by each posted handler, so the handlers outlive both this call and the
    // job.
    auto shared = std::make_shared<BackgroundRead>(std::move(read));
    const auto finish = [delivery] { QObject::disconnect(delivery->watch); };
    const auto fail = [shared, finish](const bm::AppError &error) {
        finish();
        if (shared->failed)
            shared->failed(error);
    };
    ConnectionWorker &worker = ConnectionWorker::instance();
    if (waits)
        *waits = worker.occupied();
    worker.submit({delivery.get(),
                   [delivery, shared, finish, fail] {
                       if (shared->started)
                           delivery->post(shared->started);
                       try {
                           std::shared_ptr<bm::db::Recordset> rows = Get_Recordset(shared->sql, 0);
                           delivery->post([shared, finish, rows] {
                               finish();
                               if (shared->done)
                                   shared->done(rows);
                           });
                       } catch (...) {
                           // Built on the worker while the exception is still current, then copied
                           // into the posted handler.
                           bm::AppError error = bm::currentError();
                           error.appendLabel(shared->label);
                           delivery->post([fail, error] { fail(error); });
                       }
                   },
                   {},
                   [delivery, fail] {
                       delivery->post([fail] { fail(bm::db::cancelledError("Connection")); });
                   }});
    // The Delivery's address is the job's owner, the key that ConnectionWorker::stop and queued
    // look for.
    return delivery.get();
}
