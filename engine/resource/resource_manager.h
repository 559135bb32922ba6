// The engine's one registry of named resources (images, palettes, cursors, script texts, raw
// file bytes) and a few process-wide services: tracked memory blocks, window-timer ids, the
// text renderer and the state of the sound library.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>

#include "engine/resource/image_record.h"
#include "engine/resource/quad_palette.h"

class FontManager;
class ScriptSystem;
class ResourcePlatform;

// Flags of a ResourceEntry.
enum : uint32_t {
    kResourceResident = 0x10,  // loaded at registration; cleared when the data is freed
};

struct ResourceEntry {
    uint32_t id = 0;
    uint32_t key2 = 0;      // the other two hashes of the key text, in rotation order
    uint32_t key3 = 0;
    uint32_t extKey = 0;    // RSHash of the file's extension, lower-cased (".png")
    uint32_t typeKey = 0;   // RSHash of the type extension (".imge")
    uint32_t flags = 0;
    std::string path;
    uint32_t size = 0;      // file length once read
    void* data = nullptr;   // ImageRecord* for images, file bytes + 0 for raw resources
};

// A NewMemRes block's free function releases the block itself (blocks come from std::malloc).
typedef void (*MemResFreeFn)(void* block);
// Hands a script resource's text to the script system; -1 is failure.
typedef int (*ScriptTextLoader)(ScriptSystem* system, const char* text, uint32_t length);
// Unloads the sound library (set by the sound player's platform code).
typedef void (*BassUnloader)();

class ResourceManager {
public:
    static ResourceManager* GetInstance();
    virtual ~ResourceManager();

    // -- registration and lookup --------------------------------------------------------------
    // Registers a file under name (null: the file's stem) + type extension; relative 1 puts the
    // file in the base folder. Returns the id.
    uint32_t RegisterFile(const char* file, const char* name, const char* typeExt, int loadNow,
                          int relative);
    uint32_t FindId(const char* key);
    uint32_t FindImageId(const char* name);
    void* GetData(uint32_t id);
    ImageRecord* GetImage(uint32_t id) { return static_cast<ImageRecord*>(GetData(id)); }
    ResourceEntry* GetEntryByName(const char* key);
    void* GetDataByName(const char* key);
    ImageRecord* GetImageByName(const char* name);
    // The entry under this id without loading it, or null.
    ResourceEntry* FindEntry(uint32_t id);
    // Frame `index` (modulo the frame count; a count of 0 counts as one frame) of an image as
    // {id, 0, row, frame width, frame height, pixels}; all zero when the id is not registered.
    ImageFrame GetImageFrame(uint32_t id, int32_t index);
    ImageFrame GetImageFrameByName(const char* name, int32_t index);
    void ReleaseResource(uint32_t id);
    void RemoveResource(uint32_t id);
    void SetBaseFolder(const char* path);
    const char* GetBaseFolder() const { return m_baseFolder; }
    // The path a registration reads: relative 1 puts the file in the base folder (lower case).
    std::string MakePath(const char* file, int relative) const;

    // -- loading (used by the lookups) ----------------------------------------------------------
    bool LoadEntry(ResourceEntry* entry);
    uint8_t* ReadEntryFile(ResourceEntry* entry);
    bool LoadImageEntry(ResourceEntry* entry);  // the image loader (<windows.h> takes LoadImage)
    bool LoadScriptEntry(ResourceEntry* entry);
    bool LoadPaletteEntry(ResourceEntry* entry);
    // Reads the .pps bytes into the record and binds its global palette; the decoded size or 0.
    // Frees the bytes. After a failure the record may still own pixels (FreeImageRecord).
    uint32_t BindPpsPalette(uint8_t* bytes, uint32_t length, ImageRecord* record);
    static void FreeEntryData(ResourceEntry* entry);
    // Logs, shows the failure box and ends the process (with a failure exit code).
    void FailLoad(const char* name);

    // -- palettes and cursors -----------------------------------------------------------------
    QuadPalette* LoadPaletteFile(const char* file, int relative);
    QuadPalette* FindPalette(const char* name);
    // Puts a palette into the table under its name (an existing name keeps its palette).
    QuadPalette* AddPalette(const QuadPalette& palette);
    uint32_t GetPaletteCount() const { return static_cast<uint32_t>(m_palettes.size()); }
    intptr_t LoadCursorFile(const char* file, const char* name, int relative);
    intptr_t GetCursor(const char* name);

