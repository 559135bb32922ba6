/*
 * Keeps a registry of files under hashed keys and loads their data on demand. RegisterFile turns a
 * name and a type extension into three hashes and stores the entry under the first one that is
 * free; lookups by id or by key text end in LookupId, and LoadEntry then picks a reader by type
 * key. Images can point into the palette table, so their palettes have to be added before they
 * load. A failed load in registration or lookup goes to FailLoad, which calls ReleaseAll and ends
 * the process. Tracked memory blocks, timer ids and growable arrays live beside the registry and
 * are reset by ReleaseAll.
 */
#include "engine/resource/resource_manager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/resource/image_decoder.h"
#include "engine/resource/pps_reader.h"
#include "engine/resource/resource_platform.h"
#include "engine/text/font_manager.h"
#include "engine/util/fileutil.h"
#include "engine/util/gamelog.h"
#include "engine/util/paths.h"
#include "engine/util/util_platform.h"
#include "engine/util/hash.h"

namespace {

const uint32_t kFirstTimerId = 19840323;
// Exit code of a process ended by a resource that could not be loaded or by a failed
// allocation: the user sees the failure box; the operating system is told that it failed.
const int kFailLoadExitCode = 3;

std::string FileStem(const char* file) {
    char stem[264];
    GetFileStem(file, stem);
    return stem;
}

std::string FileExtension(const char* file) {
    char ext[264];
    GetFileExtension(file, ext);
    return ext;
}

std::string Format(const char* format, const char* text) {
    // The first call only measures; n leaves out the terminator, so the string is made one byte
    // longer for the second call and then cut back to n.
    int n = std::snprintf(nullptr, 0, format, text);
    if (n <= 0) return std::string();
    std::string out(size_t(n) + 1, '\0');
    std::snprintf(&out[0], out.size(), format, text);
    out.resize(size_t(n));
    return out;
}

// Type keys, computed once on first use.
uint32_t TypeKey(const char* ext) { return RSHash(ext); }

}  // namespace

// The spelling in each string is part of the key. An entry reaches the image loader only when its
// typeExt hashes like ".imge", so changing a string here without changing the callers and the
// constructor's table sends such entries to the raw reader in LoadEntry.
uint32_t ResourceManager::KeyImage() { static const uint32_t k = TypeKey(".imge"); return k; }
uint32_t ResourceManager::KeyScript() { static const uint32_t k = TypeKey(".script"); return k; }
uint32_t ResourceManager::KeySound() { static const uint32_t k = TypeKey(".sound"); return k; }
uint32_t ResourceManager::KeyQuad() { static const uint32_t k = TypeKey(".quad"); return k; }
uint32_t ResourceManager::KeyUnknown() { static const uint32_t k = TypeKey(".unkown"); return k; }
uint32_t ResourceManager::KeyPps() { static const uint32_t k = TypeKey(".pps"); return k; }

ResourceManager* ResourceManager::GetInstance() {
    static ResourceManager instance;
    return &instance;
}

ResourceManager::ResourceManager() {
    // LookupId compares this iterator with end() before using it, so it must hold a real value of
    // this map from the start.
    m_lastLookup = m_resources.end();
    m_timerIds = static_cast<uint32_t*>(std::calloc(m_timerCapacity, sizeof(uint32_t)));
    std::memset(m_baseFolder, 0, sizeof(m_baseFolder));
    SetBaseFolder(GetModuleFolder());
    m_platform = DefaultResourcePlatform();
    static const struct {
        const char* ext;
        const char* type;
    } kRows[] = {
        {".pps", ".imge"},  {".png", ".imge"},   {".jpg", ".imge"},    {".gif", ".imge"},
        {".bmp", ".imge"},  {".mng", ".imge"},   {".ico", ".imge"},    {".tga", ".imge"},
        {".tif", ".imge"},  {".pcx", ".imge"},   {".wbmp", ".imge"},   {".wmf", ".imge"},
        {".mp3", ".sound"}, {".wav", ".sound"},  {".ogg", ".sound"},   {".mid", ".sound"},
        {".txt", ".text"},  {".doc", ".text"},   {".ini", ".ini"},     {".qzi", ".ini"},
        {".avi", ".vedio"}, {".rm", ".vedio"},   {".rmvb", ".vedio"},  {".mpeg", ".vedio"},
        {".qzs", ".script"}, {".lua", ".script"}, {".swf", ".flash"},  {".flv", ".flash"},
        {".htm", ".http"},  {".asp", ".http"},   {".html", ".http"},   {".aspx", ".http"},
        {".jsp", ".http"},  {".php", ".http"},   {".cgi", ".http"},
    };
    // Both sides are stored as hashes, so TypeOfExtension(".png") returns the same value as
    // KeyImage(). RegisterFile does not consult this table: it takes the type from its caller.
    // Types without a loader of their own, such as ".text" or ".ini", are read as raw bytes.
    for (const auto& row : kRows) m_extensions.emplace(RSHash(row.ext), RSHash(row.type));
}

