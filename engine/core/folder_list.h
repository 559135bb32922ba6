// Listing a folder: the names of the plain files in it (no folders, no "." or ".."), in the
// order the system gives them.
#pragma once

#include <string>
#include <vector>

// The folder may end in a separator or not; both '\' and '/' separate. False when the folder
// cannot be read (names is then left empty).
bool ListFolderFiles(const char* folder, std::vector<std::string>* names);
