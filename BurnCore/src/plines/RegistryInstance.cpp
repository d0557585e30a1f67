// The process's registry, whose lines are the device line workers.
#include <mutex>

#include "ProductLine.h"
#include "ToolState.h"
#include "BurnCore/LineStatus.h"

namespace BurnCore {

const std::shared_ptr<ProductLine>& ProductLine::Instance() {
    static const std::shared_ptr<ProductLine> instance =
        std::make_shared<ProductLine>([](ProductLine&, std::int64_t) -> std::shared_ptr<RegistryLine> { return nullptr; });
    return instance;
}

ProductLine& GetProductLine() {
    auto& state = ToolState::Instance();
    std::lock_guard lk(state.GlobalLock());
    return *ProductLine::Instance();
}

} // namespace BurnCore