ResourceManager::~ResourceManager() {
    // A process ended from inside a lookup still holds the lock on this thread.
    while (m_lockDepth > 0) {
        --m_lockDepth;
        m_lock.unlock();
    }
    // The teardown does not go through ReleaseAll, because that would only count down while two or
    // more users are left.
    for (auto& kv : m_resources) FreeEntryData(&kv.second);
    m_resources.clear();
    FreeAllMemRes();
    std::free(m_timerIds);
    m_timerIds = nullptr;
    // Only the renderer made by GetFontManager is deleted; one given to SetFontManager belongs to
    // its caller.
    delete m_ownFonts;
    m_ownFonts = nullptr;
}

FontManager* ResourceManager::GetFontManager() {
    if (m_fontManager) return m_fontManager;
    if (!m_ownFonts) m_ownFonts = new FontManager();
    return m_ownFonts;
}

uint32_t ResourceManager::TypeOfExtension(const char* extension) const {
    if (!extension) return 0;
    auto it = m_extensions.find(RSHash(extension));
    return it == m_extensions.end() ? 0 : it->second;
}

void ResourceManager::SetPlatform(ResourcePlatform* platform) {
    m_platform = platform ? platform : DefaultResourcePlatform();
}

void ResourceManager::SetBaseFolder(const char* path) {
    if (!path) return;
    // An over-long folder is cut to 260 bytes, never inside a double-byte character.
    size_t n = GbkSafeLength(path, std::strlen(path), sizeof(m_baseFolder) - 1);
    // n is at most 260, which leaves the last of the 261 bytes for the terminator.
    std::memcpy(m_baseFolder, path, n);
    m_baseFolder[n] = 0;
}

std::string ResourceManager::MakePath(const char* file, int relative) const {
    if (relative != 1) return file;
    // No separator is put between the two parts, so the folder has to end with one or the file has
    // to begin with one. Lower-casing covers the whole joined path, base folder included; with any
    // relative other than 1 the file name is returned untouched.
    std::string path = std::string(m_baseFolder) + file;
    LowerCaseGbk(&path[0]);
    return path;
}

// -- registration and lookup ----------------------------------------------------------------

ResourceEntry* ResourceManager::LookupId(uint32_t id) {
    // Repeated lookups of one id skip the tree search. The end() test must come first, since the
    // end iterator cannot be dereferenced. Map iterators survive insertions and the erasing of
    // other entries, so the cache needs a reset only where its own entry goes: in RemoveResource
    // and ReleaseAll. A miss leaves the cache as it was.
    if (m_lastLookup != m_resources.end() && m_lastLookup->first == id) return &m_lastLookup->second;
    auto it = m_resources.find(id);
    if (it == m_resources.end()) return nullptr;
    m_lastLookup = it;
    return &it->second;
}

ResourceEntry* ResourceManager::FindEntry(uint32_t id) { return LookupId(id); }

ResourceEntry* ResourceManager::FindByKeyText(const char* key) {
    if (!key) return nullptr;
    // The order of these hashes must match the one in RegisterFile, because an entry may sit under
    // any of the three.
    const uint32_t h[3] = {RSHash(key), JSHash(key), Hash31(key)};
    for (int r = 0; r < 3; ++r) {
        ResourceEntry* e = LookupId(h[r]);
        // One equal hash is not enough, as another key may share it; the other two must match in
        // rotation order. If a key hashes to 10, 20, 30 and 10 was taken, it is stored under 20
        // with key2 30 and key3 10. Round r = 0 then finds the stranger and rejects it, and r = 1
        // finds the entry.
        if (e && e->key2 == h[(r + 1) % 3] && e->key3 == h[(r + 2) % 3]) return e;
    }
    return nullptr;
}

