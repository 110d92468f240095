// Faults of the disk under the SQLite store, made on purpose: while an object of
// FaultyFiles lives, SQLite's default file system is a thin layer over the real one that
// fails the way a full disk, a read-only file or folder, or a failing drive does.
#pragma once

namespace platform::prefs_test {

enum class Fault {
  None,
  ReadOnlyFile,  // the store file opens for reading only
  ReadError,     // every read fails (an I/O error)
  DiskFull,      // every write fails (no space left)
  NoNewFiles,    // the folder cannot be written: no -wal or -shm file can be made
};

class FaultyFiles {
 public:
  FaultyFiles();   // installs the layer as SQLite's default
  ~FaultyFiles();  // puts the real one back
  FaultyFiles(const FaultyFiles&) = delete;
  FaultyFiles& operator=(const FaultyFiles&) = delete;

  // Applies to every file, from the next call SQLite makes on it.
  void Set(Fault fault);
};

}  // namespace platform::prefs_test
