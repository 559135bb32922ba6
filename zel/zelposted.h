// Heap blocks handed over in window and thread messages inside this process (deliveries of the
// connection, wait texts, skin paths, notifications forwarded to the frame). The sender registers
// a block before it posts it; the receiver takes it only when it is registered. A message that
// another process posts with a made-up pointer is thus dropped and never followed.
#pragma once

void RegisterPostedBlock(const void* block);
// True, and the block no longer registered, when it was registered.
bool TakePostedBlock(const void* block);
