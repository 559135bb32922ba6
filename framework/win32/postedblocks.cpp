#include "framework/win32/postedblocks.h"

#include <windows.h>

#include <set>

namespace {

struct Registry {
    Registry() { InitializeCriticalSection(&lock); }
    ~Registry() { DeleteCriticalSection(&lock); }
    CRITICAL_SECTION lock;
    std::set<const void*> blocks;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

}  // namespace

void RegisterPostedBlock(const void* block)
{
    if (!block)
        return;
    Registry& r = TheRegistry();
    EnterCriticalSection(&r.lock);
    r.blocks.insert(block);
    LeaveCriticalSection(&r.lock);
}

bool TakePostedBlock(const void* block)
{
    if (!block)
        return false;
    Registry& r = TheRegistry();
    EnterCriticalSection(&r.lock);
    bool found = r.blocks.erase(block) != 0;
    LeaveCriticalSection(&r.lock);
    return found;
}
