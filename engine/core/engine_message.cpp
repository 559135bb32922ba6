#include "engine/core/engine_message.h"

#include <cstdlib>

void* NewMessageData(size_t size) {
  if (size == 0) return nullptr;
  return std::calloc(1, size);
}

void FreeMessageData(void* data) { std::free(data); }
