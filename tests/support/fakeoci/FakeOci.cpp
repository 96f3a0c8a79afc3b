// The stand-in Oracle client library (see FakeOci.h). Written from OCI's documented prototypes;
// handles are this library's own structures.

#include "FakeOci.h"

#include "OciDeclarations.h"
#include "db/embedded/EmbeddedSession.h"
#include "sql/AppError.h"
#include "sql/BindVariables.h"
#include "sql/PlSql.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#define FAKE_API extern "C" __attribute__((visibility("default")))

// The interface's types and numbers as Oracle documents them; the handles are this library's own
// structures.
using namespace fakeoci;

namespace {

std::atomic<unsigned long> roundTrips{0}, largestFetch{0}, openStatements{0};
// The most a LOB read hands back at once, so that reading in pieces is exercised.
constexpr std::size_t kLobPiece = 1000;

struct Error {
    sb4 code = 0;
    std::string text;
    void set(sb4 c, std::string t) {
        code = c;
        text = std::move(t);
    }
};

struct Env {};

struct SvcCtx {
    std::unique_ptr<bm::db::EmbeddedSession> session;
    std::string user;
    std::atomic<bool> dropped{false};
    // A break stops the call in progress, and only that one: none is pending afterwards.
    std::mutex callMutex;
    int calls = 0;
    // A break sent while no call ran waits for the next call, which it cancels, unless
    // OCIReset clears it first (as a real client's protocol may).
    std::atomic<bool> pendingBreak{false};
    // DBMS_OUTPUT: the session's buffer, kept while enabled; a PUT's line not yet ended.
    bool outputEnabled = false;
    std::deque<std::string> outputLines;
    std::string outputPartial;
};

// Marks a call in progress on a connection while it lives.
struct Call {
    explicit Call(SvcCtx *svc) : svc(svc) {
        std::lock_guard lock(svc->callMutex);
        ++svc->calls;
    }
    ~Call() {
        std::lock_guard lock(svc->callMutex);
        if (--svc->calls == 0)
            svc->session->clearInterrupt();
    }
    SvcCtx *svc;
};

// Never destroyed: a program may log off in its own exit handlers, after this library's
// statics would have gone.
std::mutex &connectionsMutex = *new std::mutex;
std::set<SvcCtx *> &connections = *new std::set<SvcCtx *>;

struct Column {
    std::string name;
    ub2 type = SQLT_CHR;
    ub1 form = SQLCS_IMPLICIT;
    ub2 size = 4000;
    ub1 precision = 0;      // fractional seconds of a timestamp
    std::string typeName;   // of an object column
    bool temporary = false; // a LOB the statement makes (TCLOB_)
};

struct Define {
    void *buffer = nullptr;
    sb4 size = 0;
    ub2 type = 0;
    sb2 *indicators = nullptr;
    ub2 *lengths = nullptr;
    ub2 *codes = nullptr;
};

// A placeholder's value as OCIBindByName gave it: read when the statement runs, and written
// back for a PL/SQL block's OUT parameters. An array (a PL/SQL table) has room for maxElements
// values of size bytes each and its count in *elements.
struct Bind {
    std::string name; // without the colon
    char *value = nullptr;
    sb4 size = 0;
    ub2 type = SQLT_STR;
    sb2 *indicator = nullptr;
    ub2 *lengths = nullptr;
    ub4 maxElements = 0;
    ub4 *elements = nullptr;
};

struct Stmt {
    SvcCtx *svc = nullptr;
    std::string sql;
    std::vector<std::unique_ptr<Bind>> binds;
    ub2 type = 0;
    std::unique_ptr<bm::db::Cursor> cursor;
    std::vector<Column> columns;
    std::vector<Define> defines;
    std::unique_ptr<bm::db::Recordset> batch; // rows read from the engine, not yet handed out
    std::size_t batchRow = 0;
    bool ended = false;
    ub4 rowCount = 0, rowsFetched = 0;
};

struct Param {
    const Column *column = nullptr;
};

struct Lob {
    std::string data;
    std::size_t position = 0;
    bool temporary = false; // made by the statement; counted until freed
};

// Temporary LOBs handed out and not freed: the server's TEMP space they hold.
std::atomic<long> temporaryLobs{0};

bool startsWithWord(const std::string &text, const char *word) {
    const std::size_t start = text.find_first_not_of(" \t\r\n(");
    if (start == std::string::npos)
        return false;
    const std::size_t n = std::strlen(word);
    if (text.size() - start < n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(text[start + i])) != word[i])
            return false;
    return true;
}