uint32_t ResourceManager::RegisterFile(const char* file, const char* name, const char* typeExt,
                                       int loadNow, int relative) {
    if (!file || !typeExt) return 0;
    ResourceEntry entry;
    const std::string ext = FileExtension(file);
    const std::string key = (name ? std::string(name) : FileStem(file)) + typeExt;
    entry.path = MakePath(file, relative);
    entry.extKey = RSHash(ext.c_str());
    entry.typeKey = RSHash(typeExt);
    // The flag is set before loading and tells later lookups to use the data without calling
    // LoadEntry. Entries registered without loadNow never get it and pass through LoadEntry at
    // each lookup, which returns at once when data is present.
    entry.flags = loadNow ? uint32_t(kResourceResident) : 0u;
    entry.size = 0;

    // The same key registered before (under whichever of its hashes) is replaced.
    if (ResourceEntry* old = FindByKeyText(key.c_str())) RemoveResource(old->id);

    // Hashed after the old entry is removed, so a key registered again can take back the slot it
    // had.
    const uint32_t h[3] = {RSHash(key.c_str()), JSHash(key.c_str()), Hash31(key.c_str())};
    int rotation = -1;
    for (int r = 0; r < 3 && rotation < 0; ++r)
        if (m_resources.find(h[r]) == m_resources.end()) rotation = r;
    if (rotation < 0) {
        char line[1024];
        std::snprintf(line, sizeof(line), "资源%s的键值%u,%u,%u均已被占用!", entry.path.c_str(),
                      unsigned(h[0]), unsigned(h[1]), unsigned(h[2]));
        WriteGameLog("%s", line);
        FailLoad(line);
        return 0;
    }
    // The id must be in place before LoadEntry runs, because LoadImageEntry copies it into the
    // image record.
    entry.id = h[rotation];
    entry.key2 = h[(rotation + 1) % 3];
    entry.key3 = h[(rotation + 2) % 3];

    if (entry.flags & kResourceResident) {
        // Loading happens on the local entry, before it enters the map, so a failed load leaves
        // nothing registered. An entry replaced above is already gone by then.
        if (!LoadEntry(&entry)) {
            FreeEntryData(&entry);
            FailLoad(entry.path.c_str());
            return 0;
        }
    }
    // The copy is shallow: the map's entry takes over the data pointer, and the local one frees
    // nothing when it goes out of scope.
    m_resources[entry.id] = entry;
    return entry.id;
}

uint32_t ResourceManager::FindId(const char* key) {
    ResourceEntry* e = FindByKeyText(key);
    return e ? e->id : 0;
}

uint32_t ResourceManager::FindImageId(const char* name) {
    if (!name) return 0;
    return FindId((std::string(name) + ".imge").c_str());
}

void* ResourceManager::GetData(uint32_t id) {
    ResourceEntry* e = LookupId(id);
    if (!e) return nullptr;
    if (!(e->flags & kResourceResident) && !LoadEntry(e)) {
        // The path is copied because FailLoad may empty the registry that owns the entry. For the
        // same reason e is not touched afterwards and null is returned.
        std::string path = e->path;
        FailLoad(path.c_str());
        return nullptr;
    }
    return e->data;
}

ResourceEntry* ResourceManager::GetEntryByName(const char* key) {
    m_lock.lock();
    // The depth counts the holds on the lock so that the destructor can give them back if the
    // process ends inside a lookup. It is changed only while the lock is held, and the guard below
    // undoes both steps on each return path.
    ++m_lockDepth;
    struct Unlock {
        ResourceManager* m;
        ~Unlock() {
            if (m->m_lockDepth > 0) {
                --m->m_lockDepth;
                m->m_lock.unlock();
            }
        }
    } unlock{this};
    ResourceEntry* e = FindByKeyText(key);
    if (!e || e->id == 0) return nullptr;
    if (!(e->flags & kResourceResident) && !LoadEntry(e)) {
        std::string path = e->path;
        FailLoad(path.c_str());
        return nullptr;
    }
    return e;
}

void* ResourceManager::GetDataByName(const char* key) {
    ResourceEntry* e = GetEntryByName(key);
    return e ? e->data : nullptr;
}

ImageRecord* ResourceManager::GetImageByName(const char* name) {
    if (!name) return nullptr;
    return static_cast<ImageRecord*>(GetDataByName((std::string(name) + ".imge").c_str()));
}

