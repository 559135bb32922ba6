#include "zel/zelposted.h"

#include <mutex>
#include <unordered_set>

namespace {

struct Registry {
    std::mutex lock;
    std::unordered_set<const void*> blocks;
};

Registry& TheRegistry()
{
    static Registry* registry = new Registry;  // outlives every static destructor
    return *registry;
}

}  // namespace

void RegisterPostedBlock(const void* block)
{
    if (!block) return;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.blocks.insert(block);
}

bool TakePostedBlock(const void* block)
{
    if (!block) return false;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.blocks.erase(block) != 0;
}