std::string upper(std::string text) {
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// An error of the engine as the server reports it: its ORA number and text.
// A call that succeeded with information, as OCI_SUCCESS_WITH_INFO reports it.
sword info(Error *err, const std::string &text) {
    if (err)
        err->set(std::atoi(text.c_str() + 4), text);
    return OCI_SUCCESS_WITH_INFO;
}

sword fail(Error *err, const std::string &text) {
    sb4 code = 20000;
    if (text.rfind("ORA-", 0) == 0)
        code = std::atoi(text.c_str() + 4);
    if (err)
        err->set(code, text);
    return OCI_ERROR;
}

// How the next call on a dropped connection fails: the network gone (ORA-03113), or the server
// session ended by the server (ORA-00603).
std::atomic<bool> endedByServer{false};

sword dropped(Error *err) {
    if (endedByServer)
        return fail(err, "ORA-00603: ORACLE server session terminated by fatal error");
    return fail(err, "ORA-03113: end-of-file on communication channel\nProcess ID: 0\nSession ID: "
                     "0 Serial number: 0");
}

// A BLOB's bytes from the engine's hexadecimal text; text that is not hexadecimal is Oracle's
// error, reported through the call like any other (no C++ exception leaves a C call).
std::string fromHex(std::string_view hex) {
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = digit(hex[i]), low = i + 1 < hex.size() ? digit(hex[i + 1]) : -1;
        if (high < 0 || low < 0)
            throw bm::AppError(bm::kErrGeneral, "fakeoci", "ORA-01465: invalid hex number");
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

// Describes a column the way the Oracle engine sees Oracle's: by its heading's prefix, else by
// the type of its values.
Column describe(const bm::db::Field &field, bm::db::FieldType seen) {
    Column c;
    c.name = field.name;
    const std::string name = upper(field.name);
    const struct {
        const char *prefix;
        ub2 type;
        ub1 form = SQLCS_IMPLICIT;
        ub2 size = 4000;
        ub1 precision = 6; // fractional seconds
    } prefixes[] = {{"TCLOB_", SQLT_CLOB},
                    {"NCLOB_", SQLT_CLOB, SQLCS_NCHAR},
                    {"CLOB_", SQLT_CLOB},
                    {"BLOB_", SQLT_BLOB},
                    {"RAW_", SQLT_BIN, SQLCS_IMPLICIT, 2000},
                    {"LRAW_", SQLT_LBI, SQLCS_IMPLICIT, 0},
                    {"TS0_", SQLT_TIMESTAMP, SQLCS_IMPLICIT, 11, 0},
                    {"TS_", SQLT_TIMESTAMP, SQLCS_IMPLICIT, 11, 9},
                    {"TSTZ_", SQLT_TIMESTAMP_TZ, SQLCS_IMPLICIT, 13},
                    {"TSLTZ_", SQLT_TIMESTAMP_LTZ, SQLCS_IMPLICIT, 11},
                    {"IYM_", SQLT_INTERVAL_YM},
                    {"IDS_", SQLT_INTERVAL_DS},
                    {"ROWID_", SQLT_RDD},
                    {"LONG_", SQLT_LNG, SQLCS_IMPLICIT, 0},
                    {"CHAR_", SQLT_AFC, SQLCS_IMPLICIT, 10},
                    {"NVC_", SQLT_CHR, SQLCS_NCHAR},
                    {"BF_", SQLT_IBFLOAT, SQLCS_IMPLICIT, 4},
                    {"BD_", SQLT_IBDOUBLE, SQLCS_IMPLICIT, 8},
                    {"BFILE_", SQLT_BFILEE, SQLCS_IMPLICIT, 530},
                    {"CUR_", SQLT_RSET, SQLCS_IMPLICIT, 0},
                    {"OBJ_", SQLT_NTY, SQLCS_IMPLICIT, 0}};
    for (const auto &p : prefixes)
        if (name.rfind(p.prefix, 0) == 0) {
            c.type = p.type;
            c.form = p.form;
            c.size = p.size;
            c.precision = p.precision;
            c.temporary = std::string_view(p.prefix) == "TCLOB_";
            if (p.type == SQLT_NTY)
                c.typeName = "SDO_GEOMETRY";
            return c;
        }
    switch (seen) {
    case bm::db::FieldType::Numeric:
        c.type = SQLT_NUM;
        c.size = 22;
        break;
    case bm::db::FieldType::Date:
        c.type = SQLT_DAT;
        c.size = 7;
        break;
    case bm::db::FieldType::Binary:
        c.type = SQLT_BIN;
        c.size = 2000;
        break;
    default:
        break;
    }
    return c;
}

// A BINARY_FLOAT or BINARY_DOUBLE as Oracle writes it for a text define (TO_CHAR's default):
// "1.5E+000", "-2.5E-003", "Inf", "-Inf", "Nan".
std::string oracleBinaryText(double value, bool single) {
    if (std::isnan(value))
        return "Nan";
    if (std::isinf(value))
        return value < 0 ? "-Inf" : "Inf";
    // The shortest digits that read back as the same value, with one decimal at least.
    char digits[64];
    const auto end =
        single ? std::to_chars(digits, digits + sizeof digits, static_cast<float>(value),
                               std::chars_format::scientific)
                     .ptr
               : std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific)
                     .ptr;
    const std::string text(digits, end);
    const std::size_t e = text.find('e');
    std::string mantissa = text.substr(0, e);
    if (mantissa.find('.') == std::string::npos)
        mantissa += ".0";
    const int exponent = std::atoi(text.c_str() + e + 1);
    char tail[16];
    std::snprintf(tail, sizeof tail, "E%c%03d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return mantissa + tail;
}

// Reads the next rows from the engine into the statement's batch.
void readBatch(Stmt &s, std::size_t rows) {
    s.batch = std::make_unique<bm::db::Recordset>(s.cursor->fields());
    s.batchRow = 0;
    if (!s.cursor->fetch(*s.batch, rows))
        s.ended = true;
}

} // namespace

namespace {

// A network that has gone quiet: calls wait, breaks are lost.
std::mutex &hangMutex = *new std::mutex;
std::condition_variable &hangChanged = *new std::condition_variable;
bool hanging = false;
unsigned long hung = 0;

void waitWhileHanging() {
    std::unique_lock lock(hangMutex);
    if (!hanging)
        return;
    ++hung;
    hangChanged.notify_all();
    hangChanged.wait(lock, [] { return !hanging; });
    --hung;
}

} // namespace

FAKE_API void fakeoci_hang_calls(int on) {
    const std::lock_guard lock(hangMutex);
    hanging = on != 0;
    hangChanged.notify_all();
}

FAKE_API unsigned long fakeoci_hung_calls() {
    const std::lock_guard lock(hangMutex);
    return hung;
}

FAKE_API void fakeoci_drop_connections() {
    endedByServer = false;
    std::lock_guard lock(connectionsMutex);
    for (SvcCtx *svc : connections)
        svc->dropped = true;
}

FAKE_API sword OCILobIsTemporary(Env *, Error *, Lob *lob, boolean *temporary) {
    *temporary = lob->temporary ? 1 : 0;
    return OCI_SUCCESS;
}

FAKE_API sword OCILobFreeTemporary(SvcCtx *, Error *err, Lob *lob) {
    if (!lob->temporary)
        return fail(err, "ORA-22275: invalid LOB locator specified");
    lob->temporary = false;
    --temporaryLobs;
    return OCI_SUCCESS;
}

FAKE_API long fakeoci_temporary_lobs() {
    return temporaryLobs.load();
}

FAKE_API void fakeoci_end_sessions() {
    fakeoci_drop_connections();
    endedByServer = true;
}

FAKE_API unsigned long fakeoci_open_statements() {
    return openStatements.load();
}

FAKE_API unsigned long fakeoci_open_connections() {
    std::lock_guard lock(connectionsMutex);
    return connections.size();
}

FAKE_API unsigned long fakeoci_round_trips() {
    return roundTrips.load();
}

FAKE_API unsigned long fakeoci_largest_fetch() {
    return largestFetch.load();
}

FAKE_API void OCIClientVersion(sword *feature, sword *update, sword *revision, sword *increment,
                               sword *ext) {
    *feature = 19;
    *update = 99;
    *revision = *increment = *ext = 0;
}

FAKE_API sword OCIEnvNlsCreate(Env **env, ub4, void *, void *, void *, void *, size_t, void **,
                               ub2 charset, ub2 ncharset) {
    if (charset != ncharset) // both zero or both set, as the client demands
        return OCI_ERROR;
    *env = new Env;
    return OCI_SUCCESS;
}

FAKE_API sword OCIHandleAlloc(const void *parent, void **handle, ub4 type, size_t, void **) {
    if (!parent)
        return OCI_INVALID_HANDLE;
    if (type == OCI_HTYPE_ERROR) {
        *handle = new Error;
        return OCI_SUCCESS;
    }
    if (type == OCI_HTYPE_STMT) { // for a cursor column's rows: never prepared
        *handle = new Stmt;
        return OCI_SUCCESS;
    }
    return OCI_INVALID_HANDLE;
}

FAKE_API sword OCIHandleFree(void *handle, ub4 type) {
    if (type == OCI_HTYPE_ERROR)
        delete static_cast<Error *>(handle);
    else if (type == OCI_HTYPE_ENV)
        delete static_cast<Env *>(handle);
    else if (type == OCI_HTYPE_STMT)
        delete static_cast<Stmt *>(handle);
    else
        return OCI_INVALID_HANDLE;
    return OCI_SUCCESS;
}

FAKE_API sword OCIDescriptorAlloc(const void *, void **descriptor, ub4 type, size_t, void **) {
    if (type != OCI_DTYPE_LOB && type != OCI_DTYPE_FILE)
        return OCI_INVALID_HANDLE;
    *descriptor = new Lob;
    return OCI_SUCCESS;
}

FAKE_API sword OCIDescriptorFree(void *descriptor, ub4 type) {
    if (type == OCI_DTYPE_LOB || type == OCI_DTYPE_FILE)
        delete static_cast<Lob *>(descriptor); // a temporary LOB not freed stays counted
    else if (type == OCI_DTYPE_PARAM)
        delete static_cast<Param *>(descriptor);
    else
        return OCI_INVALID_HANDLE;
    return OCI_SUCCESS;
}

FAKE_API sword OCIErrorGet(void *handle, ub4 record, OraText *, sb4 *code, OraText *buffer,
                           ub4 size, ub4 type) {
    if (type != OCI_HTYPE_ERROR || record != 1)
        return OCI_NO_DATA;
    auto *err = static_cast<Error *>(handle);
    if (err->code == 0)
        return OCI_NO_DATA;
    *code = err->code;
    const std::string text = err->text + "\n";
    const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return OCI_SUCCESS;
}

FAKE_API sword OCIAttrGet(const void *handle, ub4 type, void *value, ub4 *size, ub4 attribute,
                          Error *) {
    if (type == OCI_HTYPE_STMT) {
        const auto *s = static_cast<const Stmt *>(handle);
        switch (attribute) {
        case OCI_ATTR_STMT_TYPE:
            *static_cast<ub2 *>(value) = s->type;
            return OCI_SUCCESS;
        case OCI_ATTR_PARAM_COUNT:
            *static_cast<ub4 *>(value) = static_cast<ub4>(s->columns.size());
            return OCI_SUCCESS;
        case OCI_ATTR_ROW_COUNT:
            *static_cast<ub4 *>(value) = s->rowCount;
            return OCI_SUCCESS;
        case OCI_ATTR_ROWS_FETCHED:
            *static_cast<ub4 *>(value) = s->rowsFetched;
            return OCI_SUCCESS;
        default:
            return OCI_ERROR;
        }
    }
    if (type == OCI_DTYPE_PARAM) {
        const Column &c = *static_cast<const Param *>(handle)->column;
        switch (attribute) {
        case OCI_ATTR_NAME: // not terminated; lives as long as the statement
            *static_cast<const char **>(value) = c.name.data();
            *size = static_cast<ub4>(c.name.size());
            return OCI_SUCCESS;
        case OCI_ATTR_TYPE_NAME:
            *static_cast<const char **>(value) = c.typeName.data();
            *size = static_cast<ub4>(c.typeName.size());
            return OCI_SUCCESS;
        case OCI_ATTR_DATA_TYPE:
            *static_cast<ub2 *>(value) = c.type;
            return OCI_SUCCESS;
        case OCI_ATTR_DATA_SIZE:
            *static_cast<ub2 *>(value) = c.size;
            return OCI_SUCCESS;
        case OCI_ATTR_CHAR_SIZE:
            *static_cast<ub2 *>(value) = c.type == SQLT_CHR || c.type == SQLT_AFC ? c.size : 0;
            return OCI_SUCCESS;
        case OCI_ATTR_CHARSET_FORM:
            *static_cast<ub1 *>(value) = c.form;
            return OCI_SUCCESS;
        case OCI_ATTR_FSPRECISION:
            *static_cast<ub1 *>(value) = c.precision;
            return OCI_SUCCESS;
        default:
            return OCI_ERROR;
        }
    }
    if (type == OCI_HTYPE_SVCCTX && attribute == OCI_ATTR_SERVER) {
        *static_cast<const void **>(value) = handle; // the server: the connection itself here
        return OCI_SUCCESS;
    }
    if (type == OCI_HTYPE_SERVER && attribute == OCI_ATTR_SERVER_STATUS) {
        *static_cast<ub4 *>(value) = static_cast<const SvcCtx *>(handle)->dropped
                                         ? OCI_SERVER_NOT_CONNECTED
                                         : OCI_SERVER_NORMAL;
        return OCI_SUCCESS;
    }
    return OCI_ERROR;
}

FAKE_API sword OCIAttrSet(void *handle, ub4 type, void *, ub4, ub4 attribute, Error *) {
    if (type == OCI_HTYPE_STMT && attribute == OCI_ATTR_PREFETCH_ROWS && handle)
        return OCI_SUCCESS; // nothing to prefetch
    return OCI_ERROR;
}

FAKE_API sword OCILogon2(Env *, Error *err, SvcCtx **svc, const OraText *user, ub4 userLength,
                         const OraText *password, ub4 passwordLength, const OraText *db,
                         ub4 dbLength, ub4) {
    const std::string name(reinterpret_cast<const char *>(user), userLength);
    const std::string secret(reinterpret_cast<const char *>(password), passwordLength);
    const std::string service(reinterpret_cast<const char *>(db), dbLength);
    ++roundTrips;
    if (upper(service).find("ORCL") == std::string::npos)
        return fail(err, "ORA-12154: TNS:could not resolve the connect identifier specified");
    if (upper(name) == "LOCKED")
        return fail(err, "ORA-28000: The account is locked.");
    if (secret != "tiger")
        return fail(err, "ORA-01017: invalid username/password; logon denied");
    const char *path = std::getenv("BM_FAKEOCI_DATABASE");
    if (!path)
        return fail(err, "ORA-12541: TNS:no listener");
    try {
        auto connection = std::make_unique<SvcCtx>();
        connection->session = std::make_unique<bm::db::EmbeddedSession>(path, name);
        connection->user = upper(name);
        // As a server: changes wait for a commit, asked for by the call's mode or by
        // OCITransCommit.
        connection->session->setAutoCommit(false);
        *svc = connection.release();
        std::lock_guard lock(connectionsMutex);
        connections.insert(*svc);
        return upper(name) == "EXPIRING"
                   ? info(err, "ORA-28002: the password will expire within 7 days")
                   : OCI_SUCCESS;
    } catch (const bm::AppError &e) {
        return fail(err, "ORA-12514: TNS:listener does not currently know of service requested "
                         "(" +
                             e.description() + ")");
    }
}

FAKE_API sword OCILogoff(SvcCtx *svc, Error *) {
    {
        std::lock_guard lock(connectionsMutex);
        connections.erase(svc);
    }
    delete svc;
    return OCI_SUCCESS;
}

FAKE_API sword OCIStmtPrepare2(SvcCtx *svc, Stmt **stmt, Error *err, const OraText *text,
                               ub4 length, const OraText *, ub4, ub4, ub4) {
    if (length == 0)
        return fail(err, "ORA-24373: invalid length specified for statement");
    auto s = std::make_unique<Stmt>();
    s->svc = svc;
    s->sql.assign(reinterpret_cast<const char *>(text), length);
    const struct {
        const char *word;
        ub2 type;
    } verbs[] = {
        {"SELECT", OCI_STMT_SELECT},     {"WITH", OCI_STMT_SELECT},   {"UPDATE", OCI_STMT_UPDATE},
        {"DELETE", OCI_STMT_DELETE},     {"INSERT", OCI_STMT_INSERT}, {"CREATE", OCI_STMT_CREATE},
        {"DROP", OCI_STMT_DROP},         {"ALTER", OCI_STMT_ALTER},   {"BEGIN", OCI_STMT_BEGIN},
        {"DECLARE", OCI_STMT_DECLARE},   {"CALL", OCI_STMT_CALL},     {"MERGE", OCI_STMT_MERGE},
        {"ROLLBACK", OCI_STMT_ROLLBACK}, {"COMMIT", OCI_STMT_COMMIT}};
    for (const auto &verb : verbs)
        if (startsWithWord(s->sql, verb.word)) {
            s->type = verb.type;
            break;
        }
    *stmt = s.release();
    ++openStatements;
    return OCI_SUCCESS;
}

FAKE_API sword OCIStmtRelease(Stmt *stmt, Error *, const OraText *, ub4, ub4) {
    if (stmt)
        --openStatements;
    delete stmt;
    return OCI_SUCCESS;
}

namespace {

// The text of a string literal token.
std::string literalText(const std::string &quoted) {
    std::string text;
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
        text += quoted[i];
        if (quoted[i] == '\'' && quoted[i + 1] == '\'')
            ++i;
    }
    return text;
}

// DBMS_OUTPUT.GET_LINES(:lines, :numlines): up to numlines lines into the bound table.
sword getLines(SvcCtx *svc, Stmt *s, Error *err) {
    Bind *lines = nullptr, *count = nullptr;
    for (const auto &bind : s->binds) {
        if (bm::sql::bindKey(bind->name) == bm::sql::bindKey("lines"))
            lines = bind.get();
        else if (bm::sql::bindKey(bind->name) == bm::sql::bindKey("numlines"))
            count = bind.get();
    }
    if (!lines || !count)
        return fail(err, "ORA-01008: not all variables bound");
    if (!lines->elements || lines->type != SQLT_STR || count->type != SQLT_INT)
        return fail(err, "ORA-06550: line 1, column 7:\nPLS-00306: wrong number or types of "
                         "arguments in call to 'GET_LINES'");
    sb4 wanted = 0;
    std::memcpy(&wanted, count->value, sizeof wanted);
    const ub4 n = static_cast<ub4>(
        std::min<std::size_t>({std::size_t(std::max(wanted, 0)), std::size_t(lines->maxElements),
                               svc->outputLines.size()}));
    for (ub4 i = 0; i < n; ++i) {
        const std::string line = std::move(svc->outputLines.front());
        svc->outputLines.pop_front();
        if (line.size() + 1 > std::size_t(lines->size))
            return fail(err, "ORA-06502: PL/SQL: numeric or value error: character string "
                             "buffer too small");
        char *slot = lines->value + std::size_t(i) * std::size_t(lines->size);
        std::memcpy(slot, line.data(), line.size());
        slot[line.size()] = 0;
        if (lines->indicator)
            lines->indicator[i] = line.empty() ? OCI_IND_NULL : OCI_IND_NOTNULL;
        if (lines->lengths)
            lines->lengths[i] = static_cast<ub2>(line.size());
    }
    *lines->elements = n;
    const sb4 given = static_cast<sb4>(n);
    std::memcpy(count->value, &given, sizeof given);
    return OCI_SUCCESS;
}

// The PL/SQL this stand-in runs: DBMS_OUTPUT's ENABLE, DISABLE and GET_LINES, and blocks of
// PUT_LINE, PUT and NEW_LINE calls with literal text, and NULL. Anything else: nothing.
std::optional<sword> runBlock(SvcCtx *svc, Stmt *s, Error *err) {
    std::vector<bm::sql::Token> tokens;
    for (auto &t : bm::sql::tokenize(s->sql))
        if (!t.isTrivia())
            tokens.push_back(std::move(t));
    if (tokens.size() < 4 || !tokens.front().is("BEGIN") || !tokens[tokens.size() - 2].is("END"))
        return std::nullopt;
    if (tokens.size() > 3 && tokens[1].is("DBMS_OUTPUT") && tokens[3].is("GET_LINES"))
        return getLines(svc, s, err);
    std::vector<std::string> written; // lines, in order, the block ends
    std::string partial = svc->outputPartial;
    std::optional<bool> enable;
    for (std::size_t i = 1; i + 2 < tokens.size();) {
        const auto at = [&](std::size_t k) -> const bm::sql::Token & {
            static const bm::sql::Token none{};
            return i + k < tokens.size() - 2 ? tokens[i + k] : none;
        };
        if (at(0).is("NULL") && at(1).isOp(";")) {
            i += 2;
            continue;
        }
        if (!at(0).is("DBMS_OUTPUT") || !at(1).isOp("."))
            return std::nullopt;
        const bm::sql::Token &call = at(2);
        std::size_t end = 3; // the ";" after the call
        std::optional<std::string> text;
        if (at(3).isOp("(")) {
            if (at(4).kind == bm::sql::TokenKind::String && at(5).isOp(")"))
                text = literalText(at(4).text);
            else if (at(4).is("NULL") && at(5).isOp(")"))
                text = std::string();
            else
                return std::nullopt;
            end = 6;
        }
        if (!at(end).isOp(";"))
            return std::nullopt;
        if (call.is("PUT_LINE") && text) {
            written.push_back(partial + *text);
            partial.clear();
        } else if (call.is("PUT") && text) {
            partial += *text;
        } else if (call.is("NEW_LINE") && !text) {
            written.push_back(partial);
            partial.clear();
        } else if (call.is("ENABLE")) {
            enable = true;
        } else if (call.is("DISABLE") && !text) {
            enable = false;
        } else {
            return std::nullopt;
        }
        i += end + 1;
    }
    if (enable) {
        svc->outputEnabled = *enable;
        if (!*enable) {
            svc->outputLines.clear();
            svc->outputPartial.clear();
        }
    }
    // Written only while enabled, as the package does.
    if (svc->outputEnabled) {
        svc->outputLines.insert(svc->outputLines.end(), written.begin(), written.end());
        svc->outputPartial = partial;
    }
    return OCI_SUCCESS;
}

} // namespace

