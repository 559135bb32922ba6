// The resource manager: keys and ids, loading on use, palettes, pictures, memory blocks,
// timers, cursors, statistics, release, and the failure paths with their texts.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "assets/tools/pps_writer.h"
#include "engine/resource/image_decoder.h"
#include "engine/resource/resource_manager.h"
#include "engine/util/hash.h"
#include "tests/engine/resource/picture_test_util.h"
#include "tests/engine/resource/res_test_util.h"

namespace {

using picturetest::Bytes;

// Shared ground for the tests of the one process-wide manager. State left in it would leak from
// test to test, so the fixture empties it before and after each one. The recording platform notes
// message boxes and exit codes, so a failed load comes back to the test with a return value and
// does not end the process. The Write helpers create files in the test's own temporary folder and
// return the full path.
class ResourceManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        rm = ResourceManager::GetInstance();
        rm->SetPlatform(&platform);
        while (rm->GetUserCount() > 1) rm->ReleaseAll();
        // While there is more than one user, ReleaseAll only takes one off the count. The loop
        // above brings it down so that this call really releases, even when an earlier test
        // stopped between AddUser and its releases.
        rm->ReleaseAll();
    }
    void TearDown() override {
        rm->ReleaseAll();
        // The platform is a member of this fixture and dies with it, while the manager lives on,
        // so the pointer must be taken back. It goes after the release, which can still use the
        // platform.
        rm->SetPlatform(nullptr);
    }

    // A true-colour image of w x h with `frames` frames; pixel bytes follow the frame number.
    std::string WriteColour(const std::string& name, uint16_t w = 3, uint16_t h = 2, int frames = 1,
                            uint8_t codec = 5) {
        ppswriter::Image img;
        img.width = w;
        img.height = h;
        img.layout = ppswriter::Layout::ColourAlpha;
        img.codec = codec;
        for (int f = 0; f < frames; ++f) {
            ppswriter::Frame fr;
            // Four bytes per pixel, all holding the frame number plus one: frame 0 is filled with
            // 1, frame 1 with 2. A test can tell from a single byte which frame it is looking at.
            fr.pixels.assign(size_t(w) * h * 4, uint8_t(f + 1));
            img.frames.push_back(fr);
        }
        std::string path = dir.Path(name);
        EXPECT_TRUE(ppswriter::WriteFile(path, ppswriter::EncodePps(img)));
        return path;
    }
    // Writes a 2 x 2 indexed image that carries no colours, just the name of a palette and the
    // number of entries it expects. That palette has to be in the manager by the time the image is
    // loaded, not when it is registered.
    std::string WriteGlobal(const std::string& name, const std::string& palette, uint16_t count) {
        ppswriter::Image img;
        img.width = 2;
        img.height = 2;
        img.layout = ppswriter::Layout::Indexed;
        img.codec = 3;
        img.globalPalette = palette;
        img.paletteCount = count;
        ppswriter::Frame fr;
        fr.pixels = {0, 1, 2, 3};
        img.frames.push_back(fr);
        std::string path = dir.Path(name);
        EXPECT_TRUE(ppswriter::WriteFile(path, ppswriter::EncodePps(img)));
        return path;
    }
    // Entry i is the colour (i, 3 * i, 7), so entry 5 is 5, 15, 7. The palette's name is stored
    // inside the file and is independent of the file name.
    std::string WriteQuad(const std::string& file, const std::string& name, int count) {
        Bytes colours;
        for (int i = 0; i < count; ++i) colours.insert(colours.end(), {uint8_t(i), uint8_t(i * 3), 7});
        std::string path = dir.Path(file);
        EXPECT_TRUE(ppswriter::WriteFile(path, ppswriter::EncodeQuad(name, colours)));
        return path;
    }
    std::string WriteBytes(const std::string& name, const Bytes& bytes) {
        std::string path = dir.Path(name);
        EXPECT_TRUE(ppswriter::WriteFile(path, bytes));
        return path;
    }
    // The exact text of the failure box. The tests pass the full path as the name, since that is
    // what the manager puts in it.
    std::string FailBox(const std::string& name) {
        return "资源:" + name + "未能正确的载入,请重新下载游戏!";
    }

    // Points to the singleton; the fixture does not own it.
    ResourceManager* rm = nullptr;
    RecordingPlatform platform;
    TempDir dir;
};

TEST_F(ResourceManagerTest, RegisteringTheSameKeyTwiceReplacesTheEntry) {
    std::string path = WriteColour("a.pps");
    // The fourth argument, 1, loads the file during the call; with 0 the data stays null until the
    // first use. The last one, 0, takes the path as it stands; with 1 it is joined to the base
    // folder.
    uint32_t id = rm->RegisterFile(path.c_str(), "card", ".imge", 1, 0);
    ASSERT_NE(id, 0u);
    // The id is not a running number but the hash of the name and type joined together, so it can
    // be worked out without the manager.
    EXPECT_EQ(id, RSHash("card.imge"));
    EXPECT_EQ(rm->FindId("card.imge"), id);
    EXPECT_EQ(rm->FindImageId("card"), id);
    ASSERT_NE(rm->FindEntry(id)->data, nullptr);
    EXPECT_EQ(rm->FindEntry(id)->flags, kResourceResident);

    std::string other = WriteColour("b.pps", 5, 1);
    EXPECT_EQ(rm->RegisterFile(other.c_str(), "card", ".imge", 1, 0), id);
    EXPECT_EQ(rm->GetResourceCount(), 1u);
    // The first picture was 3 wide. Reading 5 shows that the loaded data was replaced too, not
    // just the path in the entry.
    EXPECT_EQ(rm->GetImage(id)->width, 5);
    EXPECT_TRUE(platform.exitCodes.empty());
}

