// The uninstaller's decisions that need no Windows: which folder and uninstall entry a
// program path stands for, and the text of the batch file that deletes that folder once
// the program has exited. Plain 8-bit strings (the ANSI code page), tested natively.
// A path whose folder is not a proper subfolder of a drive or share is refused, so the
// batch can never delete more than the program's own folder.
#pragma once

#include <string>

struct UninstallPlan {
  std::string programFolder;  // the program path without its last backslash and file name
  std::string entryName;      // last component of the folder: the uninstall entry's key name
};

// Splits the module path into folder and entry name. Returns false, leaving the plan
// empty, when deleting that folder would reach beyond the program's own folder: no drive
// or share, no folder at all, a drive or share root, empty or dot-only components, or
// characters no Windows file name holds (wildcards, quotes, control characters).
bool splitProgramPath(const std::string& programPath, UninstallPlan* plan);

// The six CR LF-terminated lines that wait for the program to be gone, then delete it, its
// folder with everything inside (read-only files too, and the subfolders "del /S" empties
// but leaves behind) and the batch itself. The program is deleted even when read-only, or
// the batch would wait for it forever. A '%' in a path is doubled, since the command
// interpreter would otherwise expand it.
std::string formatBatch(const std::string& programPath, const std::string& programFolder,
                        const std::string& batchPath);
