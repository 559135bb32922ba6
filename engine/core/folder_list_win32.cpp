#include <windows.h>

#include "engine/core/folder_list.h"
#include "engine/util/fileutil.h"

bool ListFolderFiles(const char* folder, std::vector<std::string>* names) {
  names->clear();
  if (!folder) return false;
  std::string pattern(folder);
  if (!pattern.empty() && !EndsInFolderSeparator(pattern.data(), pattern.size())) pattern += '\\';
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