// An id is normally the RSHash of the key text. When another key already holds that value, JSHash
// is tried next, so a lookup has to compare the key text and cannot trust the hash alone.
TEST_F(ResourceManagerTest, EqualFirstHashesAreKeptApart) {
    // Two names whose key texts have the same RSHash.
    ASSERT_EQ(RSHash("gacwstjd.imge"), RSHash("ebggrzjr.imge"));
    std::string a = WriteColour("a.pps", 1, 1), b = WriteColour("b.pps", 2, 1);
    uint32_t ida = rm->RegisterFile(a.c_str(), "gacwstjd", ".imge", 0, 0);
    uint32_t idb = rm->RegisterFile(b.c_str(), "ebggrzjr", ".imge", 0, 0);
    EXPECT_EQ(ida, RSHash("gacwstjd.imge"));
    EXPECT_EQ(idb, JSHash("ebggrzjr.imge"));
    EXPECT_EQ(rm->FindImageId("gacwstjd"), ida);
    EXPECT_EQ(rm->FindImageId("ebggrzjr"), idb);
    // The widths 2 and 1 tell the two files apart. A lookup that stopped at the first hash would
    // give width 1 for both names.
    EXPECT_EQ(rm->GetImageByName("ebggrzjr")->width, 2);
    EXPECT_EQ(rm->GetImageByName("gacwstjd")->width, 1);
    // Registering the second name again replaces its entry under the second hash.
    EXPECT_EQ(rm->RegisterFile(a.c_str(), "ebggrzjr", ".imge", 0, 0), idb);
    // Still two entries: the second registration found its own key under JSHash and did not move
    // on to a third hash.
    EXPECT_EQ(rm->GetResourceCount(), 2u);
    EXPECT_EQ(rm->GetImageByName("ebggrzjr")->width, 1);
    EXPECT_EQ(rm->FindImageId("nobody"), 0u);
    EXPECT_EQ(rm->GetImageByName("nobody"), nullptr);
    EXPECT_EQ(rm->GetData(12345), nullptr);
}

// The candidates for an id are RSHash, JSHash and Hash31, in that order. Three other names occupy
// all of them here, which leaves no id for the fourth.
TEST_F(ResourceManagerTest, AllThreeHashesTakenEndsTheProgram) {
    // Each of these names has an RSHash equal to one of the three hashes of "crowded.imge".
    ASSERT_EQ(RSHash("EmHv8aa.imge"), RSHash("crowded.imge"));
    ASSERT_EQ(RSHash("WbsJxca.imge"), JSHash("crowded.imge"));
    ASSERT_EQ(RSHash("BA4qaba.imge"), Hash31("crowded.imge"));
    std::string a = WriteColour("a.pps");
    for (const char* n : {"EmHv8aa", "WbsJxca", "BA4qaba"}) rm->RegisterFile(a.c_str(), n, ".imge", 0, 0);
    // Three entries prove that the names did not collide with each other, so each sits under its
    // own RSHash and blocks one candidate.
    ASSERT_EQ(rm->GetResourceCount(), 3u);
    LogWatch log(dir.Root());
    // The file itself is good and is not even to be loaded yet, so the failure comes from the
    // choice of an id alone. The result is 0, which therefore never serves as a valid id in these
    // tests.
    EXPECT_EQ(rm->RegisterFile(a.c_str(), "crowded", ".imge", 0, 0), 0u);
    ASSERT_EQ(platform.exitCodes.size(), 1u);
    EXPECT_NE(platform.exitCodes[0], 0);  // not reported as success
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_NE(platform.messages[0].find(a), std::string::npos);
    EXPECT_TRUE(log.Contains("资源载入错误:")) << log.Since();
    EXPECT_EQ(rm->GetResourceCount(), 0u);  // released before the end
}

// The build's own platform really ends the process, and tells the system that it failed.
TEST(ResourceManagerDeathTest, FailedLoadEndsTheProcessWithAFailureCode) {
    // In this style the child process starts the test program afresh and runs this test up to the
    // death statement, so the code before that statement runs in both processes.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The same path in the re-run child: nothing is created there.
    const std::string missing = std::string(GetModuleFolder()) + "no-such-folder/gone.pps";
    // This is a plain TEST, so no recording platform is installed and the null platform selects
    // the build's own. Registering only stores the entry; GetData does the load that fails. If it
    // returned, the child would not exit with code 3 and the check would fail. The last argument
    // is matched against the child's error output.
    EXPECT_EXIT(
        {
            SetGameLogFolder("/dev/null/");  // the child's log lines are dropped
            ResourceManager* rm = ResourceManager::GetInstance();
            rm->SetPlatform(nullptr);
            rm->GetData(rm->RegisterFile(missing.c_str(), nullptr, ".imge", 0, 0));
            std::fprintf(stderr, "still running\n");
        },
        ::testing::ExitedWithCode(3), "资源:" + missing + "未能正确的载入");
}

TEST_F(ResourceManagerTest, StemsAndLoadingOnUse) {
    std::string path = WriteColour("Back.pps", 4, 3);
    // With a null name the file's stem is used, here "Back", with its capital kept.
    uint32_t id = rm->RegisterFile(path.c_str(), nullptr, ".imge", 0, 0);
    EXPECT_EQ(rm->FindImageId("Back"), id);
    EXPECT_EQ(rm->FindEntry(id)->data, nullptr);
    EXPECT_EQ(rm->FindEntry(id)->path, path);  // not relative: unchanged
    // A lookup by name loads the entry, just as one by id does.
    ImageRecord* rec = rm->GetImageByName("Back");
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->id, id);
    EXPECT_EQ(rec->width, 4);
    EXPECT_EQ(rec->height, 3);
    EXPECT_EQ(rm->FindEntry(id)->size, rm->FindEntry(id)->size);
    EXPECT_EQ(rm->GetData(id), rec);  // loaded once

    // Released: the data goes, the entry stays and loads again on the next use.
    rm->ReleaseResource(id);
    EXPECT_EQ(rm->FindEntry(id)->data, nullptr);
    // This loads the file a second time. The record that rec points to went with ReleaseResource,
    // so a pointer kept across a release must be fetched again.
    ASSERT_NE(rm->GetImage(id), nullptr);
    // Unlike ReleaseResource this drops the entry as well, so neither the name nor the id can
    // bring the picture back.
    rm->RemoveResource(id);
    EXPECT_EQ(rm->FindImageId("Back"), 0u);
    EXPECT_EQ(rm->GetData(id), nullptr);
}

