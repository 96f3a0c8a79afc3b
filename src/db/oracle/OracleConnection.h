#pragma once

// What a session, its statements and their cursors share: the client's functions and handles,
// and the reading of the client's errors into the program's (number, source, description).

#include "db/core/Session.h"
#include "db/oracle/OciApi.h"

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bm::db {

inline constexpr const char *kOracleSource = "Brindlemark Oracle engine";

// Oracle's numbers for a connection that is gone.
bool isConnectionLost(int code);
// A log-on failure worded for the user, with Oracle's text.
std::string logonMessage(int code, const std::string &text);

class OracleConnection {
public:
    explicit OracleConnection(const oci::Functions &functions) : f(functions) {}

    // The first error record of a handle: Oracle's number and text.
    std::pair<int, std::string> errorText(void *handle, oci::ub4 type) const;
    // Raises the error of a failed call: cancelled and lost connections as kErrGeneral (a lost
    // connection also closes the session), anything the server said of the statement as
    // kErrStatementRejected.
    void check(oci::sword rc);
    // The server reports the connection gone (OCI_ATTR_SERVER_STATUS).
    bool serverGone() const;
    // Raises the cancel before a call when the session was interrupted.
    void checkInterrupted() const;

    // Makes a call that waits for the server. Given up (see abandonRunningCall), the call's
    // thread never comes back from it: it stops here for good, touching nothing more.
    template <typename Call> oci::sword serverCall(Call &&call) {
        enterCall();
        const oci::sword rc = call();
        leaveCall();
        return rc;
    }
    // Gives up the call that waits for the server, when one does (a cancel it never answered,
    // a dead network): the session counts as lost from now on. False when no call waits.
    bool abandonRunningCall() noexcept;

    const oci::Functions &f;
    oci::OCIEnv *env = nullptr;
    oci::OCIError *err = nullptr;
    oci::OCISvcCtx *svc = nullptr;
    std::atomic<bool> lost{false};
    std::atomic<bool> interrupted{false};
    // What the server said of calls that succeeded with information (OCI_SUCCESS_WITH_INFO):
    // a view or procedure created with errors, a password about to expire.
    std::vector<std::string> warnings;

private:
    void enterCall();
    void leaveCall();
    std::mutex callMutex_;
    bool inCall_ = false;
    bool abandoned_ = false;
};

// One prepared statement, released when it goes.
class Statement {
public:
    Statement(OracleConnection &connection, std::string_view sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool isQuery() const { return type_ == oci::kStmtSelect; }
    // The statement's kind as the client read it (OCI_ATTR_STMT_TYPE).
    oci::ub2 type() const { return type_; }
    // Gives each placeholder of the statement that has a value its value, as text the server
    // converts (numbers and dates read in the session's formats), or NULL. The values are
    // kept with the statement until it goes.
    void bind(const std::vector<std::string> &names, const BindValues &binds);
    // iterations 0 executes and describes a query; 1 runs any other statement.
    void run(oci::ub4 iterations, oci::ub4 mode);
    std::int64_t rowCount() const;

    OracleConnection &connection;
    oci::OCIStmt *handle = nullptr;

private:
    oci::ub2 type_ = 0;
    struct Bound {
        std::string placeholder, value;
        oci::sb2 indicator = 0;
    };
    std::vector<Bound> bound_; // never moved once bound: the client holds their addresses
};

} // namespace bm::db