FAKE_API sword OCIStmtExecute(SvcCtx *svc, Stmt *s, Error *err, ub4 iterations, ub4, const void *,
                              void *, ub4 mode) {
    ++roundTrips;
    if (svc->dropped)
        return dropped(err);
    const Call call(svc);
    waitWhileHanging();
    if (svc->pendingBreak.exchange(false))
        return fail(err, "ORA-01013: user requested cancel of current operation");
    if (s->type != OCI_STMT_SELECT && iterations == 0)
        return fail(err, "ORA-24333: zero iteration count");
    if (s->type == OCI_STMT_SELECT && iterations != 0)
        return fail(err, "ORA-24374: define not done before fetch or execute and fetch");
    // As Oracle's parser: a SQL statement ends without ";", a PL/SQL block with it.
    if (const auto end = s->sql.find_last_not_of(" \t\r\n");
        end != std::string::npos && s->sql[end] == ';' &&
        !bm::sql::isPlSql(bm::sql::tokenize(s->sql)))
        return fail(err, "ORA-00911: invalid character");
    // The session settings of the log-on: this server's dates already read as the engine
    // writes them.
    // The stand-in compiles no PL/SQL: a procedure is "created with compilation errors", as
    // Oracle reports one whose body does not compile.
    if (upper(s->sql).rfind("CREATE OR REPLACE PROCEDURE", 0) == 0 ||
        upper(s->sql).rfind("CREATE PROCEDURE", 0) == 0)
        return info(err, "ORA-24344: success with compilation error");
    if (s->type == OCI_STMT_BEGIN)
        if (const std::optional<sword> ran = runBlock(svc, s, err))
            return *ran;
    if (startsWithWord(s->sql, "ALTER") && upper(s->sql).find("ALTER SESSION") == 0)
        return svc->user == "NOALTER" ? fail(err, "ORA-01031: insufficient privileges")
                                      : OCI_SUCCESS;
    try {
        // The bound values as they are now; text the engine converts, as the server does.
        bm::db::BindValues values;
        for (const auto &bind : s->binds) {
            bm::db::BindValue value{bind->name, bm::db::BindValue::Kind::Text, {}};
            if (bind->indicator && *bind->indicator == OCI_IND_NULL)
                value.kind = bm::db::BindValue::Kind::Null;
            else
                value.value.assign(bind->value, strnlen(bind->value, std::size_t(bind->size)));
            values.push_back(std::move(value));
        }
        const auto tokens = bm::sql::tokenize(s->sql);
        if (s->type != OCI_STMT_SELECT) {
            s->rowCount = static_cast<ub4>(svc->session->execute(s->sql, tokens, values));
            if (mode & OCI_COMMIT_ON_SUCCESS)
                svc->session->commit();
            return OCI_SUCCESS;
        }
        s->cursor = svc->session->open(s->sql, tokens, values);
        // The first rows settle the types of computed columns before they are described.
        readBatch(*s, 64);
        for (int i = 0; i < s->batch->fieldCount(); ++i)
            s->columns.push_back(describe(s->cursor->fields()[i], s->batch->fieldType(i)));
        s->defines.resize(s->columns.size());
        return OCI_SUCCESS;
    } catch (const bm::AppError &e) {
        return fail(err, e.description());
    }
}

