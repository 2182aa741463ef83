// Path splitting and batch text of the uninstaller, free of any Windows call so the
// native unit tests check exactly what the Windows program writes. Only backslashes
// separate components: module paths never hold forward slashes, and a path that does is
// refused rather than guessed at.
#include "uninstaller/UninstallPlan.h"

namespace {

// Characters that cannot appear in a Windows path component; a path holding one was not
// produced by the system, and some of them (wildcards, quotes, line ends) would change
// what the batch deletes.
bool isForbidden(unsigned char c) {
  return c < 0x20 || c == '"' || c == '*' || c == '?' || c == '<' || c == '>' || c == '|' ||
         c == '/';
}

bool isDotsOnly(const std::string& component) {
  return component.find_first_not_of('.') == std::string::npos;
}

// Length of the root the path starts with: "X:" or "\\server\share"; 0 when it has none.
size_t rootLength(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':') {
    unsigned char letter = static_cast<unsigned char>(path[0]);
    bool isLetter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
    return isLetter ? 2 : 0;
  }
  if (path.compare(0, 2, "\\\\") != 0) return 0;
  size_t serverEnd = path.find('\\', 2);
  if (serverEnd == std::string::npos || serverEnd == 2) return 0;
  size_t shareEnd = path.find('\\', serverEnd + 1);
  if (shareEnd == serverEnd + 1) return 0;
  return shareEnd == std::string::npos ? path.size() : shareEnd;
}

void appendEscaped(std::string* out, const std::string& text) {
  for (char c : text) {
    if (c == '%') out->push_back('%');
    out->push_back(c);
  }
}

}  // namespace

bool splitProgramPath(const std::string& programPath, UninstallPlan* plan) {
  plan->programFolder.clear();
  plan->entryName.clear();
  for (char c : programPath) {
    if (isForbidden(static_cast<unsigned char>(c))) return false;
  }
  size_t root = rootLength(programPath);
  if (root == 0) return false;
  size_t lastSlash = programPath.rfind('\\');
  if (lastSlash == std::string::npos || lastSlash < root || lastSlash + 1 == programPath.size())
    return false;  // no file name after the folder
  // Every component between the root and the file name must be a real folder name; the
  // last one names the uninstall entry. A drive or share root has none and is refused.
  std::string folderPart = programPath.substr(root, lastSlash - root);
  if (folderPart.empty() || folderPart[0] != '\\') return false;
  std::string component;
  for (size_t i = 1; i <= folderPart.size(); ++i) {
    if (i == folderPart.size() || folderPart[i] == '\\') {
      if (component.empty() || isDotsOnly(component)) return false;
      if (i < folderPart.size()) component.clear();
    } else {
      component.push_back(folderPart[i]);
    }
  }
  plan->programFolder = programPath.substr(0, lastSlash);
  plan->entryName = component;
  return true;
}

std::string formatBatch(const std::string& programPath, const std::string& programFolder,
                        const std::string& batchPath) {
  std::string text;
  text += ":Repeat\r\ndel /F \"";
  appendEscaped(&text, programPath);
  text += "\"\r\nif exist \"";
  appendEscaped(&text, programPath);
  text += "\" goto Repeat\r\ndel \"";
  appendEscaped(&text, programFolder);
  text += "\\*.*\" /F /S /Q\r\nrmdir /S /Q \"";
  appendEscaped(&text, programFolder);
  text += "\"\r\ndel \"";
  appendEscaped(&text, batchPath);
  text += "\"\r\n";
  return text;
}
