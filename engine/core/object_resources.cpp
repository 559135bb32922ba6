// The object API's resource operations: thin calls on the resource manager, plus the colour
// key of registered images and the registration of a whole image folder.
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/engine_object.h"
#include "engine/core/folder_list.h"
#include "engine/resource/quad_palette.h"
#include "engine/resource/resource_manager.h"
#include "engine/util/fileutil.h"

namespace {

constexpr uint32_t kNoColourKey = 0xFF00FF;

std::string StemOf(const char* file) {
  // The buffer is zero-filled and two bytes larger than the name, so a stem no longer than the
  // name still ends in a zero when it is read back as a C string. `file` must not be null.
  std::vector<char> stem(std::strlen(file) + 2, '\0');
  GetFileStem(file, stem.data(), stem.size());
  return stem.data();
}

// The extension ".pps" in any letter case (a name that merely ends in "pps" is no image file).
bool IsPpsFile(const std::string& name) {
  // Five characters is the shortest match, one for the stem and four for the extension, so a file
  // called just ".pps" is refused.
  if (name.size() < 5) return false;
  const std::string tail = name.substr(name.size() - 4);
  // Setting bit 0x20 turns an upper-case ASCII letter into its lower-case form: 'P' (0x50) becomes
  // 'p' (0x70).
  return tail[0] == '.' && (tail[1] | 0x20) == 'p' && (tail[2] | 0x20) == 'p' &&
         (tail[3] | 0x20) == 's';
}

}  // namespace

ResourceManager* EngineObject::GetResourceManager() const { return ResourceManager::GetInstance(); }

FontManager* EngineObject::GetFontManager() const {
  return ResourceManager::GetInstance()->GetFontManager();
}

ScriptSystem* EngineObject::GetScriptSystem() const {
  return ResourceManager::GetInstance()->GetScriptSystem();
}

void* EngineObject::GetResourceData(uint32_t resourceId) const {
  return ResourceManager::GetInstance()->GetData(resourceId);
}

void EngineObject::SetResourceDir(const char* folder) {
  // A null folder counts as an empty one, which leaves the module folder followed by the
  // backslash.
  const std::string path = std::string(GetModuleFolder()) + (folder ? folder : "") + "\\";
  ResourceManager::GetInstance()->SetBaseFolder(path.c_str());
}

// Marks the image transparent and edits its pixels in place. The key has blue in bits 16 to 23,
// green in bits 8 to 15 and red in the low byte, so 0x0000FF keys out pure red.
void ApplyImageColourKey(ImageRecord* image, uint32_t key) {
  if (!image) return;
  image->flags |= kImageTransparent;
  const uint32_t bytesPerPixel = ImageBytesPerPixel(image->flags);
  // Without a pixel block the count is 0: the flags and the key are still stored and both loops
  // are skipped.
  const uint32_t pixels = image->pixels ? image->pixelBytes / bytesPerPixel : 0;
  if (image->flags & (kImageGlobalPalette | kImageOwnPalette)) {
    QuadPalette palette;
    palette.SetColours(image->palette, image->palette ? image->paletteCount : 0, "");
    // A palette image is keyed by index. The nearest palette entry is taken, so the key need not
    // match exactly, and colourKey holds that index instead of a colour.
    const uint32_t index = static_cast<uint32_t>(palette.NearestOfColour(key));
    image->colourKey = index;
    // Only palette pixels stored as index and alpha pairs are rewritten. Without the alpha flag
    // the stored index alone carries the key.
    if (image->flags & kImageAlpha) {
      for (uint32_t i = 0; i < pixels; ++i) {
        uint8_t* pair = image->pixels + i * 2;
        if (pair[0] == index) {
          pair[1] = 0;
        } else if (pair[1] == 0) {
          // A pixel that does not match but has alpha 0 becomes opaque, so a second key replaces
          // the first. Partial alpha values stay as they are.
          pair[1] = 255;
        }
      }
    }
    return;
  }
  image->flags |= kImageTransparent | kImageAlpha;
  image->colourKey = key;
  for (uint32_t i = 0; i < pixels; ++i) {
    uint8_t* p = image->pixels + i * 4;  // blue, green, red, alpha
    const uint32_t colour = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    if (colour == key) {
      p[3] = 0;
    } else if (p[3] == 0) {
      p[3] = 255;
    }
  }
}