FAKE_API sword OCIBindByName(Stmt *s, void **bind, Error *err, const OraText *placeholder,
                             sb4 length, void *value, sb4 size, ub2 type, void *indicator,
                             ub2 *lengths, ub2 *, ub4 maxElements, ub4 *elements, ub4) {
    std::string name(reinterpret_cast<const char *>(placeholder), std::size_t(length));
    if (name.starts_with(':'))
        name.erase(0, 1);
    // As the server: a name the statement does not hold is refused.
    bool known = false;
    for (const std::string &held : bm::sql::bindNames(bm::sql::tokenize(s->sql)))
        known = known || bm::sql::bindKey(held) == bm::sql::bindKey(name);
    if (!known)
        return fail(err, "ORA-01036: illegal variable name/number");
    if (type != SQLT_STR && type != SQLT_INT)
        return fail(err, "The stand-in client library binds text (SQLT_STR) and integers "
                         "(SQLT_INT) only.");
    if (type == SQLT_INT && size != sizeof(sb4))
        return fail(err, "ORA-01480: trailing null missing from STR bind value");
    if ((maxElements > 0) != (elements != nullptr))
        return fail(err, "ORA-01484: arrays can only be bound to PL/SQL statements");
    auto made = std::make_unique<Bind>();
    made->name = name;
    made->value = static_cast<char *>(value);
    made->size = size;
    made->type = type;
    made->indicator = static_cast<sb2 *>(indicator);
    made->lengths = lengths;
    made->maxElements = maxElements;
    made->elements = elements;
    *bind = made.get();
    s->binds.push_back(std::move(made));
    return OCI_SUCCESS;
}