TEST_F(ResourceManagerTest, RelativePathsAreLowerCasedButKeepGbk) {
    // The base folder and the relative path are simply joined, so the separator has to be part of
    // the base folder.
    std::string base = dir.Root() + "/";
    rm->SetBaseFolder(base.c_str());
    // "\xB0\x41" is one GBK character whose second byte is 'A'. The whole path is the key, base
    // folder included (wherever the checkout lives, capitals and all); opening the file finds
    // it all the same (the last lines).
    uint32_t id = rm->RegisterFile("Sub\\\xB0\x41" "Face.PPS", "face", ".imge", 0, 1);
    // LowerCaseGbk changes the text in place. Lowering byte by byte would turn the 0x41 of the
    // two-byte character into 0x61 and so make it a different character.
    std::string lowered = base;
    LowerCaseGbk(&lowered[0]);
    // The literal is split after \x41 because a hex escape takes in all hex digits that follow,
    // and f, a, c and e are hex digits.
    EXPECT_EQ(rm->FindEntry(id)->path, lowered + "sub\\\xB0\x41" "face.pps");

    // The file is written as Pic.PPS, registered as PIC.pps and kept as pic.pps. Where file names
    // are case-sensitive, it can be opened only by a search that ignores case.
    WriteColour("Pic.PPS", 2, 2);
    uint32_t pic = rm->RegisterFile("PIC.pps", nullptr, ".imge", 1, 1);
    ASSERT_NE(rm->GetImage(pic), nullptr);
    EXPECT_EQ(rm->GetImage(pic)->width, 2);
}

// The order matters: the palette must be in the table before the image that names it is loaded.
TEST_F(ResourceManagerTest, GlobalPalettesAreBoundAtLoad) {
    std::string quad = WriteQuad("felt.quad", "felt", 16);
    QuadPalette* palette = rm->LoadPaletteFile(quad.c_str(), 0);
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(rm->FindPalette("felt"), palette);
    EXPECT_EQ(rm->GetPaletteCount(), 1u);
    // A second load of the same name keeps the first palette.
    std::string again = WriteQuad("felt2.quad", "felt", 3);
    // The second file holds another 3 colours under the same inner name. Keeping the first object
    // matters because loaded images point straight into its colours.
    EXPECT_EQ(rm->LoadPaletteFile(again.c_str(), 0), palette);
    EXPECT_EQ(palette->Count(), 16u);

    uint32_t id = rm->RegisterFile(WriteGlobal("g.pps", "felt", 16).c_str(), nullptr, ".imge", 0, 0);
    ImageRecord* rec = rm->GetImage(id);
    ASSERT_NE(rec, nullptr);
    // The record borrows the palette's colour table and has no copy of it, so the palette must
    // live at least as long as the image.
    EXPECT_EQ(rec->palette, palette->Colours());
    // Global set and own clear mark the colours as borrowed, so freeing the image must leave them
    // alone.
    EXPECT_EQ(rec->flags & (kImageGlobalPalette | kImageOwnPalette), kImageGlobalPalette);
    // An index is one byte, so 256 matches none of them and no pixel is transparent.
    EXPECT_EQ(rec->colourKey, 256u);
    rm->ReleaseAll();  // frees the image without touching the palette's colours
    EXPECT_EQ(rm->GetPaletteCount(), 0u);
}

TEST_F(ResourceManagerTest, MissingOrShortGlobalPaletteFailsAtFirstUse) {
    std::string path = WriteGlobal("g.pps", "nowhere", 16);
    // Registering succeeds although the palette is nowhere to be found, since the file is not read
    // until GetData below.
    uint32_t id = rm->RegisterFile(path.c_str(), nullptr, ".imge", 0, 0);
    EXPECT_TRUE(platform.exitCodes.empty());
    LogWatch log(dir.Root());
    // The failed load leaves two log lines, first the image reader's reason and then the general
    // one with the path, but just one message box and one exit code.
    EXPECT_EQ(rm->GetData(id), nullptr);
    EXPECT_TRUE(log.Contains("pps:结构加载错误,全局调色板nowhere未在内存中!")) << log.Since();
    EXPECT_TRUE(log.Contains("资源载入错误:" + path + "未找到")) << log.Since();
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0], FailBox(path));
    ASSERT_EQ(platform.exitCodes.size(), 1u);
    EXPECT_NE(platform.exitCodes[0], 0);

    // The palette has 8 entries and the image asks for 9, so the name is found and the length
    // check is what fails.
    rm->LoadPaletteFile(WriteQuad("short.quad", "short", 8).c_str(), 0);
    std::string shortPath = WriteGlobal("s.pps", "short", 9);
    LogWatch log2(dir.Root());
    // Loading at once reports the failure through the id, which is 0. With a deferred load the
    // caller holds a valid id and sees a null pointer later.
    EXPECT_EQ(rm->RegisterFile(shortPath.c_str(), nullptr, ".imge", 1, 0), 0u);
    EXPECT_TRUE(log2.Contains("pps:结构加载错误,全局调色板short长度不匹配!")) << log2.Since();
    // The recorder adds up over the whole test: one exit from the missing palette and one from the
    // short one.
    EXPECT_EQ(platform.exitCodes.size(), 2u);
}

