// The resource manager in the windows build: images from relative paths beside the executable,
// cursors through the system loader, and the quit request of a failed allocation.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "assets/tools/pps_writer.h"
#include "engine/resource/resource_manager.h"
#include "engine/resource/resource_platform.h"
#include "engine/util/paths.h"
#include "tests/common/bytes.h"

namespace {

using testbytes::Bytes;
using testbytes::Put16;
using testbytes::Put32;

// A 32 x 32 monochrome cursor file with its hot spot at (3, 4).
Bytes CursorFile() {
    Bytes b;
    Put16(b, 0);   // reserved
    Put16(b, 2);   // cursor
    Put16(b, 1);   // one image
    b.push_back(32);
    b.push_back(32);
    b.push_back(0);
    b.push_back(0);
    Put16(b, 3);   // hot spot
    Put16(b, 4);
    Put32(b, 40 + 8 + 128 + 128);
    Put32(b, 22);
    Put32(b, 40);  // BITMAPINFOHEADER
    Put32(b, 32);
    Put32(b, 64);  // colour and mask rows
    Put16(b, 1);
    Put16(b, 1);
    for (int i = 0; i < 6; ++i) Put32(b, 0);
    Put32(b, 0x000000);  // black
    Put32(b, 0xFFFFFF);  // white
    for (int i = 0; i < 32; ++i) Put32(b, i < 16 ? 0xFFFF0000u : 0);  // colour rows
    for (int i = 0; i < 32; ++i) Put32(b, i < 16 ? 0x0000FFFFu : 0xFFFFFFFFu);  // mask rows
    return b;
}

class ResourcesWin32 : public ::testing::Test {
protected:
    void SetUp() override {
        rm = ResourceManager::GetInstance();
        rm->SetPlatform(nullptr);
        rm->ReleaseAll();
        folder = std::string(GetModuleFolder()) + "resw";
        CreateDirectoryA(folder.c_str(), nullptr);
        rm->SetBaseFolder(GetModuleFolder());
    }
    void TearDown() override { rm->ReleaseAll(); }
    ResourceManager* rm = nullptr;
    std::string folder;
};

TEST_F(ResourcesWin32, ImagesAndPalettesFromRelativePaths) {
    ppswriter::Image img;
    img.width = 3;
    img.height = 2;
    img.layout = ppswriter::Layout::IndexedAlpha;
    img.codec = 6;
    img.globalPalette = "table";
    img.paletteCount = 4;
    ppswriter::Frame f;
    f.pixels = {0, 255, 1, 255, 2, 0, 3, 128, 0, 255, 1, 255};
    img.frames.push_back(f);
    ASSERT_TRUE(ppswriter::WriteFile(folder + "\\card.pps", ppswriter::EncodePps(img)));
    ASSERT_TRUE(ppswriter::WriteFile(folder + "\\table.quad",
                                     ppswriter::EncodeQuad("table", Bytes(12, 9))));

    QuadPalette* palette = rm->LoadPaletteFile("RESW\\Table.QUAD", 1);
    ASSERT_NE(palette, nullptr);
    EXPECT_STREQ(palette->Name(), "table");
    uint32_t id = rm->RegisterFile("ResW\\Card.pps", nullptr, ".imge", 0, 1);
    ImageRecord* rec = rm->GetImageByName("Card");
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->id, id);
    EXPECT_EQ(rec->palette, palette->Colours());
    EXPECT_EQ(Bytes(rec->pixels, rec->pixels + rec->pixelBytes), f.pixels);
}

TEST_F(ResourcesWin32, CursorsFromFiles) {
    ASSERT_TRUE(ppswriter::WriteFile(folder + "\\hand.cur", CursorFile()));
    intptr_t hand = rm->LoadCursorFile("resw\\hand.cur", nullptr, 1);
    EXPECT_NE(hand, 0);
    EXPECT_EQ(rm->GetCursor("hand"), hand);
    EXPECT_EQ(rm->LoadCursorFile("resw\\hand.cur", "hand", 1), 0);  // the name is taken
    // A file that does not load is kept under its name all the same (with no cursor).
    EXPECT_EQ(rm->LoadCursorFile("resw\\none.cur", "none", 1), 0);
    EXPECT_EQ(rm->LoadCursorFile("resw\\hand.cur", "none", 1), 0);
}

TEST_F(ResourcesWin32, QuitRequestWithoutAWindow) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    DefaultResourcePlatform()->PostQuit(3);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
    EXPECT_EQ(msg.wParam, WPARAM(3));  // a failure, not a normal end
}

}  // namespace