FAKE_API sword OCIParamGet(const Stmt *s, ub4, Error *, void **param, ub4 position) {
    if (position < 1 || position > s->columns.size())
        return OCI_ERROR;
    *param = new Param{&s->columns[position - 1]};
    return OCI_SUCCESS;
}

FAKE_API sword OCIDefineByPos(Stmt *s, void **define, Error *err, ub4 position, void *buffer,
                              sb4 size, ub2 type, void *indicators, ub2 *lengths, ub2 *codes, ub4) {
    if (position < 1 || position > s->defines.size())
        return fail(err, "ORA-24334: no descriptor for this position");
    const Column &column = s->columns[position - 1];
    const bool lob = column.type == SQLT_CLOB || column.type == SQLT_BLOB;
    const bool binary = column.type == SQLT_IBFLOAT || column.type == SQLT_IBDOUBLE;
    // Conversions the client makes: anything but a locator, a cursor or an object to text, a
    // binary float or double to a C float or double as well.
    const bool convertible =
        column.type != SQLT_BFILEE && column.type != SQLT_RSET && column.type != SQLT_NTY;
    // A BFILE goes into file locators and a cursor into statement handles; an object needs the
    // object mode, which this stand-in does not have.
    const bool allowed =
        lob                          ? type == SQLT_CLOB || type == SQLT_BLOB
        : column.type == SQLT_BFILEE ? type == SQLT_BFILEE
        : column.type == SQLT_RSET
            ? type == SQLT_RSET
            : convertible &&
                  (type == SQLT_STR || (binary && (type == SQLT_BFLOAT || type == SQLT_BDOUBLE)));
    if (!allowed)
        return fail(err, "ORA-00932: inconsistent datatypes");
    s->defines[position - 1] = {buffer, size, type, static_cast<sb2 *>(indicators), lengths, codes};
    *define = &s->defines[position - 1];
    return OCI_SUCCESS;
}