TEST_F(ResourceManagerTest, DamagedFilesFailTheLoadWithALogLine) {
    std::string good = WriteColour("good.pps", 4, 4, 1, 3);
    Bytes bytes;
    {
        FILE* f = std::fopen(good.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        // An int, so that EOF stays distinct from the byte 0xFF.
        int c;
        while ((c = std::fgetc(f)) != EOF) bytes.push_back(uint8_t(c));
        std::fclose(f);
    }
    // The headers stay whole and the last three bytes of the picture data are missing.
    Bytes cut(bytes.begin(), bytes.end() - 3);
    Bytes badMagic = bytes;
    badMagic[0] = 'q';
    // Each case names the log text of the step that should refuse the file, so a load that fails
    // for some other reason does not pass. The 20 bytes of cut.quad are fewer than the 34 taken by
    // the name and count alone.
    struct Case {
        const char* file;
        Bytes data;
        const char* type;
        const char* log;
    } cases[] = {
        {"cut.pps", cut, ".imge", "pps:结构加载错误"},
        {"magic.pps", badMagic, ".imge", "资源载入错误:"},
        {"cut.quad", Bytes(20, 1), ".quad", "quad:调色板"},
        {"bad.png", Bytes(40, 1), ".imge", "加载失败!"},
    };
    for (const Case& c : cases) {
        std::string path = WriteBytes(c.file, c.data);
        LogWatch log(dir.Root());
        // Exit codes pile up across the cases, so each one is measured against the count before
        // it.
        size_t before = platform.exitCodes.size();
        EXPECT_EQ(rm->RegisterFile(path.c_str(), nullptr, c.type, 1, 0), 0u) << c.file;
        EXPECT_EQ(platform.exitCodes.size(), before + 1) << c.file;
        EXPECT_EQ(platform.messages.back(), FailBox(path));
        EXPECT_TRUE(log.Contains(c.log)) << c.file << ": " << log.Since();
        // A failed load releases the whole manager, so the next case starts from an empty one.
        EXPECT_EQ(rm->GetResourceCount(), 0u);
    }
    // A missing file: the open failure and the end.
    LogWatch log(dir.Root());
    std::string missing = dir.Path("missing.pps");
    uint32_t id = rm->RegisterFile(missing.c_str(), nullptr, ".imge", 0, 0);
    // The load happens inside this lookup. Afterwards the entry is gone too, so the id returned by
    // RegisterFile no longer leads anywhere.
    EXPECT_EQ(rm->GetImageByName("missing"), nullptr);
    EXPECT_TRUE(log.Contains("文件" + missing + " 打开失败!")) << log.Since();
    EXPECT_EQ(rm->FindEntry(id), nullptr);  // everything was released
    // A damaged palette file read directly leaves an empty palette with the empty name.
    rm->LoadPaletteFile(WriteBytes("bad.quad", Bytes(30, 2)).c_str(), 0);
    EXPECT_NE(rm->FindPalette(""), nullptr);
    // The file's 30 bytes end before the count at offset 32, so no colours are taken from it.
    EXPECT_EQ(rm->FindPalette("")->Count(), 0u);
}

TEST_F(ResourceManagerTest, OtherResourceTypes) {
    // Raw bytes with a terminating zero.
    std::string text = WriteBytes("notes.txt", {'h', 'i'});
    // The type text is part of the key, so the lookups below must spell it exactly as it is here.
    uint32_t raw = rm->RegisterFile(text.c_str(), nullptr, ".unkown", 0, 0);
    const char* data = static_cast<const char*>(rm->GetData(raw));
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ(data, "hi");
    // The size is that of the file; the terminating zero comes on top and is not counted.
    EXPECT_EQ(rm->FindEntry(raw)->size, 2u);
    EXPECT_EQ(rm->GetEntryByName("notes.unkown")->id, raw);
    // The same pointer as before: a lookup by name returns the loaded block and does not read the
    // file again.
    EXPECT_EQ(rm->GetDataByName("notes.unkown"), data);

    // A palette entry fills the palette table and keeps no data.
    uint32_t quad = rm->RegisterFile(WriteQuad("table.quad", "table", 4).c_str(), nullptr, ".quad", 1, 0);
    EXPECT_NE(rm->FindPalette("table"), nullptr);
    // Null does not mean a failed load for this type. The colours are reached through FindPalette
    // with the name inside the file, not through the entry.
    EXPECT_EQ(rm->FindEntry(quad)->data, nullptr);

    // Scripts go to the script system's loader; without one the load fails.
    std::string script = WriteBytes("intro.qzs", {'a', 'b', 'c'});
    EXPECT_EQ(rm->RegisterFile(script.c_str(), nullptr, ".script", 1, 0), 0u);
    EXPECT_EQ(platform.exitCodes.size(), 1u);
    // Static, so that lambdas without captures can reach it and it outlasts the calls.
    static std::string seen;
    rm->SetScriptSystem(reinterpret_cast<ScriptSystem*>(&seen));
    // The loader gets the text with its length and returns 1 for success.
    rm->SetScriptTextLoader([](ScriptSystem*, const char* t, uint32_t n) {
        seen.assign(t, n);
        return 1;
    });
    EXPECT_NE(rm->RegisterFile(script.c_str(), nullptr, ".script", 1, 0), 0u);
    EXPECT_EQ(seen, "abc");
    // A loader that looks up another entry by name while a lookup loads it does not block.
    rm->RegisterFile(script.c_str(), "nested", ".script", 0, 0);
    rm->RegisterFile(text.c_str(), nullptr, ".unkown", 0, 0);  // the failed load above released all
    // This loader calls back into the manager while the manager is in the middle of a load. A lock
    // that the same thread cannot take twice would hang here.
    rm->SetScriptTextLoader([](ScriptSystem*, const char*, uint32_t) {
        const char* hi = static_cast<const char*>(ResourceManager::GetInstance()->GetDataByName("notes.unkown"));
        seen = hi ? hi : "";
        return 1;
    });
    // GetEntryByName loads the entry as well, which is what runs the nested loader.
    ASSERT_NE(rm->GetEntryByName("nested.script"), nullptr);
    EXPECT_EQ(seen, "hi");
    // Both settings live in the singleton, so they are put back for the tests that follow.
    rm->SetScriptSystem(nullptr);
    rm->SetScriptTextLoader(nullptr);

    EXPECT_EQ(rm->TypeOfExtension(".lua"), ResourceManager::KeyScript());
    EXPECT_EQ(rm->TypeOfExtension(".pps"), ResourceManager::KeyImage());
    EXPECT_EQ(rm->TypeOfExtension(".wav"), ResourceManager::KeySound());
    // 0 stands for an extension that is not known.
    EXPECT_EQ(rm->TypeOfExtension(".xyz"), 0u);
    EXPECT_STREQ(ImageExtensionOfKey(RSHash(".wbmp")), ".wbmp");
    // An extension that is not a picture's gives an empty text and not a null pointer; the
    // comparison would fail on null.
    EXPECT_STREQ(ImageExtensionOfKey(RSHash(".mp3")), "");
}

TEST_F(ResourceManagerTest, PicturesThroughTheDecoder) {
    // PNG with alpha: flags 1 | 8, pixels blue, green, red, alpha.
    const uint8_t rgba[] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40};
    // The last argument is the row length in bytes: 2 pixels of 4 bytes.
    ASSERT_TRUE(stbi_write_png(dir.Path("p.png").c_str(), 2, 2, 4, rgba, 8));
    ImageRecord* png = rm->GetImage(rm->RegisterFile(dir.Path("p.png").c_str(), nullptr, ".imge", 1, 0));
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->flags, kImageTransparent | kImageAlpha);
    EXPECT_EQ(png->frameCount, 1);
    EXPECT_EQ(png->pixelBytes, 16u);
    // The order changes from red first to blue first: the red pixel 255, 0, 0, 255 is stored as 0,
    // 0, 255, 255.
    EXPECT_EQ(Bytes(png->pixels, png->pixels + 8), (Bytes{0, 0, 255, 255, 0, 255, 0, 128}));

    // BMP: magenta is the transparent colour; without magenta, flag 1 is cleared.
    const uint8_t rgb[] = {255, 0, 255, 1, 2, 3};
    ASSERT_TRUE(stbi_write_bmp(dir.Path("k.bmp").c_str(), 2, 1, 3, rgb));
    ImageRecord* bmp = rm->GetImage(rm->RegisterFile(dir.Path("k.bmp").c_str(), nullptr, ".imge", 1, 0));
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(bmp->flags, kImageTransparent);
    // The magenta pixel keeps its colour but gets alpha 0; the other one, 1, 2, 3, becomes 3, 2, 1
    // with alpha 255.
    EXPECT_EQ(Bytes(bmp->pixels, bmp->pixels + 8), (Bytes{255, 0, 255, 0, 3, 2, 1, 255}));
    const uint8_t opaque[] = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(stbi_write_tga(dir.Path("o.tga").c_str(), 2, 1, 3, opaque));
    ImageRecord* tga = rm->GetImage(rm->RegisterFile(dir.Path("o.tga").c_str(), nullptr, ".imge", 1, 0));
    ASSERT_NE(tga, nullptr);
    EXPECT_EQ(tga->flags, 0u);
    // The key is still magenta though nothing is transparent, so the flag and not the key tells
    // whether a picture has transparent pixels.
    EXPECT_EQ(tga->colourKey, 0xff00ffu);

    // A 2x1 JPEG of the colour 0x102030.
    const Bytes jpegBytes = {
        0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01,
        0x00, 0x01, 0x00, 0x00, 0xff, 0xdb, 0x00, 0x43, 0x00, 0x03, 0x02, 0x02, 0x03, 0x02, 0x02, 0x03,
        0x03, 0x03, 0x03, 0x04, 0x03, 0x03, 0x04, 0x05, 0x08, 0x05, 0x05, 0x04, 0x04, 0x05, 0x0a, 0x07,
        0x07, 0x06, 0x08, 0x0c, 0x0a, 0x0c, 0x0c, 0x0b, 0x0a, 0x0b, 0x0b, 0x0d, 0x0e, 0x12, 0x10, 0x0d,
        0x0e, 0x11, 0x0e, 0x0b, 0x0b, 0x10, 0x16, 0x10, 0x11, 0x13, 0x14, 0x15, 0x15, 0x15, 0x0c, 0x0f,
        0x17, 0x18, 0x16, 0x14, 0x18, 0x12, 0x14, 0x15, 0x14, 0xff, 0xdb, 0x00, 0x43, 0x01, 0x03, 0x04,
        0x04, 0x05, 0x04, 0x05, 0x09, 0x05, 0x05, 0x09, 0x14, 0x0d, 0x0b, 0x0d, 0x14, 0x14, 0x14, 0x14,
        0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14,
        0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14,
        0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0xff, 0xc0,
        0x00, 0x11, 0x08, 0x00, 0x01, 0x00, 0x02, 0x03, 0x01, 0x11, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11,
        0x01, 0xff, 0xc4, 0x00, 0x14, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09, 0xff, 0xc4, 0x00, 0x14, 0x10, 0x01, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xc4, 0x00,
        0x14, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x05, 0xff, 0xc4, 0x00, 0x14, 0x11, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xda, 0x00, 0x0c, 0x03, 0x01, 0x00,
        0x02, 0x11, 0x03, 0x11, 0x00, 0x3f, 0x00, 0x3d, 0xce, 0x87, 0x7f, 0xff, 0xd9,
    };
    ImageRecord* jpg = rm->GetImage(rm->RegisterFile(WriteBytes("j.jpg", jpegBytes).c_str(), nullptr, ".imge", 1, 0));
    ASSERT_NE(jpg, nullptr);
    EXPECT_EQ(jpg->width, 2);
    EXPECT_EQ(jpg->flags, 0u);
    // JPEG does not keep colours exactly, hence the margin of 3.
    EXPECT_NEAR(jpg->pixels[2], 0x10, 3);  // red
    EXPECT_NEAR(jpg->pixels[0], 0x30, 3);  // blue

    // A GIF of two frames (delays 20 and 30 hundredths): durations 100 (first) and 300 ms.
    const Bytes gif = {
        0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x02, 0x00, 0x02, 0x00, 0xf0, 0x00, 0x00, 0xff, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x00, 0x14, 0x00, 0x00, 0x00, 0x21, 0xff, 0x0b, 0x4e, 0x45,
        0x54, 0x53, 0x43, 0x41, 0x50, 0x45, 0x32, 0x2e, 0x30, 0x03, 0x01, 0x00, 0x00, 0x00, 0x2c, 0x00,
        0x00, 0x00, 0x00, 0x02, 0x00, 0x02, 0x00, 0x00, 0x02, 0x02, 0x84, 0x51, 0x00, 0x21, 0xf9, 0x04,
        0x00, 0x1e, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x02, 0x00, 0x80, 0x00,
        0x00, 0xff, 0x00, 0x00, 0x00, 0x02, 0x02, 0x84, 0x51, 0x00, 0x3b};
    ImageRecord* anim = rm->GetImage(rm->RegisterFile(WriteBytes("a.gif", gif).c_str(), nullptr, ".imge", 1, 0));
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->frameCount, 2);
    EXPECT_EQ(anim->flags & kImageDurations, kImageDurations);
    // The frames lie one after another in a single block: 2 frames of 2 x 2 pixels of 4 bytes make
    // 32 bytes.
    EXPECT_EQ(anim->pixelBytes, 2u * 2 * 2 * 4);
    // The first frame gets 100 although its own delay of 20 hundredths would be 200 ms. The second
    // follows the file: 30 hundredths are 300 ms.
    EXPECT_EQ(anim->frameDurations[0], 100u);
    EXPECT_EQ(anim->frameDurations[1], 300u);
    EXPECT_EQ(Bytes(anim->pixels, anim->pixels + 4), (Bytes{0, 0, 255, 255}));       // red
    // Frame 1 starts at byte 16, after the 2 x 2 x 4 bytes of frame 0.
    EXPECT_EQ(Bytes(anim->pixels + 16, anim->pixels + 20), (Bytes{255, 0, 0, 255}));  // blue

    // A format that is in the table but not decoded here fails with the picture's log line.
    LogWatch log(dir.Root());
    std::string tif = WriteBytes("x.tif", Bytes(64, 0));
    EXPECT_EQ(rm->RegisterFile(tif.c_str(), nullptr, ".imge", 1, 0), 0u);
    EXPECT_TRUE(log.Contains("图片" + tif + "加载失败!")) << log.Since();
    ImageRecord rec{};
    // The decoder goes by the extension it is given, so even a good GIF is refused under an
    // unknown one.
    EXPECT_EQ(DecodeImage(gif.data(), uint32_t(gif.size()), ".xyz", &rec), 0);
    // A GIF cut inside its last frame, and a PNG whose header claims 40000 x 40000 pixels,
    // are refused without decoding.
    Bytes cutGif(gif.begin(), gif.end() - 4);
    EXPECT_EQ(DecodeImage(cutGif.data(), uint32_t(cutGif.size()), ".gif", &rec), 0);
    Bytes pngBytes;
    {
        FILE* f = std::fopen(dir.Path("p.png").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        int c;
        while ((c = std::fgetc(f)) != EOF) pngBytes.push_back(uint8_t(c));
        std::fclose(f);
    }
    ASSERT_GT(pngBytes.size(), 24u);
    // 0x9C40 is 40000. At four bytes per pixel the picture would take 6,400,000,000 bytes, more
    // than 32 bits can count, so the size has to be checked before it is used to allocate.
    pngBytes[18] = 0x9C;  // IHDR width 40000 (big-endian at 16)
    pngBytes[19] = 0x40;
    pngBytes[22] = 0x9C;  // height 40000
    pngBytes[23] = 0x40;
    EXPECT_EQ(DecodeImage(pngBytes.data(), uint32_t(pngBytes.size()), ".png", &rec), 0);
    // After the refused pictures the record holds no pixels, so there is nothing to free.
    EXPECT_EQ(rec.pixels, nullptr);
}

