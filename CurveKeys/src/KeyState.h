#pragma once
// The process-wide key: the last key that a key load proved or a key
// generation wrote. One lock guards it; readers take a snapshot.
#include <memory>

#include "CurveKeys/KeyPair.h"

namespace CurveKeys::detail {

void InstallKey(std::shared_ptr<const KeyPair> key);

} // namespace CurveKeys::detail
