#include "BurnCore/ToolState.h"

#include "BurnCore/Utilities.h"
#include "ConfigServiceDefault.h"
#include "SharedDefs/HostRecords.h"

namespace BurnCore {

namespace {

// Stands in for the production line until it registers: no lines, so
// nothing is ever busy and there is nothing to reset.
class NoLines : public ProductLineView {
public:
    int GetPLStat() override { return 0; }
    std::set<int> GetBusyLineSet() override { return {}; }
    void ResetDldStat() override {}
    void ResetDldStatIdleLines() override {}
    std::mutex& ImgLock() override { return imgLock_; }

private:
    std::mutex imgLock_;
};

// The load-step record logs through this component's logger.
const bool ldCallParaSinkBound = [] {
    SharedDefs::LdCallParaClass::Sink() = [](bool isError, const std::string& line) {
        if (isError) Log().logError(line);
        else Log().log(line);
    };
    return true;
}();

} // namespace

ToolState& ToolState::Instance() {
    static ToolState state;
    return state;
}

ToolState::ToolState()
    : images_(std::make_shared<const ImageLists>()), productLine_(std::make_shared<NoLines>()),
      config_(MakeDefaultConfigService()) {}

LoadedRecordPtr ToolState::Loaded() const {
    std::lock_guard lk(leaf_);
    return loaded_;
}

ImageListsPtr ToolState::Images() const {
    std::lock_guard lk(leaf_);
    return images_;
}

void ToolState::Install(LoadedRecordPtr record, ImageListsPtr images) {
    std::lock_guard lk(leaf_);
    loaded_ = std::move(record);
    if (images) images_ = std::move(images);
}

void ToolState::InstallImages(ImageListsPtr images) {
    std::lock_guard lk(leaf_);
    images_ = std::move(images);
}

std::shared_ptr<ProductLineView> ToolState::ProductLine() const {
    std::lock_guard lk(leaf_);
    return productLine_;
}

void ToolState::SetProductLine(std::shared_ptr<ProductLineView> productLine) {
    std::lock_guard lk(leaf_);
    productLine_ = productLine ? std::move(productLine) : std::make_shared<NoLines>();
}

std::mutex& ToolState::ImgLock() const {
    // The production line is registered once at start-up and kept for the
    // process, so the reference stays valid.
    return ProductLine()->ImgLock();
}

std::shared_ptr<ConfigService> ToolState::Config() const {
    std::lock_guard lk(leaf_);
    return config_;
}

void ToolState::SetConfigService(std::shared_ptr<ConfigService> config) {
    std::lock_guard lk(leaf_);
    config_ = config ? std::move(config) : MakeDefaultConfigService();
}

void ToolState::ResetForTests() {
    auto config = MakeDefaultConfigService();
    std::lock_guard lk(leaf_);
    loaded_.reset();
    images_ = std::make_shared<const ImageLists>();
    productLine_ = std::make_shared<NoLines>();
    config_ = std::move(config);
}

} // namespace BurnCore
