#include <windows.h>

#include "engine/core/folder_list.h"

bool ListFolderFiles(const char* folder, std::vector<std::string>* names) {
  names->clear();
  if (!folder) return false;
  std::string pattern(folder);
  // A trailing separator is a lead byte's partner only when the byte before is a lead byte.
  bool endsInSeparator = false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(pattern[i]);
    if (c >= 0x81 && i + 1 < pattern.size()) {
      ++i;
      endsInSeparator = false;
      continue;
    }
    endsInSeparator = (c == '\\' || c == '/');
  }
  if (!pattern.empty() && !endsInSeparator) pattern += '\\';
  pattern += "*.*";
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  do {
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    names->push_back(name);
  } while (FindNextFileA(find, &data));
  FindClose(find);
  return true;
}
