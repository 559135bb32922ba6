// A block that an owner attaches to a button: the button frees it (with free) when it is
// cleaned up, unless it was attached with size 0 (then the owner keeps it).
#pragma once

#include <cstdint>
#include <cstdlib>

struct ControlBlock {
  void* data = nullptr;
  int32_t size = 0;

  void Attach(void* block, int32_t bytes) {
    Free();
    data = block;
    size = block && bytes > 0 ? bytes : 0;
  }
  void Free() {
    if (size != 0) std::free(data);
    data = nullptr;
    size = 0;
  }
};
