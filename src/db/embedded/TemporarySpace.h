#pragma once

// The temporary files the engine writes for a statement (sorts, temporary tables, statement
// journals) are counted, and past a limit a write fails, which the statement reports as Oracle
// does when its temporary tablespace is full (ORA-01652). So a runaway sort ends with an error
// instead of filling the disk.

#include <cstdint>
#include <string>

namespace bm::db {

// The bytes the temporary files open at one time may hold; 0 sets the default (4 GiB).
void setTemporarySpaceLimit(std::uint64_t bytes);
std::uint64_t temporarySpaceLimit();

// The name of the SQLite file layer that counts them, registered on first use.
const char *countingFileLayer();

// Whether a write was refused for the limit since the last call (and forgets it): the
// statement's "disk is full" is then this limit's.
bool temporarySpaceExhausted();

// Oracle's error for it, with what the limit is and where it is set.
std::string temporarySpaceMessage();

} // namespace bm::db
