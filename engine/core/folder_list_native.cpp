// The native build's folder listing; the windows build has its own in folder_list_win32.cpp.
#include <dirent.h>
#include <sys/stat.h>

#include "engine/core/folder_list.h"
#include "engine/util/util_platform.h"

bool ListFolderFiles(const char* folder, std::vector<std::string>* names) {
  names->clear();
  if (!folder) return false;
  std::string path = UtilNativePath(folder);
  if (path.empty()) path = ".";
  if (path.back() != '/') path += '/';
  DIR* dir = opendir(path.c_str());
  if (!dir) return false;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info;
    if (stat((path + name).c_str(), &info) != 0 || S_ISDIR(info.st_mode)) continue;
    names->push_back(name);
  }
  closedir(dir);
  return true;
}
