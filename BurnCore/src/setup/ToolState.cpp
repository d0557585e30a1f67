/*
 * Implements the ToolState singleton: every accessor copies a shared_ptr under the leaf mutex, and
 * every install swaps pointers under it. Readers therefore get a snapshot that later installs do
 * not change. During static initialization the file also routes the load-step record's output to
 * the component logger.
 */
#include "setup/ToolState.h"

#include "setup/Utilities.h"
#include "setup/ConfigServiceDefault.h"
#include "plines/ProductLine.h"
#include "SharedDefs/HostRecords.h"

namespace BurnCore {

namespace {

// The load-step record logs through this component's logger.
const bool ldCallParaSinkBound = [] {
    // Assigned while the constant is initialized, before main runs. Error lines go to logError and
    // all other lines to the info-level log.
    SharedDefs::LdCallParaClass::Sink() = [](bool isError, const std::string& line) {
        if (isError) Log().logError(line);
        else Log().log(line);
    };
    return true;
}();

} // namespace

ToolState& ToolState::Instance() {
    // A function-local static: built on the first call, with thread-safe initialization guaranteed
    // by C++11.
    static ToolState state;
    return state;
}

// The image set starts out as an empty set, so Images() never returns null.
ToolState::ToolState()
    : images_(std::make_shared<const ImageLists>()), productLine_(BurnCore::ProductLine::Instance()),
      config_(MakeDefaultConfigService()) {}

LoadedRecordPtr ToolState::Loaded() const {
    std::lock_guard lk(leaf_);
    return loaded_;
}

std::shared_ptr<const SharedDefs::ParaArgs> ToolState::LoadedArgs() const {
    std::lock_guard lk(leaf_);
    return lastGood_;
}

ImageListsPtr ToolState::Images() const {
    std::lock_guard lk(leaf_);
    return images_;
}

// lastGood_ only advances for a record whose load succeeded, while loaded_ takes any record. For
// example, Install(failed record, nullptr) changes Loaded() but leaves LoadedArgs() and Images()
// as they were.
void ToolState::Install(LoadedRecordPtr record, ImageListsPtr images) {
    std::lock_guard lk(leaf_);
    if (record && record->loaded) lastGood_ = record->args;
    loaded_ = std::move(record);
    if (images) images_ = std::move(images);
}

void ToolState::InstallImages(ImageListsPtr images) {
    std::lock_guard lk(leaf_);
    images_ = std::move(images);
}

std::shared_ptr<ProductLineApi> ToolState::ProductLine() const {
    std::lock_guard lk(leaf_);
    return productLine_;
}

void ToolState::InstallProductLine(std::shared_ptr<ProductLineApi> productLine) {
    // The default is fetched before the leaf lock is taken, which keeps the call out of the
    // registry outside that lock.
    if (!productLine) productLine = BurnCore::ProductLine::Instance();
    std::lock_guard lk(leaf_);
    productLine_ = std::move(productLine);
}

std::shared_ptr<ConfigService> ToolState::Config() const {
    std::lock_guard lk(leaf_);
    return config_;
}

void ToolState::SetConfigService(std::shared_ptr<ConfigService> config) {
    std::lock_guard lk(leaf_);
    // A null service puts the default service back.
    config_ = config ? std::move(config) : MakeDefaultConfigService();
}

void ToolState::ResetForTests() {
    // The replacements are built before locking, for the same reason as in InstallProductLine.
    auto config = MakeDefaultConfigService();
    auto registry = BurnCore::ProductLine::Instance();
    std::lock_guard lk(leaf_);
    loaded_.reset();
    lastGood_.reset();
    images_ = std::make_shared<const ImageLists>();
    productLine_ = std::move(registry);
    config_ = std::move(config);
}

} // namespace BurnCore