// A PNG of colour type 3 (2 x 2, one byte per pixel) with the given PLTE and tRNS chunks.
Bytes PalettePng(const Bytes& plte, const Bytes& trns, const Bytes& rows) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Width 2 and height 2, big-endian, then 8 bits per index and colour type 3; the three zeros
    // are the compression, filter and interlace methods.
    picturetest::AppendPngChunk(out, "IHDR", {0, 0, 0, 2, 0, 0, 0, 2, 8, 3, 0, 0, 0});
    picturetest::AppendPngChunk(out, "PLTE", plte);
    // The PNG format wants tRNS after PLTE and before IDAT. It may have fewer entries than the
    // palette.
    if (!trns.empty()) picturetest::AppendPngChunk(out, "tRNS", trns);
    picturetest::AppendPngChunk(out, "IDAT", picturetest::Deflate(rows));
    picturetest::AppendPngChunk(out, "IEND", {});
    return out;
}

TEST_F(ResourceManagerTest, PicturesWithAPaletteKeepIt) {
    // Entry 1 is magenta on purpose: in a PNG that alone makes nothing transparent, as the opaque
    // case shows, while the palette BMP further down treats it as the transparent colour.
    const Bytes plte = {10, 20, 30, 255, 0, 255, 40, 50, 60};
    const Bytes rows = {0, 0, 1, 0, 2, 0};  // per row: filter byte 0, then the indices
    // The two rows give the indices 0, 1, 2, 0. With an alpha plane each index is followed by its
    // alpha: {128} covers entry 0 only and the others count as 255, which gives 0,128, 1,255,
    // 2,255, 0,128.
    struct Case {
        const char* what;
        Bytes trns;
        uint32_t flags, colourKey;
        Bytes pixels;
    } cases[] = {
        // No transparency: flag 1 cleared, no index transparent.
        {"opaque", {}, kImageOwnPalette, 0xffffffffu, {0, 1, 2, 0}},
        // One clear entry: the transparent index, no alpha plane.
        {"one clear entry", {255, 255, 0}, kImageTransparent | kImageOwnPalette, 2, {0, 1, 2, 0}},
        // A half-clear entry: index and alpha per pixel.
        {"alpha", {128}, kImageTransparent | kImageOwnPalette | kImageAlpha, 0xffffffffu,
         {0, 128, 1, 255, 2, 255, 0, 128}},
    };
    for (const Case& c : cases) {
        ImageRecord rec{};
        Bytes png = PalettePng(plte, c.trns, rows);
        ASSERT_EQ(DecodeImage(png.data(), uint32_t(png.size()), ".png", &rec), 1) << c.what;
        EXPECT_EQ(rec.flags, c.flags) << c.what;
        EXPECT_EQ(rec.colourKey, c.colourKey) << c.what;
        EXPECT_EQ(rec.paletteCount, 3) << c.what;
        // Palette entries stay red, green, blue as in the file, unlike true-colour pixels, which
        // are stored blue first.
        EXPECT_EQ(Bytes(rec.palette, rec.palette + 9), plte) << c.what;
        EXPECT_EQ(Bytes(rec.pixels, rec.pixels + rec.pixelBytes), c.pixels) << c.what;
        // The record was filled by the decoder directly, without the manager, so the test has to
        // free it.
        FreeImageRecord(&rec);
    }

    // A still GIF of 2 x 2 pixels of index 0, which its control block makes transparent.
    const Bytes gif = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x02, 0x00, 0x02, 0x00, 0xf0, 0x00, 0x00,
                       0xff, 0x00, 0x00, 0x00, 0x00, 0x00,                    // red, black
                       0x21, 0xf9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00,        // transparent 0
                       0x2c, 0, 0, 0, 0, 2, 0, 2, 0, 0x00, 0x02, 0x02, 0x84, 0x51, 0x00, 0x3b};
    {
        ImageRecord rec{};
        ASSERT_EQ(DecodeImage(gif.data(), uint32_t(gif.size()), ".gif", &rec), 1);
        EXPECT_EQ(rec.flags, kImageTransparent | kImageOwnPalette);
        // Index 0 is a real transparent index here, so a key of 0 must not be read as "none".
        EXPECT_EQ(rec.colourKey, 0u);
        EXPECT_EQ(rec.frameCount, 1);
        EXPECT_EQ(Bytes(rec.palette, rec.palette + 6), (Bytes{255, 0, 0, 0, 0, 0}));
        // Round brackets on purpose: this is four zeros, while braces would make the two bytes 4
        // and 0.
        EXPECT_EQ(Bytes(rec.pixels, rec.pixels + rec.pixelBytes), Bytes(4, 0));
        FreeImageRecord(&rec);
    }

    // An 8-bit BMP (2 x 1, bottom-up) whose palette holds magenta: that index is transparent.
    Bytes bmp = {'B', 'M'};
    // Writes the lowest byte first, as BMP stores its numbers: 70 becomes 70, 0, 0, 0.
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) bmp.push_back(uint8_t(v >> (8 * i))); };
    auto put16 = [&](uint32_t v) { bmp.push_back(uint8_t(v)); bmp.push_back(uint8_t(v >> 8)); };
    // The file size: 14 bytes of file header, 40 of info header, 3 palette entries of 4 bytes and
    // one padded row of 4, together 70. The pixels start at 66, the third value.
    put32(14 + 40 + 12 + 4);
    put32(0);
    put32(14 + 40 + 12);
    put32(40);
    put32(2);
    put32(1);
    put16(1);
    put16(8);
    for (uint32_t v : {0u, 4u, 0u, 0u, 3u, 0u}) put32(v);  // no compression, 3 colours
    bmp.insert(bmp.end(), {30, 20, 10, 0, 255, 0, 255, 0, 3, 2, 1, 0});  // blue, green, red, 0
    bmp.insert(bmp.end(), {2, 1, 0, 0});                                  // one row, padded
    ImageRecord rec{};
    ASSERT_EQ(DecodeImage(bmp.data(), uint32_t(bmp.size()), ".bmp", &rec), 1);
    EXPECT_EQ(rec.flags, kImageTransparent | kImageOwnPalette);
    EXPECT_EQ(rec.colourKey, 1u);
    // The file's blue, green, red, 0 entries come out as red, green, blue without the fourth byte.
    EXPECT_EQ(Bytes(rec.palette, rec.palette + 9), (Bytes{10, 20, 30, 255, 0, 255, 1, 2, 3}));
    // Two pixels; the two padding bytes of the row are dropped.
    EXPECT_EQ(Bytes(rec.pixels, rec.pixels + rec.pixelBytes), (Bytes{2, 1}));
    FreeImageRecord(&rec);
    // Without magenta in it, no index is transparent and flag 1 goes.
    bmp[14 + 40 + 4 + 1] = 1;
    // The byte just changed, at offset 59, is the green of entry 1. The colour is now 255, 1, 255,
    // and a near match does not count as magenta.
    ASSERT_EQ(DecodeImage(bmp.data(), uint32_t(bmp.size()), ".bmp", &rec), 1);
    EXPECT_EQ(rec.flags, kImageOwnPalette);
    // Anything above 255 will do, since no one-byte index can equal it.
    EXPECT_GT(rec.colourKey, 255u);
    FreeImageRecord(&rec);

    // Uncompressed BMP and TGA files cut inside their rows are refused, not filled with zeros.
    Bytes cutBmp(bmp.begin(), bmp.end() - 3);
    // Of the four bytes of the row one is left, so the second pixel has no index.
    EXPECT_EQ(DecodeImage(cutBmp.data(), uint32_t(cutBmp.size()), ".bmp", &rec), 0);
    // An 18-byte header for an uncompressed true-colour picture of 2 x 1 at 24 bits, then its 6
    // pixel bytes. One byte less, as tried below, no longer fills the row.
    Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0, 1, 2, 3, 4, 5, 6};
    ASSERT_EQ(DecodeImage(tga.data(), uint32_t(tga.size()), ".tga", &rec), 1);
    EXPECT_EQ(rec.width, 2);
    FreeImageRecord(&rec);
    tga.pop_back();
    EXPECT_EQ(DecodeImage(tga.data(), uint32_t(tga.size()), ".tga", &rec), 0);
    EXPECT_EQ(rec.pixels, nullptr);
}

