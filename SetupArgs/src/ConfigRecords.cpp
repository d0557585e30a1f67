/*
 * Keeps one process-wide adopted CfgRecords behind gAdoptedMu. Readers take the current shared
 * pointer, a load starts from a copy made by NewLoadRecords, and AdoptCfgRecords swaps in a
 * finished set while ignoring a null one.
 */
#include "SetupArgs/ConfigRecords.h"

#include <mutex>

namespace SetupArgs {

namespace {

std::mutex gAdoptedMu;

// A function-local static, so it is built on first use and starts as a default CfgRecords rather
// than null.
std::shared_ptr<const CfgRecords>& Adopted() {
    static std::shared_ptr<const CfgRecords> records = std::make_shared<const CfgRecords>();
    return records;
}

} // namespace

std::shared_ptr<const CfgRecords> AdoptedCfgRecords() {
    std::lock_guard<std::mutex> lk(gAdoptedMu);
    return Adopted();
}

// The lock is held only while the pointer is taken; the copy is made after it is released, and the
// returned shared_ptr keeps those const records alive while they are copied.
std::shared_ptr<CfgRecords> NewLoadRecords() { return std::make_shared<CfgRecords>(*AdoptedCfgRecords()); }

void AdoptCfgRecords(std::shared_ptr<const CfgRecords> records) {
    if (!records) return;
    std::lock_guard<std::mutex> lk(gAdoptedMu);
    Adopted() = std::move(records);
}

} // namespace SetupArgs