namespace {

// A value as the server hands it for a column of the type described.
// (scratch holds a value changed on the way.)
std::optional<std::string_view>
servedText(const Column &column, std::optional<std::string_view> value, std::string &scratch) {
    if (!value)
        return std::nullopt;
    const std::string_view text = *value;
    // Oracle writes a NUMBER below 1 without its 0: ".5", "-.25".
    if (column.type == SQLT_NUM && (text.starts_with("0.") || text.starts_with("-0."))) {
        scratch.assign(text);
        scratch.erase(scratch.find('0'), 1);
        return scratch;
    }
    // A binary float or double as text: Oracle's scientific form.
    if (column.type == SQLT_IBFLOAT || column.type == SQLT_IBDOUBLE) {
        scratch = oracleBinaryText(std::strtod(std::string(text).c_str(), nullptr),
                                   column.type == SQLT_IBFLOAT);
        return scratch;
    }
    // "SS.FF" with no fractional digits leaves the point behind.
    if (column.type == SQLT_TIMESTAMP && column.precision == 0 && text.size() == 19) {
        scratch.assign(text);
        scratch += '.';
        return scratch;
    }
    return text;
}

} // namespace

FAKE_API sword OCIStmtFetch2(Stmt *s, Error *err, ub4 rows, ub2, sb4, ub4) {
    ++roundTrips;
    s->rowsFetched = 0;
    if (s->svc->dropped)
        return dropped(err);
    const Call call(s->svc);
    if (s->svc->pendingBreak.exchange(false))
        return fail(err, "ORA-01013: user requested cancel of current operation");
    if (!s->cursor)
        return fail(err, "ORA-24338: statement handle not executed");
    // A column left undefined is not fetched; a fetch with nothing defined is refused.
    if (std::none_of(s->defines.begin(), s->defines.end(),
                     [](const Define &d) { return d.buffer != nullptr; }))
        return fail(err, "ORA-24374: define not done before fetch or execute and fetch");
    try {
        ub4 n = 0;
        bool truncated = false;
        std::string scratch;
        while (n < rows) {
            if (s->batchRow >= s->batch->recordCount()) {
                if (s->ended)
                    break;
                readBatch(*s, std::max<std::size_t>(rows - n, 256));
                continue;
            }
            for (std::size_t i = 0; i < s->defines.size(); ++i) {
                const Define &d = s->defines[i];
                if (!d.buffer)
                    continue;
                const Column &column = s->columns[i];
                const auto cell = s->batch->cell(s->batchRow, static_cast<int>(i));
                const std::optional<std::string_view> value = servedText(column, cell, scratch);
                d.indicators[n] = value ? OCI_IND_NOTNULL : OCI_IND_NULL;
                if (d.codes)
                    d.codes[n] = value ? 0 : 1405;
                if (d.type == SQLT_BFILEE || d.type == SQLT_RSET) {
                    // The locator or handle is filled; nothing here reads it.
                } else if (d.type == SQLT_BDOUBLE || d.type == SQLT_BFLOAT) {
                    const double number =
                        cell ? std::strtod(std::string(*cell).c_str(), nullptr) : 0.0;
                    char *slot = static_cast<char *>(d.buffer) + std::size_t(n) * d.size;
                    if (d.type == SQLT_BDOUBLE)
                        std::memcpy(slot, &number, sizeof number);
                    else {
                        const auto single = static_cast<float>(number);
                        std::memcpy(slot, &single, sizeof single);
                    }
                } else if (d.type == SQLT_STR) {
                    char *slot = static_cast<char *>(d.buffer) + std::size_t(n) * d.size;
                    const std::size_t length =
                        value ? std::min<std::size_t>(value->size(), d.size - 1) : 0;
                    if (value) {
                        std::memcpy(slot, value->data(), length);
                        if (length < value->size()) {
                            // Cut: the indicator holds the whole length (-2 past sb2's range),
                            // the column's code 1406, the call a warning.
                            d.indicators[n] =
                                value->size() > 32767 ? sb2(-2) : static_cast<sb2>(value->size());
                            if (d.codes)
                                d.codes[n] = 1406;
                            truncated = true;
                        }
                    }
                    slot[length] = 0;
                    if (d.lengths)
                        d.lengths[n] = static_cast<ub2>(length);
                } else {
                    Lob *lob = static_cast<Lob **>(d.buffer)[n];
                    // A temporary LOB the locator held before stays counted until freed.
                    lob->temporary = value && column.temporary;
                    if (lob->temporary)
                        ++temporaryLobs;
                    lob->data = !value                ? std::string()
                                : d.type == SQLT_BLOB ? fromHex(*value)
                                                      : std::string(*value);
                    lob->position = 0;
                }
            }
            ++s->batchRow;
            ++n;
        }
        s->rowsFetched = n;
        s->rowCount += n;
        largestFetch = std::max<unsigned long>(largestFetch.load(), n);
        if (n < rows)
            return OCI_NO_DATA;
        return truncated ? info(err, "ORA-24345: A Truncation or null fetch error occurred")
                         : OCI_SUCCESS;
    } catch (const bm::AppError &e) {
        return fail(err, e.description());
    }
}