void ResourceManager::ReleaseResource(uint32_t id) {
    if (ResourceEntry* e = LookupId(id)) FreeEntryData(e);
}

void ResourceManager::RemoveResource(uint32_t id) {
    auto it = m_resources.find(id);
    if (it == m_resources.end()) return;
    FreeEntryData(&it->second);
    // This has to happen before the erase, which invalidates the iterator; otherwise the next
    // LookupId would read a destroyed entry.
    if (m_lastLookup == it) m_lastLookup = m_resources.end();
    m_resources.erase(it);
}

// -- loading ----------------------------------------------------------------------------------

bool ResourceManager::LoadEntry(ResourceEntry* entry) {
    if (!entry) return false;
    // Data already present is kept, so a loaded image or raw file is not read again until
    // FreeEntryData clears it. Scripts and palettes leave data null even on success, so a lookup
    // of a non-resident one reads its file again, and GetData returns null for them.
    if (entry->data) return true;
    if (entry->typeKey == KeyImage()) return LoadImageEntry(entry);
    if (entry->typeKey == KeyScript()) return LoadScriptEntry(entry);
    if (entry->typeKey == KeyQuad()) return LoadPaletteEntry(entry);
    entry->data = ReadEntryFile(entry);
    return entry->data != nullptr;
}

uint8_t* ResourceManager::ReadEntryFile(ResourceEntry* entry) {
    FILE* f = UtilOpenFile(entry->path.c_str(), "rb");
    if (!f) {
        WriteGameLog("文件%s 打开失败!", entry->path.c_str());
        return nullptr;
    }
    // The length is always the file's own: a file that changed since an earlier read is
    // read whole again, never past its end.
    long length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
    // The upper limit keeps the length plus one within 32 bits, as entry->size is a uint32_t.
    if (length < 0 || uint64_t(length) >= 0xffffffffu || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        WriteGameLog("文件%s 打开失败!", entry->path.c_str());
        return nullptr;
    }
    // The extra byte holds a terminating zero, so text can be used as a C string. It also gives an
    // empty file a real buffer: size 0 but a non-null pointer, which LoadEntry counts as success.
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(size_t(length) + 1));
    if (!buffer) {
        std::fclose(f);
        WriteGameLog("文件%s 打开失败!", entry->path.c_str());
        return nullptr;
    }
    size_t got = std::fread(buffer, 1, size_t(length), f);
    std::fclose(f);
    buffer[got] = 0;
    // The size is what was really read, which may be less than the measured length, and it leaves
    // out the added zero.
    entry->size = static_cast<uint32_t>(got);
    return buffer;
}

bool ResourceManager::LoadImageEntry(ResourceEntry* entry) {
    ImageRecord* record = static_cast<ImageRecord*>(std::calloc(1, sizeof(ImageRecord)));
    if (!record) return false;
    record->id = entry->id;
    record->colourKey = 0xff00ff;
    record->flags = kImageTransparent;
    entry->data = record;
    bool ok;
    if (entry->extKey == KeyPps()) {
        uint8_t* bytes = ReadEntryFile(entry);
        // BindPpsPalette frees the bytes whether it succeeds or not, so they must not be freed
        // here.
        ok = bytes && BindPpsPalette(bytes, entry->size, record) != 0;
    } else {
        const std::string ext = FileExtension(entry->path.c_str());
        ok = DecodeImageFile(entry->path.c_str(), ext.c_str(), record) != 0;
        if (!ok) WriteGameLog("图片%s加载失败!", entry->path.c_str());
    }
    if (!ok) {
        // A failed image keeps no half-made record: the next use tries the file again.
        FreeImageRecord(record);
        std::free(record);
        entry->data = nullptr;
    }
    return ok;
}

