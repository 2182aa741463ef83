// Replacing a file whole: every file the game writes (templates, the score list, and
// any later file of the player's) goes through writeFileAtomically, so a crash, a kill
// or a full disk at any moment leaves either the old file or the new one, never a cut
// one. Not for files inside archives; durability across a power cut is not promised.
#pragma once

#include <cstddef>

#include "platform/Text.h"

// Writes the bytes to this process's temporary beside path, forces them to storage and
// renames the temporary over path. False, with the old file untouched, when the file
// is read-only or the temporary cannot be made, written or renamed. Temporaries that
// processes which are gone left beside path are removed first.
bool writeFileAtomically(os::WStringView path, const void* bytes, size_t size);

// The temporary this process writes for path: path + ".~save" + the process tag. One
// name per process, so concurrent savers never share one and a killed saver's
// leftover can be told stale by its tag.
os::WString atomicTemporaryPath(os::WStringView path);

// Removes the temporaries of path left by processes that no longer run (never this
// process's own, never a running saver's). Called by every save.
void removeStaleTemporaries(os::WStringView path);