uint32_t EngineObject::RegisterImage(const char* file, int32_t loadNow, const char* name,
                                     uint32_t colourKey, int32_t relative) {
  ResourceManager* resources = ResourceManager::GetInstance();
  const uint32_t id = resources->RegisterFile(file, name, ".imge", loadNow, relative);
  // A file that was registered but has no image record yet passes null here, which
  // ApplyImageColourKey ignores; the id is returned all the same.
  if (id != 0 && colourKey != kNoColourKey) ApplyImageColourKey(resources->GetImage(id), colourKey);
  return id;
}

uint32_t EngineObject::EnsureImage(const char* file, const char* name, int32_t, int32_t relative) {
  if (!file) return 0;
  const std::string key = name ? std::string(name) : StemOf(file);
  ResourceManager* resources = ResourceManager::GetInstance();
  // The name alone decides: a second call with the same name and another file returns the first
  // image's id and registers nothing.
  const uint32_t existing = resources->FindImageId(key.c_str());
  if (existing != 0) return existing;
  return RegisterImage(file, 1, name, kNoColourKey, relative);
}

void EngineObject::RegisterImageFolder(const char* folder, int32_t loadNow) {
  ResourceManager* resources = ResourceManager::GetInstance();
  // Copied into a string because SetResourceDir below changes the base folder before it is
  // restored at the end.
  const std::string remembered = resources->GetBaseFolder() ? resources->GetBaseFolder() : "";
  std::string search = std::string(GetModuleFolder()) + (folder ? folder : "");
  if (!EndsInFolderSeparator(search.data(), search.size())) search += "\\";
  std::vector<std::string> names;
  ListFolderFiles(search.c_str(), &names);
  // The files are registered as relative, so the base folder must point at this folder while the
  // loop runs.
  SetResourceDir(folder);
  for (const std::string& entry : names) {
    if (!IsPpsFile(entry)) continue;
    const std::string file = StemOf(entry.c_str()) + ".pps";
    RegisterImage(file.c_str(), loadNow, nullptr, kNoColourKey, 1);
  }
  resources->SetBaseFolder(remembered.c_str());
}

QuadPalette* EngineObject::LoadPalette(const char* file, int32_t relative) {
  return ResourceManager::GetInstance()->LoadPaletteFile(file, relative);
}

intptr_t EngineObject::LoadCursorResource(const char* file, const char* name, int32_t relative) {
  if (!file) return 0;
  // An empty name counts as missing here, whereas EnsureImage replaces only a null name by the
  // stem.
  const std::string key = (name && *name) ? std::string(name) : StemOf(file);
  return ResourceManager::GetInstance()->LoadCursorFile(file, key.c_str(), relative);
}

ImageFrame* EngineObject::GetImageFrame(ImageFrame* out, uint32_t imageId, int32_t index) {
  if (out) *out = ResourceManager::GetInstance()->GetImageFrame(imageId, index);
  return out;
}

ImageFrame* EngineObject::GetImageFrameByName(ImageFrame* out, const char* name, int32_t index) {
  if (out) *out = ResourceManager::GetInstance()->GetImageFrameByName(name, index);
  return out;
}

void* EngineObject::NewMemRes(uint32_t size, EngineMemFreeFn freeFn, uint32_t flags) {
  return ResourceManager::GetInstance()->NewMemRes(size, freeFn, flags);
}

MemArray* EngineObject::NewMemArray(int32_t growStep) {
  return ResourceManager::GetInstance()->NewMemArray(growStep);
}

void* GrowMemArray(void* old, uint32_t elementSize, int32_t* capacity, int32_t step) {
  return ResourceManager::GetInstance()->GrowMemArray(old, elementSize, capacity, step);
}