uint32_t ResourceManager::BindPpsPalette(uint8_t* bytes, uint32_t length, ImageRecord* record) {
    if (!bytes) return 0;
    uint32_t result = ReadPps(bytes, length, record);
    std::free(bytes);
    // Without the global palette flag the record needs no binding, and the result of ReadPps
    // stands.
    if (result == 0 || !(record->flags & kImageGlobalPalette)) return result;
    // For a global palette, record->palette at first holds the palette's name as a heap string,
    // not colours. It is looked up here and then replaced by a pointer to the colours.
    char* name = reinterpret_cast<char*>(record->palette);
    QuadPalette* palette = FindPalette(name);
    if (!palette) {
        // A palette with fewer entries than the image asks for is refused like a missing one: a
        // count of 16 against a paletteCount of 256 makes the load fail.
        WriteGameLog("pps:结构加载错误,全局调色板%s未在内存中!", name);
    } else if (palette->Count() < record->paletteCount) {
        WriteGameLog("pps:结构加载错误,全局调色板%s长度不匹配!", name);
        palette = nullptr;
    }
    // The name is released only after both log lines have used it, and the field is overwritten at
    // once so that the record does not keep the freed pointer. The new pointer leads into
    // m_palettes and is borrowed; it holds because map nodes do not move and AddPalette never
    // replaces a palette.
    std::free(name);
    record->palette = palette ? palette->Colours() : nullptr;
    return palette ? result : 0;
}

bool ResourceManager::LoadScriptEntry(ResourceEntry* entry) {
    // Both the script system and its loader must be set before a script entry is loaded; otherwise
    // the load fails without opening the file.
    if (!m_scriptSystem || !m_scriptLoader) return false;
    uint8_t* bytes = ReadEntryFile(entry);
    if (!bytes) return false;
    int rc = m_scriptLoader(m_scriptSystem, reinterpret_cast<const char*>(bytes), entry->size);
    // The text is only lent for the call, so a loader that needs it later has to make its own
    // copy.
    std::free(bytes);
    return rc != -1;
}

bool ResourceManager::LoadPaletteEntry(ResourceEntry* entry) {
    uint8_t* bytes = ReadEntryFile(entry);
    if (!bytes) return false;
    QuadPalette palette;
    bool ok = palette.LoadMemory(bytes, entry->size);
    std::free(bytes);
    if (!ok) {
        WriteGameLog("quad:调色板文件%s已损坏!", entry->path.c_str());
        return false;
    }
    // The palette is filed under the name stored inside the file, not under the resource key, and
    // that is the name FindPalette and global-palette images ask for.
    AddPalette(palette);
    return true;
}

void ResourceManager::FreeEntryData(ResourceEntry* entry) {
    if (!entry) return;
    if (entry->data) {
        // FreeImageRecord releases what the record holds, and the free below releases the record
        // itself. Other types have a single plain block, or null.
        if (entry->typeKey == KeyImage()) FreeImageRecord(static_cast<ImageRecord*>(entry->data));
        std::free(entry->data);
    }
    entry->data = nullptr;
    // Clearing the flag makes the next lookup load the file again; if it stayed set, GetData would
    // hand out the null data as a finished load.
    entry->flags &= ~kResourceResident;
}

void ResourceManager::FailLoad(const char* name) {
    const char* n = name ? name : "";
    WriteGameLog("资源载入错误:%s未找到", n);
    m_platform->ShowMessage(Format("资源:%s未能正确的载入,请重新下载游戏!", n).c_str());
    // With two or more users this only drops one of them. Callers still return 0 or null after
    // FailLoad, which covers a platform whose EndProcess comes back.
    ReleaseAll();
    m_platform->EndProcess(kFailLoadExitCode);
}

// -- palettes and cursors ---------------------------------------------------------------------

QuadPalette* ResourceManager::LoadPaletteFile(const char* file, int relative) {
    if (!file) return nullptr;
    const std::string path = MakePath(file, relative);
    QuadPalette palette;
    palette.LoadFile(path.c_str());
    return AddPalette(palette);
}

QuadPalette* ResourceManager::AddPalette(const QuadPalette& palette) {
    // emplace does nothing when the name exists, so the pointer returned may lead to the earlier
    // palette rather than to a copy of the argument. Keeping the old one protects images that
    // already point at its colours.
    return &m_palettes.emplace(palette.Name(), palette).first->second;
}

QuadPalette* ResourceManager::FindPalette(const char* name) {
    if (!name) return nullptr;
    auto it = m_palettes.find(name);
    return it == m_palettes.end() ? nullptr : &it->second;
}

intptr_t ResourceManager::LoadCursorFile(const char* file, const char* name, int relative) {
    if (!file) return 0;
    const std::string key = name ? std::string(name) : FileStem(file);
    // A name already in the table loads nothing and gives 0; the cursor held under it comes from
    // GetCursor.
    if (m_cursors.count(key)) return 0;
    const std::string path = MakePath(file, relative);
    intptr_t cursor = m_platform->LoadCursorFromPath(path.c_str());
    m_cursors[key] = cursor;
    return cursor;
}

