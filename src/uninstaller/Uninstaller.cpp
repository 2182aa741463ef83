// The desktop uninstaller: removes its folder's entry from the list of installed software,
// then hands the deletion of itself and its whole folder to "\DelUS.bat", which retries at
// idle priority until this program has exited. Windowless and silent: every failure just
// ends the run, and nothing at all is deleted when the program's folder is a drive or
// share root, or when the batch cannot be written whole.
#include <windows.h>

#include "uninstaller/UninstallPlan.h"

namespace {

const char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char kBatchPath[] = "\\DelUS.bat";
const DWORD kMaxKeyName = 260;

// The command interpreter reads a batch in the OEM code page while the paths come in the
// ANSI one; a path with letters outside ASCII is converted so it names the same files.
// A path whose letters the OEM code page lacks stays as it is: the batch then misses its
// files, whereas the '?' the conversion puts in their place would be a wildcard.
std::string toBatchCodePage(const std::string& ansi) {
  std::string oem(ansi);
  std::string back(ansi);
  if (ansi.empty()) return oem;
  if (!CharToOemBuffA(ansi.c_str(), &oem[0], static_cast<DWORD>(ansi.size()))) return ansi;
  if (!OemToCharBuffA(oem.c_str(), &back[0], static_cast<DWORD>(oem.size()))) return ansi;
  return back == ansi ? oem : ansi;
}

// Writes the whole text or reports failure; a batch cut short could delete something
// else than the lines it was meant to hold.
bool writeBatch(const std::string& text) {
  HANDLE file = CreateFileA(kBatchPath, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, NULL);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL wrote = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, NULL);
  BOOL closed = CloseHandle(file);
  if (wrote && closed && written == text.size()) return true;
  DeleteFileA(kBatchPath);
  return false;
}

}  // namespace

// Deletes the key `name` below `parent` with all its subkeys, depth first. Stops at the
// first failure, leaving the rest in place. An empty name would open the parent itself
// and take every sibling entry with it, so it is refused.
bool deleteKeyTree(HKEY parent, const char* name) {
  if (name == NULL || name[0] == '\0') return false;
  HKEY key;
  if (RegOpenKeyExA(parent, name, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
  char child[kMaxKeyName + 1];
  for (;;) {
    DWORD length = sizeof child;
    if (RegEnumKeyExA(key, 0, child, &length, NULL, NULL, NULL, NULL) != ERROR_SUCCESS) break;
    if (!deleteKeyTree(key, child)) {
      RegCloseKey(key);
      return false;
    }
  }
  RegCloseKey(key);
  return RegDeleteKeyA(parent, name) == ERROR_SUCCESS;
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // A path cut off by a short buffer would name a parent folder; it is read whole or not
  // at all.
  static char modulePath[32768];
  DWORD length = GetModuleFileNameA(NULL, modulePath, sizeof modulePath);
  if (length == 0 || length >= sizeof modulePath) return 0;
  const std::string programPath(modulePath, length);
  UninstallPlan plan;
  if (!splitProgramPath(programPath, &plan)) return 0;

  HKEY parent;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_CREATE_SUB_KEY | KEY_QUERY_VALUE,
                    &parent) == ERROR_SUCCESS) {
    deleteKeyTree(parent, plan.entryName.c_str());
    RegCloseKey(parent);
  }

  const std::string text = formatBatch(toBatchCodePage(programPath),
                                       toBatchCodePage(plan.programFolder), kBatchPath);
  if (!writeBatch(text)) return 0;

  STARTUPINFOA startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process;
  char commandLine[] = "\\DelUS.bat";
  if (!CreateProcessA(NULL, commandLine, NULL, NULL, FALSE, IDLE_PRIORITY_CLASS | CREATE_SUSPENDED,
                      NULL, "\\", &startup, &process)) {
    // Left behind, the batch would delete the folder whenever someone opened it.
    DeleteFileA(kBatchPath);
    return 0;
  }
  // The batch may only run once this program is gone: it idles while we finish at the
  // highest priority.
  SetThreadPriority(process.hThread, THREAD_PRIORITY_IDLE);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
  SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
  CloseHandle(process.hProcess);
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  return 0;
}
