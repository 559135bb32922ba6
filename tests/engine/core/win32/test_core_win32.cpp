// The engine core in the 32-bit windows build: the sizes of the records that hold pointers, the
// object API's names in files that include <windows.h> first, the folder listing with GBK
// names, and the stale GameLog.ini beside the program.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/control_record.h"
#include "engine/core/engine_core.h"
#include "engine/core/engine_object.h"
#include "engine/core/folder_list.h"
#include "engine/core/timed_action.h"
#include "engine/util/paths.h"

namespace {

TEST(CoreRecords, SizesOfTheThirtyTwoBitBuild) {
  static_assert(sizeof(void*) == 4, "the windows build is 32-bit");
  EXPECT_EQ(sizeof(EngineMessage), 12u);
  EXPECT_EQ(sizeof(ApplyRecord), 22u * 4u);
  EXPECT_EQ(offsetof(ApplyRecord, p), 24u);
  EXPECT_EQ(offsetof(ApplyRecord, message), 19u * 4u);
  EXPECT_EQ(sizeof(EventRecord), 16u);
  // flags, parent, enabled, slots, control id, item id, item, owner, data
  EXPECT_EQ(sizeof(ControlRecord), 9u * 4u);
  EXPECT_EQ(offsetof(ControlRecord, slots), 12u);
  EXPECT_EQ(offsetof(ControlRecord, data), 32u);
}

class Counting : public EngineObject {
 public:
  int32_t HandleMessage(EngineMessage* message) override {
    last = message->type;
    return 1;
  }
  int32_t last = 0;
};

TEST(CoreNames, PostMessageAndLoadCursorAfterTheWindowsHeaders) {
  // <windows.h> came first: PostMessage and LoadCursor are its macros here, and the engine's
  // members answer under the names they turn into.
  EngineCore core;
  auto* object = static_cast<Counting*>(core.RegisterObject(new Counting));
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->PostMessage(500, nullptr, object->GetControlId(), 0), 1);
  EXPECT_EQ(object->last, 500);
  EXPECT_EQ(core.PostMessage(object->GetControlId(), 501, nullptr, 0), 1);
  EXPECT_EQ(object->last, 501);
  EXPECT_EQ(object->LoadCursor(nullptr, "", 0), 0);
  core.Cleanup();
}

std::string ModuleFolder() { return GetModuleFolder(); }

TEST(CoreFolders, ListingKeepsGbkNamesWhoseTrailByteIsABackslash) {
  // 0x95 0x5C is one GBK character whose second byte is '\'.
  const std::string folder = ModuleFolder() + "core_list_\x95\x5C";
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  const std::string sub = folder + "\\inner";
  CreateDirectoryA(sub.c_str(), nullptr);
  const std::string file = folder + "\\card.pps";
  FILE* f = std::fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("x", f);
  std::fclose(f);

  std::vector<std::string> names;
  ASSERT_TRUE(ListFolderFiles(folder.c_str(), &names));
  EXPECT_EQ(names, std::vector<std::string>{"card.pps"});
  ASSERT_TRUE(ListFolderFiles((folder + "\\").c_str(), &names));
  EXPECT_EQ(names, std::vector<std::string>{"card.pps"});
  EXPECT_FALSE(ListFolderFiles((folder + "\\missing").c_str(), &names));
  EXPECT_TRUE(names.empty());

  DeleteFileA(file.c_str());
  RemoveDirectoryA(sub.c_str());
  RemoveDirectoryA(folder.c_str());
}

TEST(CoreFiles, StaleGameLogIniGoesFromTheProgramFolderOnly) {
  const std::string beside = ModuleFolder() + "GameLog.ini";
  const std::string other = ModuleFolder() + "core_cwd";
  CreateDirectoryA(other.c_str(), nullptr);
  const std::string inOther = other + "\\GameLog.ini";
  for (const std::string& path : {beside, inOther}) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  char previous[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, previous);
  SetCurrentDirectoryA(other.c_str());
  { EngineCore core; }
  SetCurrentDirectoryA(previous);
  EXPECT_EQ(GetFileAttributesA(beside.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesA(inOther.c_str()), INVALID_FILE_ATTRIBUTES);
  DeleteFileA(inOther.c_str());
  RemoveDirectoryA(other.c_str());
}

}  // namespace