intptr_t ResourceManager::GetCursor(const char* name) {
    if (!name) return 0;
    auto it = m_cursors.find(name);
    return it == m_cursors.end() ? 0 : it->second;
}

// -- tracked memory ---------------------------------------------------------------------------

void* ResourceManager::NewMemRes(uint32_t size, MemResFreeFn freeFn, uint32_t /*spare*/) {
    // A request for 0 bytes still gets a distinct block of one byte, but it is recorded as size 0
    // and adds nothing to GetMemResBytes.
    void* block = std::calloc(size ? size : 1, 1);
    if (!block) {
        WriteGameLog("%s", "ResourceManager::NewMemRes,内存申请失败");
        m_platform->ShowMessage("系统内存不足!请重新启动您的电脑。");
        // Unlike FailLoad this only posts a quit and returns, so callers must handle the null.
        m_platform->PostQuit(kFailLoadExitCode);
        return nullptr;
    }
    // New blocks go to the front, so FreeMemRes finds recent ones first and FreeAllMemRes releases
    // the newest first.
    m_memBlocks.push_front(MemBlock{block, size, freeFn});
    return block;
}

uint32_t ResourceManager::FreeMemRes(void* block) {
    if (!block) return 0;
    for (auto it = m_memBlocks.begin(); it != m_memBlocks.end(); ++it) {
        if (it->block != block) continue;
        // The record is copied and taken off the list before the block is released, so a free
        // function that calls back into the manager meets a list without this block.
        MemBlock b = *it;
        m_memBlocks.erase(it);
        if (b.freeFn)
            b.freeFn(b.block);
        else
            std::free(b.block);
        return b.size;
    }
    // A block that is not tracked goes straight to std::free, so it has to be a live malloc block;
    // the 0 returned tells the caller that it was not on the list.
    std::free(block);
    return 0;
}

uint32_t ResourceManager::GetMemResBytes() const {
    uint32_t total = 0;
    for (const MemBlock& b : m_memBlocks) total += b.size;
    return total;
}

void ResourceManager::FreeAllMemRes() {
    // Taking one block at a time until the list is empty keeps the loop valid even if a free
    // function adds or frees other blocks.
    while (!m_memBlocks.empty()) {
        MemBlock b = m_memBlocks.front();
        m_memBlocks.pop_front();
        if (b.freeFn)
            b.freeFn(b.block);
        else
            std::free(b.block);
    }
}

// -- timers, users ------------------------------------------------------------------------------

uint32_t ResourceManager::AllocTimerId() {
    if (m_timerCount >= m_timerCapacity || !m_timerIds) {
        // The same capacity is used again when the array does not exist yet; otherwise it doubles,
        // so the eleventh id grows it from 10 to 20. The old array is freed only after the copy,
        // and a failed allocation returns 0 with the ids intact.
        uint32_t capacity = m_timerIds ? m_timerCapacity * 2 : m_timerCapacity;
        uint32_t* grown = static_cast<uint32_t*>(std::calloc(capacity, sizeof(uint32_t)));
        if (!grown) return 0;
        if (m_timerIds) std::memcpy(grown, m_timerIds, m_timerCount * sizeof(uint32_t));
        std::free(m_timerIds);
        m_timerIds = grown;
        m_timerCapacity = capacity;
    }
    // Each id is one more than the last: 19840323, 19840324 and so on. ReleaseAll sets the count
    // to 0, after which the numbering starts over.
    uint32_t id = m_timerCount ? m_timerIds[m_timerCount - 1] + 1 : kFirstTimerId;
    m_timerIds[m_timerCount++] = id;
    return id;
}

uint32_t ResourceManager::FindSample(const char* name) const {
    if (!(m_bassFlags & 1) || !name) return 0;
    auto it = m_samples.find(name);
    return it == m_samples.end() ? 0 : it->second;
}

