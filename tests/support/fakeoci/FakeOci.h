#pragma once

// Hooks of the stand-in Oracle client library, for tests and benchmarks that load it. The
// stand-in serves a file of the embedded engine named by BM_FAKEOCI_DATABASE; the service names
// it knows contain "ORCL" (an alias, host:port/ORCL or a descriptor naming it); every password
// but "tiger" is wrong; the user LOCKED is locked; the user NOALTER may not ALTER SESSION; the
// user EXPIRING logs on with ORA-28002 as a warning. A procedure is created "with compilation
// errors" (ORA-24344, a warning), since the stand-in compiles no PL/SQL; of PL/SQL it runs
// DBMS_OUTPUT's calls with literal text. A break sent while no call runs cancels the next call
// (ORA-01013) unless OCIReset comes first, or is lost (a mode).
//
// A column's heading picks the Oracle type it is described as when its prefix says so: CLOB_,
// TCLOB_ (a temporary CLOB), NCLOB_, BLOB_ (hex text served as bytes), RAW_, LRAW_ (LONG RAW),
// TS_ (TIMESTAMP(9)), TS0_ (TIMESTAMP(0)), TSTZ_, TSLTZ_, IYM_, IDS_, ROWID_, LONG_, CHAR_,
// NVC_, BF_ (BINARY_FLOAT), BD_ (BINARY_DOUBLE), BFILE_, CUR_ (a cursor), OBJ_ (an object of
// type SDO_GEOMETRY); otherwise NUMBER, DATE, RAW or VARCHAR2 by the values' type.

extern "C" {
// Every open connection fails from now on as a dropped network connection does (ORA-03113).
void fakeoci_drop_connections();
// Every open connection's server session ends: the next call fails with ORA-00603, an error
// the client knows only by the server's status.
void fakeoci_end_sessions();
// From now on (on), each execute waits as on a dead network, where a break has no effect, until
// hanging is switched off again.
void fakeoci_hang_calls(int on);
// Whether a break sent while no call runs waits for the next call, which it cancels unless
// OCIReset comes first (on, the start), or is lost (off).
void fakeoci_breaks_wait(int on);
// Executes waiting so.
unsigned long fakeoci_hung_calls();
// Temporary LOBs handed out by fetches and not yet freed.
long fakeoci_temporary_lobs();
// Statements prepared and not yet released.
unsigned long fakeoci_open_statements();
// Server sessions logged on and not yet logged off.
unsigned long fakeoci_open_connections();
// Round trips served so far: executes, array fetches and LOB reads.
unsigned long fakeoci_round_trips();
// The most rows one array fetch returned, and the largest piece one LOB read returned.
unsigned long fakeoci_largest_fetch();
}
