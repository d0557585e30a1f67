#include "KeyState.h"

#include <mutex>

#include "CurveKeys/KeyLoad.h"

namespace CurveKeys {

namespace {
std::mutex gKeyMu;
std::shared_ptr<const KeyPair>& Slot() {
    static std::shared_ptr<const KeyPair> key;
    return key;
}
} // namespace

void detail::InstallKey(std::shared_ptr<const KeyPair> key) {
    std::lock_guard<std::mutex> lk(gKeyMu);
    Slot().swap(key);
    // The key replaced here is released after the lock, by key's destructor.
}

std::shared_ptr<const KeyPair> CurrentKey() {
    std::lock_guard<std::mutex> lk(gKeyMu);
    return Slot();
}

} // namespace CurveKeys
