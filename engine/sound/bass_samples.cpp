// The resource manager's share of the sound player: the BASS library state and the sample
// cache. The library itself is reached through the sound platform.
#include <cstring>
#include <string>

#include "engine/resource/resource_manager.h"
#include "engine/sound/sound_platform.h"
#include "engine/util/fileutil.h"
#include "engine/util/gamelog.h"

namespace {

void UnloadBassOfManager() { ResourceManager::GetInstance()->UnloadBass(); }

}  // namespace

intptr_t ResourceManager::LoadBass() {
    if (m_bassFlags & 1) return m_bassModule;
    if (!FileExistsBesideExe("bass.dll")) return 0;
    bool older = false;
    const intptr_t module = GetSoundPlatform()->LoadBass(&older);
    if (!module) return 0;
    m_bassModule = module;
    m_bassFlags = 1u | (older ? 2u : 0u);
    m_bassUnloader = UnloadBassOfManager;
    return module;
}

void ResourceManager::UnloadBass() {
    if (!(m_bassFlags & 1)) return;
    GetSoundPlatform()->UnloadBass();
    m_bassModule = 0;
    m_samples.clear();
    m_bassFlags &= ~1u;
}

uint32_t ResourceManager::LoadSample(const char* path) {
    if (!(m_bassFlags & 1) || !path) return 0;
    char extension[260];
    char stem[260];
    GetFileExtension(path, extension, sizeof extension);
    GetFileStem(path, stem, sizeof stem);
    SoundPlatform* platform = GetSoundPlatform();
    uint32_t sample = 0;
    bool fromRegistry = extension[0] == 0;
    if (std::strcmp(extension, ".wav") == 0 || std::strcmp(extension, ".mp3") == 0 ||
        std::strcmp(extension, ".ogg") == 0) {
        sample = platform->BassSampleLoad(false, path, 0, kBassMaxPlaybacks, kBassSampleOverPos);
    } else if (std::strcmp(extension, ".sound") == 0) {
        sample = platform->BassSampleLoad(false, path, 0, kBassMaxPlaybacks, kBassSampleOverPos);
        fromRegistry = sample == 0;
    } else if (!fromRegistry) {
        return 0;
    }
    if (fromRegistry) {
        const std::string key = std::string(stem) + ".sound";
        if (ResourceEntry* entry = GetEntryByName(key.c_str())) {
            const uint32_t id = entry->id;
            const void* data = GetData(id);
            entry = FindEntry(id);
            if (data && entry && entry->size > 0) {
                sample = platform->BassSampleLoad(true, data, entry->size, kBassMaxPlaybacks,
                                                  kBassSampleOverPos);
            }
            ReleaseResource(id);
        }
    }
    // The effect stays silent and nothing is cached, so the next request tries again.
    if (!sample) {
        WriteGameLog("音效%s加载失败!", path);
        return 0;
    }
    m_samples[path] = sample;
    return sample;
}

uint32_t ResourceManager::LoadSampleFromResource(int32_t id, const char* name, const char* type) {
    if (!(m_bassFlags & 1) || !name) return 0;
    SoundPlatform* platform = GetSoundPlatform();
    uint32_t size = 0;
    const void* data = platform->FindModuleResource(id, type, &size);
    if (!data || size == 0) return 0;
    const uint32_t sample =
        platform->BassSampleLoad(true, data, size, kBassMaxPlaybacks, kBassSampleOverPos);
    if (!sample) {
        WriteGameLog("音效%s加载失败!", name);
        return 0;
    }
    m_samples[name] = sample;
    return sample;
}
