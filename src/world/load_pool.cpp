// The World's pool of load threads: made once, at the size of the setting
// when it is first needed, and remade only when the setting changes.
#include "core/worker_pool.h"
#include "world/world.h"

WorkerPool& World::LoadPool() {
    const unsigned wanted = loadWorkers ? loadWorkers : WorkerPool::DefaultWorkers();
    if (!loadPool || loadPool->Workers() != wanted) loadPool = std::make_unique<WorkerPool>(wanted);
    return *loadPool;
}
