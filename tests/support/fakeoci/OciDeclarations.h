#pragma once

// The client library's interface as Oracle documents it (oratypes.h, oci.h, ocidfn.h, oro.h):
// the stand-in's own reading, kept apart from the engine's, so that the engine's tests check the
// engine against Oracle's numbers and not against themselves. Oracle's names are kept.

#include <cstddef>

namespace fakeoci {

using ub1 = unsigned char;
using sb1 = signed char;
using ub2 = unsigned short;
using sb2 = signed short;
using ub4 = unsigned int;
using sb4 = signed int;
using ub8 = unsigned long; // oraub8 on LP64
using sword = int;
using boolean = int;
using OraText = unsigned char;

// Return codes.
inline constexpr sword OCI_SUCCESS = 0;
// Success that still carries a diagnostic, as the warnings ORA-28002 on logon and ORA-24344 on
// creating a procedure do.
inline constexpr sword OCI_SUCCESS_WITH_INFO = 1;
inline constexpr sword OCI_NEED_DATA = 99;
// Returned, among other cases, when a fetch finds no further rows.
inline constexpr sword OCI_NO_DATA = 100;
inline constexpr sword OCI_ERROR = -1;
inline constexpr sword OCI_INVALID_HANDLE = -2;

// Modes.
inline constexpr ub4 OCI_COMMIT_ON_SUCCESS = 0x20;
inline constexpr ub1 OCI_ONE_PIECE = 0;
// ONE_PIECE reads a LOB in a single call; FIRST_PIECE starts a piecewise read, which continues
// while calls return OCI_NEED_DATA.
inline constexpr ub1 OCI_FIRST_PIECE = 1;

// Handle and descriptor types.
inline constexpr ub4 OCI_HTYPE_ENV = 1;
inline constexpr ub4 OCI_HTYPE_ERROR = 2;
inline constexpr ub4 OCI_HTYPE_SVCCTX = 3;
inline constexpr ub4 OCI_HTYPE_STMT = 4;
inline constexpr ub4 OCI_HTYPE_SERVER = 8;
inline constexpr ub4 OCI_DTYPE_LOB = 50;
inline constexpr ub4 OCI_DTYPE_PARAM = 53;
inline constexpr ub4 OCI_DTYPE_FILE = 56;

// Attributes.
inline constexpr ub4 OCI_ATTR_DATA_SIZE = 1;
inline constexpr ub4 OCI_ATTR_DATA_TYPE = 2;
inline constexpr ub4 OCI_ATTR_NAME = 4;
inline constexpr ub4 OCI_ATTR_SERVER = 6;
inline constexpr ub4 OCI_ATTR_TYPE_NAME = 8;
inline constexpr ub4 OCI_ATTR_ROW_COUNT = 9;
inline constexpr ub4 OCI_ATTR_PREFETCH_ROWS = 11;
inline constexpr ub4 OCI_ATTR_FSPRECISION = 16;
inline constexpr ub4 OCI_ATTR_PARAM_COUNT = 18;
inline constexpr ub4 OCI_ATTR_STMT_TYPE = 24;
inline constexpr ub4 OCI_ATTR_CHARSET_FORM = 32;
// Read from a server handle, it yields OCI_SERVER_NORMAL or OCI_SERVER_NOT_CONNECTED; a session
// ended by fakeoci_end_sessions is known to the client only through this value.
inline constexpr ub4 OCI_ATTR_SERVER_STATUS = 143;
inline constexpr ub4 OCI_ATTR_ROWS_FETCHED = 197;
inline constexpr ub4 OCI_ATTR_CHAR_SIZE = 286;

inline constexpr ub4 OCI_SERVER_NOT_CONNECTED = 0;
inline constexpr ub4 OCI_SERVER_NORMAL = 1;

// Statement types (OCI_ATTR_STMT_TYPE).
inline constexpr ub2 OCI_STMT_SELECT = 1;
inline constexpr ub2 OCI_STMT_UPDATE = 2;
inline constexpr ub2 OCI_STMT_DELETE = 3;
inline constexpr ub2 OCI_STMT_INSERT = 4;
inline constexpr ub2 OCI_STMT_CREATE = 5;
inline constexpr ub2 OCI_STMT_DROP = 6;
inline constexpr ub2 OCI_STMT_ALTER = 7;
inline constexpr ub2 OCI_STMT_BEGIN = 8;
inline constexpr ub2 OCI_STMT_DECLARE = 9;
inline constexpr ub2 OCI_STMT_CALL = 10;
inline constexpr ub2 OCI_STMT_MERGE = 16;
inline constexpr ub2 OCI_STMT_ROLLBACK = 17;
inline constexpr ub2 OCI_STMT_COMMIT = 21;

// Character set forms.
inline constexpr ub1 SQLCS_IMPLICIT = 1;
inline constexpr ub1 SQLCS_NCHAR = 2;

// Indicators.
inline constexpr sb2 OCI_IND_NOTNULL = 0;
// An indicator of -1 marks a NULL bind or fetched value; 0 marks a value that is present.
inline constexpr sb2 OCI_IND_NULL = -1;

// External data types.
inline constexpr ub2 SQLT_CHR = 1;
inline constexpr ub2 SQLT_NUM = 2;
inline constexpr ub2 SQLT_INT = 3;
inline constexpr ub2 SQLT_STR = 5;
inline constexpr ub2 SQLT_LNG = 8;
inline constexpr ub2 SQLT_DAT = 12;
inline constexpr ub2 SQLT_BFLOAT = 21;
inline constexpr ub2 SQLT_BDOUBLE = 22;
inline constexpr ub2 SQLT_BIN = 23;
inline constexpr ub2 SQLT_LBI = 24;
inline constexpr ub2 SQLT_AFC = 96;
inline constexpr ub2 SQLT_IBFLOAT = 100;
inline constexpr ub2 SQLT_IBDOUBLE = 101;
// ROWID descriptor, the type a ROWID_ column is described as.
inline constexpr ub2 SQLT_RDD = 104;
// Named object type, the type an OBJ_ column is described as; its name, such as SDO_GEOMETRY,
// comes from OCI_ATTR_TYPE_NAME.
inline constexpr ub2 SQLT_NTY = 108;
inline constexpr ub2 SQLT_CLOB = 112;
inline constexpr ub2 SQLT_BLOB = 113;
inline constexpr ub2 SQLT_BFILEE = 114;
// Result-set cursor, the type a CUR_ column is described as.
inline constexpr ub2 SQLT_RSET = 116;
inline constexpr ub2 SQLT_TIMESTAMP = 187;
inline constexpr ub2 SQLT_TIMESTAMP_TZ = 188;
inline constexpr ub2 SQLT_INTERVAL_YM = 189;
inline constexpr ub2 SQLT_INTERVAL_DS = 190;
inline constexpr ub2 SQLT_TIMESTAMP_LTZ = 232;

} // namespace fakeoci
