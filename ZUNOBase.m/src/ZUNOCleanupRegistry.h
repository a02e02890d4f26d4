#ifndef ZUNO_CLEANUP_REGISTRY_H
#define ZUNO_CLEANUP_REGISTRY_H

#include "ZUNOFilePath.h"

// Files that must not outlive the process (temporary files, unfinished
// output files), kept where a signal handler can reach them without locks
// or allocation. The registry is process-wide by nature: a signal ends the
// whole process.
namespace zuno_cleanup {

// A slot number for Unregister, or -1 when the registry is full (the file
// then simply is not removed on a signal). Owners register a name just before
// they make the file, so that no moment passes with the file there and not
// known, and unregister it at once when it could not be made (a name already
// taken is not expected: the names carry about 95 random bits).
int Register(const ZUNOFilePath& path);
void Unregister(int slot);

// Folders a program made, removed after the files when they are empty by
// then. Same slot rules as above.
int RegisterFolder(const ZUNOFilePath& path);
void UnregisterFolder(int slot);

// Removes every registered file, then every registered folder that is empty
// (children before parents). Async-signal-safe (only unlink/rmdir or their
// Windows calls, on strings prepared in advance).
void RemoveAll();

}  // namespace zuno_cleanup

#endif