void ResourceManager::ReleaseAll() {
    // Only the last user triggers the real release: with three users two calls count down to 1 and
    // the third clears everything. A count of 0 releases at once too, so AddUser is not required.
    if (m_users >= 2) {
        --m_users;
        return;
    }
    m_users = 0;
    m_timerCount = 0;
    // Images are freed before m_palettes is cleared because their records may point at colours
    // stored there.
    for (auto& kv : m_resources) FreeEntryData(&kv.second);
    if (m_bassFlags & 1) {
        if (m_bassUnloader) m_bassUnloader();
        m_samples.clear();
        m_bassModule = 0;
        // Only the loaded bit is dropped; the other flag bits stay.
        m_bassFlags &= ~1u;
    }
    m_resources.clear();
    m_lastLookup = m_resources.end();
    m_palettes.clear();
    m_cursors.clear();
    FreeAllMemRes();
}

// -- image frames and memory arrays -------------------------------------------------------------

ImageFrame ResourceManager::GetImageFrame(uint32_t id, int32_t index) {
    ImageFrame frame = {0, 0, 0, 0, 0, nullptr};
    ImageRecord* record = GetImage(id);
    if (!record) return frame;
    // A frame count of 0 would make the remainder below divide by zero.
    int32_t count = record->frameCount ? record->frameCount : 1;
    int32_t i = index % count;
    // In C++ the remainder of a negative index is negative or zero. With 4 frames, index -1 gives
    // -1 and becomes 3, while index 5 gives 1.
    if (i < 0) i += count;
    frame.imageId = id;
    frame.x = 0;
    // Frames lie one below the other and height is that of one frame, so frame 3 of an image with
    // height 32 starts at row 96.
    frame.y = i * record->height;
    frame.width = record->width;
    frame.height = record->height;
    frame.pixels = record->pixels;
    return frame;
}

ImageFrame ResourceManager::GetImageFrameByName(const char* name, int32_t index) {
    ImageFrame frame = {0, 0, 0, 0, 0, nullptr};
    ImageRecord* record = GetImageByName(name);
    if (!record) return frame;
    // The record's id is the registry id set by LoadImageEntry, so the index arithmetic stays in
    // one place.
    return GetImageFrame(record->id, index);
}

MemArray* ResourceManager::NewMemArray(int32_t growStep) {
    // The header and its items are two separate tracked blocks: FreeMemRes on the array does not
    // release items, while ReleaseAll's full release frees both.
    MemArray* array = static_cast<MemArray*>(NewMemRes(sizeof(MemArray), nullptr));
    if (!array) return nullptr;
    array->items = nullptr;
    array->count = 0;
    array->capacity = 0;
    array->growStep = growStep;
    return array;
}

void* ResourceManager::GrowMemArray(void* old, uint32_t elementSize, int32_t* capacity,
                                    int32_t step) {
    if (!capacity || *capacity < 0 || step < 0 || elementSize == 0) return nullptr;
    uint64_t c = uint64_t(*capacity);
    // The sum is done in 64 bits so that it cannot wrap before the limit check. With 12-byte
    // elements, capacity 4 and step 4 it gives 96 bytes and a new capacity of 8; with step 0 the
    // capacity doubles.
    uint64_t bytes = step ? uint64_t(elementSize) * (c + uint64_t(step)) : uint64_t(elementSize) * c * 2;
    if (bytes > 0x7fffffffu) return nullptr;
    void* grown = NewMemRes(static_cast<uint32_t>(bytes), nullptr);
    if (!grown) return nullptr;
    if (c && old) std::memcpy(grown, old, size_t(c) * elementSize);
    if (old) FreeMemRes(old);
    *capacity = static_cast<int32_t>(bytes / elementSize);
    return grown;
}

bool ResourceManager::AppendMemArray(MemArray* array, const void* element, uint32_t elementSize) {
    if (!array || !element || elementSize == 0 || array->count < 0) return false;
    if (array->count >= array->capacity) {
        int32_t step = array->growStep;
        // Doubling a capacity of 0 would stay at 0, so an empty array with step 0 starts with 4
        // elements and then grows to 8, 16 and so on.
        if (step == 0 && array->capacity == 0) step = 4;
        // Growth works on a copy of the capacity, and the array's fields change only after
        // success, so a failed append leaves the array as it was.
        int32_t capacity = array->capacity;
        void* grown = GrowMemArray(array->items, elementSize, &capacity, step);
        if (!grown || capacity <= array->count) return false;
        array->items = grown;
        array->capacity = capacity;
    }
    std::memcpy(static_cast<uint8_t*>(array->items) + size_t(array->count) * elementSize, element,
                elementSize);
    ++array->count;
    return true;
}
