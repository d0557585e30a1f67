// The process's registry, whose lines are the device line workers.
#include <mutex>

#include "FlashLineOne.h"
#include "ProductLine.h"
#include "setup/Startup.h"
#include "setup/ToolState.h"
#include "BurnCore/LineStatus.h"

namespace BurnCore {

// A function-local static, built once on the first call even when threads race. Its maker gives
// each new line id a FlashLineOne.
const std::shared_ptr<ProductLine>& ProductLine::Instance() {
    static const std::shared_ptr<ProductLine> instance = std::make_shared<ProductLine>(
        [](ProductLine& pl, std::int64_t id) { return std::make_shared<FlashLineOne>(pl, id); });
    return instance;
}

// The global lock is held only while the instance is fetched. The returned reference is used after
// the lock has been released.
ProductLineHost& GetProductLine() {
    EnsureStarted();
    auto& state = ToolState::Instance();
    std::lock_guard lk(state.GlobalLock());
    return *ProductLine::Instance();
}

} // namespace BurnCore
