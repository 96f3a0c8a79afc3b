/*
 * Counts the bytes that SQLite's temporary files (temporary databases and journals, transient
 * databases, subjournals) grow to, against one limit for the whole process, by wrapping the
 * default file layer. countingFileLayer registers the wrapper once; each file's counting record
 * sits just before the real file's record in the one allocation SQLite makes. A write that would
 * pass the limit fails with SQLITE_FULL and sets a flag on that thread, which
 * temporarySpaceExhausted reads and clears so the caller can report temporarySpaceMessage instead.
 * Truncating and closing give counted bytes back; every other call goes straight to the real file.
 */
#include "db/embedded/TemporarySpace.h"

#include <atomic>
#include <mutex>
#include <sqlite3.h>

namespace bm::db {

namespace {

// 4 << 30 bytes is 4 GiB, used until a nonzero limit is set.
constexpr std::uint64_t kDefaultLimit = std::uint64_t{4} << 30;

// Shared by every connection and thread using the layer; inUse is the sum of the counted sizes of
// all open counted files.
std::atomic<std::uint64_t> limit{kDefaultLimit};
std::atomic<std::uint64_t> inUse{0};
// Per thread, so only the thread whose write was refused sees the flag.
thread_local bool exhausted = false;

// Files opened with none of these flags (main database, its journal, WAL) pass through the layer
// uncounted.
constexpr int kTemporaryFiles = SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL |
                                SQLITE_OPEN_TRANSIENT_DB | SQLITE_OPEN_SUBJOURNAL;

// A file of the layer: the real file follows it in the same allocation.
struct CountedFile {
    // Must stay first, so the sqlite3_file pointer SQLite passes in can be cast to CountedFile.
    sqlite3_file base;
    bool counted;
    // The furthest end counted so far, not the real size: writing 0–4096 then 0–1024 counts 4096
    // once.
    std::uint64_t size; // the bytes counted for it
    // Points just past this record; szOsFile is set to this record's size plus the real file's, so
    // the real record fits there.
    sqlite3_file *real() { return reinterpret_cast<sqlite3_file *>(this + 1); }
};

CountedFile *counted(sqlite3_file *file) {
    return reinterpret_cast<CountedFile *>(file);
}

sqlite3_vfs *realLayer(sqlite3_vfs *vfs) {
    return static_cast<sqlite3_vfs *>(vfs->pAppData);
}

// Takes room for a file to grow to `end`; false when the limit does not allow it.
bool grow(CountedFile *file, std::uint64_t end) {
    // Uncounted files, and writes that end within the counted size, need no room.
    if (!file->counted || end <= file->size)
        return true;
    const std::uint64_t more = end - file->size;
    std::uint64_t now = inUse.load();
    do {
        if (now + more > limit.load()) {
            exhausted = true;
            return false;
        }
    } while (!inUse.compare_exchange_weak(now, now + more));
    file->size = end;
    return true;
}

// Gives back only bytes below the counted size; a cut past it changes nothing.
void shrink(CountedFile *file, std::uint64_t end) {
    if (file->counted && end < file->size) {
        inUse -= file->size - end;
        file->size = end;
    }
}

int fileClose(sqlite3_file *file) {
    CountedFile *f = counted(file);
    // Closing returns all of the file's counted bytes to the shared total.
    shrink(f, 0);
    return f->real()->pMethods ? f->real()->pMethods->xClose(f->real()) : SQLITE_OK;
}
int fileRead(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset) {
    return counted(file)->real()->pMethods->xRead(counted(file)->real(), buffer, amount, offset);
}
int fileWrite(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset) {
    CountedFile *f = counted(file);
    // Kept so a failed real write returns exactly the room this write took.
    const std::uint64_t before = f->size;
    if (!grow(f, static_cast<std::uint64_t>(offset) + static_cast<std::uint64_t>(amount)))
        return SQLITE_FULL;
    const int rc = f->real()->pMethods->xWrite(f->real(), buffer, amount, offset);
    if (rc != SQLITE_OK)
        shrink(f, before);
    return rc;
}
int fileTruncate(sqlite3_file *file, sqlite3_int64 size) {
    CountedFile *f = counted(file);
    // Bytes are given back only after the real truncate succeeds.
    const int rc = f->real()->pMethods->xTruncate(f->real(), size);
    if (rc == SQLITE_OK)
        shrink(f, static_cast<std::uint64_t>(size));
    return rc;
}
int fileSync(sqlite3_file *file, int flags) {
    return counted(file)->real()->pMethods->xSync(counted(file)->real(), flags);
}
int fileSize(sqlite3_file *file, sqlite3_int64 *size) {
    return counted(file)->real()->pMethods->xFileSize(counted(file)->real(), size);
}
int fileLock(sqlite3_file *file, int level) {
    return counted(file)->real()->pMethods->xLock(counted(file)->real(), level);
}
int fileUnlock(sqlite3_file *file, int level) {
    return counted(file)->real()->pMethods->xUnlock(counted(file)->real(), level);
}
int fileCheckReservedLock(sqlite3_file *file, int *out) {
    return counted(file)->real()->pMethods->xCheckReservedLock(counted(file)->real(), out);
}
int fileControl(sqlite3_file *file, int op, void *argument) {
    return counted(file)->real()->pMethods->xFileControl(counted(file)->real(), op, argument);
}
int fileSectorSize(sqlite3_file *file) {
    return counted(file)->real()->pMethods->xSectorSize(counted(file)->real());
}
int fileDeviceCharacteristics(sqlite3_file *file) {
    return counted(file)->real()->pMethods->xDeviceCharacteristics(counted(file)->real());
}
// Shared-memory calls on a real file of version below 2, or lacking them, fail for map and lock
// while unmap and barrier do nothing.
int fileShmMap(sqlite3_file *file, int region, int size, int extend, void volatile **out) {
    const sqlite3_io_methods *m = counted(file)->real()->pMethods;
    return m->iVersion >= 2 && m->xShmMap
               ? m->xShmMap(counted(file)->real(), region, size, extend, out)
               : SQLITE_IOERR_SHMMAP;
}
int fileShmLock(sqlite3_file *file, int offset, int n, int flags) {
    const sqlite3_io_methods *m = counted(file)->real()->pMethods;
    return m->iVersion >= 2 && m->xShmLock ? m->xShmLock(counted(file)->real(), offset, n, flags)
                                           : SQLITE_IOERR_SHMLOCK;
}
void fileShmBarrier(sqlite3_file *file) {
    const sqlite3_io_methods *m = counted(file)->real()->pMethods;
    if (m->iVersion >= 2 && m->xShmBarrier)
        m->xShmBarrier(counted(file)->real());
}
int fileShmUnmap(sqlite3_file *file, int deleteFlag) {
    const sqlite3_io_methods *m = counted(file)->real()->pMethods;
    return m->iVersion >= 2 && m->xShmUnmap ? m->xShmUnmap(counted(file)->real(), deleteFlag)
                                            : SQLITE_OK;
}
// With no real xFetch, a null pointer and SQLITE_OK tell SQLite no mapping is offered, so it reads
// through xRead.
int fileFetch(sqlite3_file *file, sqlite3_int64 offset, int amount, void **out) {
    const sqlite3_io_methods *m = counted(file)->real()->pMethods;
    if (m->iVersion >= 3 && m->xFetch)
        return m->xFetch(counted(file)->real(), offset, amount, out);
    *out = nullptr;
    return SQLITE_OK;
}
int fileUnfetch(sqlite3_file *file, sqlite3_int64 offset, void *pointer) {
    const sqlite3_io_methods *m = counted(file)->real()->pMethods;
    return m->iVersion >= 3 && m->xUnfetch ? m->xUnfetch(counted(file)->real(), offset, pointer)
                                           : SQLITE_OK;
}

// Version 3, so SQLite may call the shared-memory and fetch methods; each one checks the real
// file's own version before forwarding.
const sqlite3_io_methods kFileMethods = {3,
                                         fileClose,
                                         fileRead,
                                         fileWrite,
                                         fileTruncate,
                                         fileSync,
                                         fileSize,
                                         fileLock,
                                         fileUnlock,
                                         fileCheckReservedLock,
                                         fileControl,
                                         fileSectorSize,
                                         fileDeviceCharacteristics,
                                         fileShmMap,
                                         fileShmLock,
                                         fileShmBarrier,
                                         fileShmUnmap,
                                         fileFetch,
                                         fileUnfetch};

// Whether a file is counted is fixed here from its open flags; the real record's methods are
// cleared first so that, after the open, it is known whether the real layer set them.
int layerOpen(sqlite3_vfs *vfs, const char *name, sqlite3_file *file, int flags, int *outFlags) {
    CountedFile *f = counted(file);
    f->counted = (flags & kTemporaryFiles) != 0;
    f->size = 0;
    f->real()->pMethods = nullptr;
    const int rc = realLayer(vfs)->xOpen(realLayer(vfs), name, f->real(), flags, outFlags);
    // SQLite calls xClose whenever pMethods is set, even after a failed open.
    file->pMethods = f->real()->pMethods ? &kFileMethods : nullptr;
    return rc;
}
// The layer's other calls go to the real layer kept in pAppData, unchanged.
int layerDelete(sqlite3_vfs *vfs, const char *name, int syncDirectory) {
    return realLayer(vfs)->xDelete(realLayer(vfs), name, syncDirectory);
}
int layerAccess(sqlite3_vfs *vfs, const char *name, int flags, int *out) {
    return realLayer(vfs)->xAccess(realLayer(vfs), name, flags, out);
}
int layerFullPathname(sqlite3_vfs *vfs, const char *name, int size, char *out) {
    return realLayer(vfs)->xFullPathname(realLayer(vfs), name, size, out);
}
void *layerDlOpen(sqlite3_vfs *vfs, const char *name) {
    return realLayer(vfs)->xDlOpen(realLayer(vfs), name);
}
void layerDlError(sqlite3_vfs *vfs, int size, char *out) {
    realLayer(vfs)->xDlError(realLayer(vfs), size, out);
}
void (*layerDlSym(sqlite3_vfs *vfs, void *handle, const char *symbol))(void) {
    return realLayer(vfs)->xDlSym(realLayer(vfs), handle, symbol);
}
void layerDlClose(sqlite3_vfs *vfs, void *handle) {
    realLayer(vfs)->xDlClose(realLayer(vfs), handle);
}
int layerRandomness(sqlite3_vfs *vfs, int size, char *out) {
    return realLayer(vfs)->xRandomness(realLayer(vfs), size, out);
}
int layerSleep(sqlite3_vfs *vfs, int microseconds) {
    return realLayer(vfs)->xSleep(realLayer(vfs), microseconds);
}
int layerCurrentTime(sqlite3_vfs *vfs, double *out) {
    return realLayer(vfs)->xCurrentTime(realLayer(vfs), out);
}
// The real layer may lack xGetLastError; 0 is returned then.
int layerGetLastError(sqlite3_vfs *vfs, int size, char *out) {
    return realLayer(vfs)->xGetLastError ? realLayer(vfs)->xGetLastError(realLayer(vfs), size, out)
                                         : 0;
}
int layerCurrentTimeInt64(sqlite3_vfs *vfs, sqlite3_int64 *out) {
    return realLayer(vfs)->xCurrentTimeInt64(realLayer(vfs), out);
}

} // namespace

// Zero restores the default. Counted bytes are untouched, so a limit below what is in use refuses
// all growth until files shrink or close.
void setTemporarySpaceLimit(std::uint64_t bytes) {
    limit = bytes == 0 ? kDefaultLimit : bytes;
}

std::uint64_t temporarySpaceLimit() {
    return limit;
}

// Registers the wrapper around whatever layer is the default at the first call, and only once; the
// second argument 0 keeps it from becoming the default, so a connection gets counting only by
// naming it. The layer is static so it outlives the registration.
const char *countingFileLayer() {
    static constexpr const char *kName = "brindlemark-counted";
    static std::once_flag registered;
    std::call_once(registered, [] {
        sqlite3_vfs *real = sqlite3_vfs_find(nullptr);
        static sqlite3_vfs layer{};
        // Version 2: the wrapper offers xCurrentTimeInt64 but none of the version-3 system-call
        // methods.
        layer.iVersion = 2;
        layer.szOsFile = static_cast<int>(sizeof(CountedFile)) + real->szOsFile;
        layer.mxPathname = real->mxPathname;
        layer.zName = kName;
        layer.pAppData = real;
        layer.xOpen = layerOpen;
        layer.xDelete = layerDelete;
        layer.xAccess = layerAccess;
        layer.xFullPathname = layerFullPathname;
        layer.xDlOpen = layerDlOpen;
        layer.xDlError = layerDlError;
        layer.xDlSym = layerDlSym;
        layer.xDlClose = layerDlClose;
        layer.xRandomness = layerRandomness;
        layer.xSleep = layerSleep;
        layer.xCurrentTime = layerCurrentTime;
        layer.xGetLastError = layerGetLastError;
        // Offered only when the real layer has it to forward to.
        layer.xCurrentTimeInt64 = real->iVersion >= 2 ? layerCurrentTimeInt64 : nullptr;
        sqlite3_vfs_register(&layer, 0);
    });
    return kName;
}

// Reading clears the flag, so each refusal is reported once.
bool temporarySpaceExhausted() {
    const bool was = exhausted;
    exhausted = false;
    return was;
}

// The limit is shown in MB by shifting out 20 bits: the default 4 << 30 shows as 4096.
std::string temporarySpaceMessage() {
    return "ORA-01652: unable to extend temp segment by 128 in tablespace TEMP (the statement's "
           "temporary files passed the embedded engine's limit of " +
           std::to_string(limit.load() >> 20) +
           " MB; the limit is TempSpaceLimitMB under [Results] in the program's settings)";
}

} // namespace bm::db