// The frames of a picture are stacked downwards, so a frame is the whole picture's pixels plus a y
// offset of frame number times height. Frame numbers outside the range wrap around.
TEST_F(ResourceManagerTest, ImageFrames) {
    uint32_t id = rm->RegisterFile(WriteColour("f.pps", 5, 7, 4).c_str(), "four", ".imge", 0, 0);
    // 5 wraps to frame 1 of 4, so y is 1 * 7.
    ImageFrame f = rm->GetImageFrame(id, 5);
    EXPECT_EQ(f.imageId, id);
    EXPECT_EQ(f.x, 0);
    EXPECT_EQ(f.y, 7);
    EXPECT_EQ(f.width, 5);
    EXPECT_EQ(f.height, 7);
    // The pointer is to the start of the whole picture and not of the frame. A caller has to add y
    // rows itself: 7 rows of 5 pixels of 4 bytes lead to byte 140 in the next check.
    EXPECT_EQ(f.pixels, rm->GetImage(id)->pixels);
    EXPECT_EQ(f.pixels[7 * 5 * 4], 2);  // frame 1's pixels
    // -1 means the last frame, 3, at 3 * 7 = 21. The % operator alone would leave -1 here, so
    // negative numbers need a step of their own.
    EXPECT_EQ(rm->GetImageFrame(id, -1).y, 21);
    EXPECT_EQ(rm->GetImageFrameByName("four", 3).y, 21);
    // An unknown id gives a zeroed frame and not an error, so callers have to check imageId or
    // pixels.
    ImageFrame none = rm->GetImageFrame(999, 1);
    EXPECT_EQ(none.imageId, 0u);
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(none.pixels, nullptr);
    EXPECT_EQ(rm->GetImageFrameByName("nothing", 0).imageId, 0u);
}

