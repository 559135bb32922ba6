// Engine messages: {type, data, target}. Type 0 means no message; target is a control id, 0 the
// system object. The data block belongs to the message until a handler returns nonzero; then the
// engine frees it. Blocks that travel in messages come from NewMessageData (or malloc) because
// the engine frees them with FreeMessageData (free).
#pragma once

#include <cstddef>
#include <cstdint>

struct EngineMessage {
  int32_t type;
  void* data;
  int32_t target;
};

// A zero-filled block for a message's data; null for size 0 or when memory runs out.
void* NewMessageData(size_t size);
// Frees a block made by NewMessageData (or malloc); null is ignored.
void FreeMessageData(void* data);