FAKE_API sword OCILobRead2(SvcCtx *svc, Error *err, Lob *lob, ub8 *bytes, ub8 *, ub8 offset,
                           void *buffer, ub8 size, ub1 piece, void *, void *, ub2, ub1) {
    ++roundTrips;
    if (svc->dropped)
        return dropped(err);
    if (piece == OCI_FIRST_PIECE || piece == 0)
        lob->position = offset > 0 ? offset - 1 : 0;
    const std::size_t n =
        std::min<std::size_t>({lob->data.size() - lob->position, std::size_t(size), kLobPiece});
    std::memcpy(buffer, lob->data.data() + lob->position, n);
    lob->position += n;
    *bytes = n;
    return lob->position < lob->data.size() ? OCI_NEED_DATA : OCI_SUCCESS;
}

namespace {
// Whether a break sent while no call runs waits for the next call (as a break sent out of band
// may) or is lost.
std::atomic<bool> breaksWait{true};
} // namespace

FAKE_API void fakeoci_breaks_wait(int on) {
    breaksWait = on != 0;
}

FAKE_API sword OCIBreak(void *handle, Error *) {
    auto *svc = static_cast<SvcCtx *>(handle);
    std::lock_guard lock(svc->callMutex);
    if (svc->calls > 0)
        svc->session->interrupt();
    else if (breaksWait)
        svc->pendingBreak = true;
    return OCI_SUCCESS;
}

FAKE_API sword OCIReset(void *handle, Error *) {
    static_cast<SvcCtx *>(handle)->pendingBreak = false;
    return OCI_SUCCESS;
}

namespace {

// Ends the transaction as OCITransCommit and OCITransRollback do.
sword endTransaction(SvcCtx *svc, Error *err, void (bm::db::EmbeddedSession::*end)()) {
    ++roundTrips;
    if (svc->dropped)
        return dropped(err);
    try {
        (svc->session.get()->*end)();
        return OCI_SUCCESS;
    } catch (const bm::AppError &e) {
        return fail(err, e.description());
    }
}

} // namespace

FAKE_API sword OCITransCommit(SvcCtx *svc, Error *err, ub4) {
    return endTransaction(svc, err, &bm::db::EmbeddedSession::commit);
}

FAKE_API sword OCITransRollback(SvcCtx *svc, Error *err, ub4) {
    return endTransaction(svc, err, &bm::db::EmbeddedSession::rollback);
}