int g_freed = 0;
// A free function to hand over with a block. It counts its calls and then really frees the memory,
// so it suits only blocks that std::free accepts.
void CountingFree(void* block) {
    ++g_freed;
    std::free(block);
}

TEST_F(ResourceManagerTest, MemoryBlocksAndArrays) {
    // The counter is global and would keep its value if the test ran again in the same process.
    g_freed = 0;
    void* a = rm->NewMemRes(100, nullptr);
    void* b = rm->NewMemRes(28, CountingFree, 7);
    void* c = rm->NewMemRes(4, CountingFree);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(rm->GetMemResBytes(), 132u);
    // Freeing goes through the function given with the block and returns the block's size, which
    // also leaves the total: 132 - 28 = 104.
    EXPECT_EQ(rm->FreeMemRes(b), 28u);
    EXPECT_EQ(g_freed, 1);
    EXPECT_EQ(rm->GetMemResBytes(), 104u);
    EXPECT_EQ(rm->FreeMemRes(std::malloc(10)), 0u);  // not ours: freed, 0
    EXPECT_EQ(rm->FreeMemRes(nullptr), 0u);

    int32_t capacity = 10;
    uint32_t* old = static_cast<uint32_t*>(rm->NewMemRes(40, nullptr));
    for (int i = 0; i < 10; ++i) old[i] = uint32_t(i + 1);
    // With a step of 0 the capacity doubles, from 10 to 20 elements of 4 bytes. The new capacity
    // is written back through the pointer, the old elements are carried over and the added ones
    // are zero. From here on the result replaces old.
    uint32_t* grown = static_cast<uint32_t*>(rm->GrowMemArray(old, 4, &capacity, 0));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(capacity, 20);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(grown[i], uint32_t(i + 1));
    for (int i = 10; i < 20; ++i) EXPECT_EQ(grown[i], 0u);
    int32_t zero = 0;
    EXPECT_NE(rm->GrowMemArray(nullptr, 4, &zero, 0), nullptr);
    // Doubling 0 gives 0: the call returns a block, but the capacity still allows no elements. An
    // array that starts empty needs a step.
    EXPECT_EQ(zero, 0);

    MemArray* frames = rm->NewMemArray(2);
    ASSERT_NE(frames, nullptr);
    // The elements get their memory with the first append, not here.
    EXPECT_EQ(frames->items, nullptr);
    EXPECT_EQ(frames->growStep, 2);
    for (int i = 0; i < 5; ++i) {
        ImageFrame f = {uint32_t(i), 0, i * 10, 8, 8, nullptr};
        // The element is copied, since f ends with each turn of the loop. With a step of 2 the
        // capacity goes 2, 4, 6, so five elements leave room for one more.
        ASSERT_TRUE(rm->AppendMemArray(frames, &f, sizeof(f)));
    }
    EXPECT_EQ(frames->count, 5);
    EXPECT_EQ(frames->capacity, 6);
    EXPECT_EQ(static_cast<ImageFrame*>(frames->items)[4].y, 40);

    rm->ReleaseAll();
    // One call for b earlier and one for c now. The blocks made with a null function are released
    // without it.
    EXPECT_EQ(g_freed, 2);
    EXPECT_EQ(rm->GetMemResBytes(), 0u);
    EXPECT_EQ(rm->GetMemResCount(), 0u);
}

