/*
 * Wraps SQLite's default file system in a layer that can be told to fail. The constructor copies
 * the real sqlite3_vfs, replaces a few entries and registers the copy as the default. From then on
 * SQLite opens files through Open, which places the real file behind ours and hands out g_methods,
 * and each of those methods forwards to the real file unless g_fault asks for an error. This state
 * is shared by the whole process, so only one FaultyFiles should live at a time.
 */
#include "faulty_files.h"

#include <sqlite3.h>

#include <atomic>

namespace platform::prefs_test {

namespace {

// Atomic because SQLite may be working on another thread while a test changes the fault.
std::atomic<Fault> g_fault{Fault::None};
sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_layer;
sqlite3_io_methods g_methods;

// Our file, with the real one right behind it in the same block.
struct File {
  // Must stay first: SQLite only knows sqlite3_file pointers, and the casts to File rely on both
  // having the same address.
  sqlite3_file base;
  sqlite3_file* real;
};

sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
const sqlite3_io_methods& RealMethods(sqlite3_file* f) { return *Real(f)->pMethods; }

int Close(sqlite3_file* f) { return RealMethods(f).xClose(Real(f)); }
int Read(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
  // Fails before the real file is touched, so the file itself stays undamaged and reads work again
  // once the fault is cleared.
  if (g_fault == Fault::ReadError) return SQLITE_IOERR_READ;
  return RealMethods(f).xRead(Real(f), buffer, amount, offset);
}
int Write(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
  if (g_fault == Fault::DiskFull) return SQLITE_FULL;
  return RealMethods(f).xWrite(Real(f), buffer, amount, offset);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) { return RealMethods(f).xTruncate(Real(f), size); }
int Sync(sqlite3_file* f, int flags) { return RealMethods(f).xSync(Real(f), flags); }
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return RealMethods(f).xFileSize(Real(f), size); }
int Lock(sqlite3_file* f, int level) { return RealMethods(f).xLock(Real(f), level); }
int Unlock(sqlite3_file* f, int level) { return RealMethods(f).xUnlock(Real(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) { return RealMethods(f).xCheckReservedLock(Real(f), out); }
int FileControl(sqlite3_file* f, int op, void* arg) { return RealMethods(f).xFileControl(Real(f), op, arg); }
int SectorSize(sqlite3_file* f) { return RealMethods(f).xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return RealMethods(f).xDeviceCharacteristics(Real(f)); }
int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
  // The unix file system makes the -shm file here, not through xOpen.
  if (g_fault == Fault::NoNewFiles) return SQLITE_CANTOPEN;
  return RealMethods(f).xShmMap(Real(f), page, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) { return RealMethods(f).xShmLock(Real(f), offset, n, flags); }
void ShmBarrier(sqlite3_file* f) { RealMethods(f).xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) { return RealMethods(f).xShmUnmap(Real(f), deleteFlag); }
int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
  return RealMethods(f).xFetch(Real(f), offset, amount, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) { return RealMethods(f).xUnfetch(Real(f), offset, p); }

int Open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  File* file = reinterpret_cast<File*>(f);
  // The memory just past our struct, which exists because szOsFile was enlarged in the
  // constructor. With 16 bytes for File and 120 for the real file, SQLite would allocate 136.
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  // Cleared so that the check after xOpen can tell whether the real layer set it.
  file->real->pMethods = nullptr;
  f->pMethods = nullptr;
  // Read once, so that a change from another thread cannot fall between the two checks.
  const Fault fault = g_fault;
  if (fault == Fault::NoNewFiles && (flags & SQLITE_OPEN_WAL)) return SQLITE_CANTOPEN;
  if (fault == Fault::ReadOnlyFile && (flags & SQLITE_OPEN_MAIN_DB)) {
    // Both other flags have to go, since SQLite allows just one access mode and CREATE only goes
    // with READWRITE.
    flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
  }
  int rc = g_real->xOpen(g_real, name, file->real, flags, outFlags);
  // Unix files have every method up to version 3.
  if (file->real->pMethods != nullptr) f->pMethods = &g_methods;
  return rc;
}

int Delete(sqlite3_vfs*, const char* name, int syncDir) { return g_real->xDelete(g_real, name, syncDir); }
int Access(sqlite3_vfs*, const char* name, int flags, int* out) { return g_real->xAccess(g_real, name, flags, out); }
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return g_real->xFullPathname(g_real, name, size, out);
}

}  // namespace

FaultyFiles::FaultyFiles() {
  if (g_real == nullptr) {
    // Looked up on the first construction only, while the default is still the real system.
    // Wrapping the layer in itself would make every call recurse without end.
    g_real = sqlite3_vfs_find(nullptr);
    // Entries not replaced below, such as those for time and randomness, keep pointing at the real
    // functions.
    g_layer = *g_real;
    g_layer.pNext = nullptr;
    g_layer.zName = "somersault-faulty";
    g_layer.szOsFile = static_cast<int>(sizeof(File)) + g_real->szOsFile;
    g_layer.xOpen = Open;
    g_layer.xDelete = Delete;
    g_layer.xAccess = Access;
    g_layer.xFullPathname = FullPathname;
    // The 3 is the interface version, which tells SQLite that the shared memory and fetch methods
    // are present. The order must match the struct's fields.
    g_methods = {3,        Close,  Read,       Write,   Truncate,    Sync,       FileSize,
                 Lock,     Unlock, CheckReservedLock, FileControl, SectorSize, DeviceCharacteristics,
                 ShmMap,   ShmLock, ShmBarrier, ShmUnmap, Fetch,       Unfetch};
  }
  g_fault = Fault::None;
  sqlite3_vfs_register(&g_layer, 1);
}

FaultyFiles::~FaultyFiles() {
  // Files still open keep using g_methods, so the fault is cleared for them first.
  g_fault = Fault::None;
  sqlite3_vfs_register(g_real, 1);
  sqlite3_vfs_unregister(&g_layer);
}

void FaultyFiles::Set(Fault fault) { g_fault = fault; }

}  // namespace platform::prefs_test