    // -- tracked memory -----------------------------------------------------------------------
    void* NewMemRes(uint32_t size, MemResFreeFn freeFn, uint32_t spare = 0);
    uint32_t FreeMemRes(void* block);
    uint32_t GetMemResBytes() const;
    uint32_t GetMemResCount() const { return static_cast<uint32_t>(m_memBlocks.size()); }
    // An empty MemArray {null, 0, 0, step} in a 16-byte NewMemRes block (null when out of memory).
    MemArray* NewMemArray(int32_t growStep);
    // Grows a NewMemRes block of capacity elements to capacity + step elements (step 0: twice the
    // capacity), zero-filled, with the old elements copied; the old block is released with
    // FreeMemRes and capacity updated. Returns the new block (null when out of memory: the old
    // block and capacity are then kept).
    void* GrowMemArray(void* old, uint32_t elementSize, int32_t* capacity, int32_t step);
    // Appends one element to a MemArray, growing it by its step; false when out of memory.
    bool AppendMemArray(MemArray* array, const void* element, uint32_t elementSize);

    // -- timers, users, statistics ------------------------------------------------------------
    uint32_t AllocTimerId();
    void AddUser() { ++m_users; }
    uint32_t GetUserCount() const { return m_users; }
    void ReleaseAll();
    uint32_t GetResourceCount() const { return static_cast<uint32_t>(m_resources.size()); }

    // -- neighbours ---------------------------------------------------------------------------
    void SetScriptSystem(ScriptSystem* system) { m_scriptSystem = system; }
    ScriptSystem* GetScriptSystem() const { return m_scriptSystem; }
    void SetScriptTextLoader(ScriptTextLoader loader) { m_scriptLoader = loader; }
    // The engine's text renderer, made on first use (the manager owns it). A renderer set here
    // (tests) is used in its place until it is set back to null; it stays its owner's.
    void SetFontManager(FontManager* fonts) { m_fontManager = fonts; }
    FontManager* GetFontManager();
    // Sound library state (bit 0 loaded, bit 1 older API generation), module and sample cache.
    uint32_t GetBassFlags() const { return m_bassFlags; }
    void SetBassFlags(uint32_t flags) { m_bassFlags = flags; }
    intptr_t GetBassModule() const { return m_bassModule; }
    void SetBassModule(intptr_t module) { m_bassModule = module; }
    void SetBassUnloader(BassUnloader unloader) { m_bassUnloader = unloader; }
    // The BASS library and its samples (engine/sound/bass_samples.cpp): loaded from bass.dll
    // beside the executable (the module or 0), unloaded by the last ReleaseAll; samples loaded
    // from files, from ".sound" resources of the registry, or from the executable's resources,
    // cached under the name they were asked by (nothing is cached when loading fails).
    intptr_t LoadBass();
    void UnloadBass();
    uint32_t LoadSample(const char* path);
    uint32_t LoadSampleFromResource(int32_t id, const char* name, const char* type);
    uint32_t FindSample(const char* name) const;
    void CacheSample(const char* name, uint32_t sample) { m_samples[name] = sample; }
    void ClearSamples() { m_samples.clear(); }
    uint32_t GetSampleCount() const { return static_cast<uint32_t>(m_samples.size()); }
    // The platform (box, end of process, quit, cursors); null restores the build's default.
    void SetPlatform(ResourcePlatform* platform);
    ResourcePlatform* GetPlatform() const { return m_platform; }

    // Type keys (RSHash of the type extensions).
    static uint32_t KeyImage();
    static uint32_t KeyScript();
    static uint32_t KeySound();
    static uint32_t KeyQuad();
    static uint32_t KeyUnknown();
    static uint32_t KeyPps();
    // Type key of an extension from the extension table (0 when unknown).
    uint32_t TypeOfExtension(const char* extension) const;

    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

private:
    ResourceManager();
    struct MemBlock {
        void* block;
        uint32_t size;
        MemResFreeFn freeFn;
    };
    ResourceEntry* FindByKeyText(const char* key);
    ResourceEntry* LookupId(uint32_t id);
    void FreeAllMemRes();

    std::map<uint32_t, ResourceEntry> m_resources;
    std::map<uint32_t, ResourceEntry>::iterator m_lastLookup;
    std::map<uint32_t, uint32_t> m_extensions;
    std::map<std::string, uint32_t> m_samples;
    std::list<MemBlock> m_memBlocks;
    std::map<std::string, QuadPalette> m_palettes;
    std::map<std::string, intptr_t> m_cursors;
    uint32_t m_timerCapacity = 10;
    uint32_t m_timerCount = 0;
    uint32_t* m_timerIds = nullptr;
    FontManager* m_fontManager = nullptr;
    FontManager* m_ownFonts = nullptr;
    char m_baseFolder[261];
    ScriptSystem* m_scriptSystem = nullptr;
    ScriptTextLoader m_scriptLoader = nullptr;
    uint32_t m_users = 0;
    intptr_t m_bassModule = 0;
    uint32_t m_bassFlags = 0;
    BassUnloader m_bassUnloader = nullptr;
    // Re-entrant like a critical section: a loader that looks up another entry by name from
    // inside a lookup must not block on its own thread.
    std::recursive_mutex m_lock;
    int m_lockDepth = 0;
    ResourcePlatform* m_platform = nullptr;
};