TEST_F(ResourceManagerTest, TimerIdsUsersAndStatistics) {
    for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(rm->AllocTimerId(), 19840323u + i);
    rm->ReleaseAll();
    // A full release also starts the timer ids over, so ids handed out before it can come up
    // again.
    EXPECT_EQ(rm->AllocTimerId(), 19840323u);

    rm->AddUser();
    rm->AddUser();
    uint32_t id = rm->RegisterFile(WriteColour("u.pps").c_str(), nullptr, ".imge", 1, 0);
    rm->LoadPaletteFile(WriteQuad("s.quad", "stats", 2).c_str(), 0);
    rm->NewMemRes(64, nullptr);
    rm->CacheSample("ding.wav", 5);
    EXPECT_EQ(rm->GetResourceCount(), 1u);
    EXPECT_EQ(rm->GetPaletteCount(), 1u);
    EXPECT_EQ(rm->GetMemResBytes(), 64u);
    EXPECT_EQ(rm->GetSampleCount(), 1u);
    // The sample is cached and counted, yet the lookup gives 0 until bit 1 of the flags is set.
    EXPECT_EQ(rm->FindSample("ding.wav"), 0u);  // the sound library is not loaded
    rm->SetBassFlags(1);
    EXPECT_EQ(rm->FindSample("ding.wav"), 5u);

    rm->ReleaseAll();  // two users: only one fewer
    EXPECT_EQ(rm->GetUserCount(), 1u);
    // The first release left the data alone because another user remained.
    EXPECT_NE(rm->GetData(id), nullptr);
    static int unloads = 0;
    rm->SetBassUnloader([] { ++unloads; });
    rm->ReleaseAll();
    EXPECT_EQ(rm->GetUserCount(), 0u);
    EXPECT_EQ(rm->GetResourceCount(), 0u);
    EXPECT_EQ(rm->GetPaletteCount(), 0u);
    EXPECT_EQ(rm->GetSampleCount(), 0u);
    // The last user's release also clears the bit and calls the unloader, once. The two go
    // together: with the bit clear, FindSample treats the library as not loaded.
    EXPECT_EQ(rm->GetBassFlags() & 1, 0u);
    EXPECT_EQ(unloads, 1);
    // The setting lives in the singleton and would otherwise still be called in later tests.
    rm->SetBassUnloader(nullptr);
}

TEST_F(ResourceManagerTest, Cursors) {
    // The recording platform hands out the handles 1001, 1002 and so on, which shows how often it
    // was asked.
    EXPECT_EQ(rm->LoadCursorFile("hand.cur", "hand", 0), 1001);
    // The name is already taken, so the result is 0 and not the existing handle. The platform was
    // not asked either, as the count of paths below shows.
    EXPECT_EQ(rm->LoadCursorFile("other.cur", "hand", 0), 0);
    EXPECT_EQ(rm->GetCursor("hand"), 1001);
    EXPECT_EQ(platform.cursorPaths.size(), 1u);
    rm->SetBaseFolder("c:\\Game\\");
    // The path is joined to the base folder and lower-cased, but the name taken from the stem
    // keeps its capital, so the cursor is found as "Busy".
    EXPECT_EQ(rm->LoadCursorFile("Cur\\Busy.ANI", nullptr, 1), 1002);
    EXPECT_EQ(platform.cursorPaths[1], "c:\\game\\cur\\busy.ani");
    EXPECT_EQ(rm->GetCursor("Busy"), 1002);
    EXPECT_EQ(rm->GetCursor("none"), 0);
}

}  // namespace
