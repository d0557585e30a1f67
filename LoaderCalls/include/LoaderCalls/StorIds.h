#pragma once
// Storage ids, their type texts, and linear addresses in the AP and CP
// flash windows, as the loader commands address flash. The storage kinds
// component holds the one implementation; the windows are read at every
// call, so a configuration load applies from the next call on.
#include "StoreKinds/StorKinds.h"

namespace LoaderCalls {

using StoreKinds::GetOffstFromLNA;
using StoreKinds::GetStorIdByStr;
using StoreKinds::GetStorIdFromLNA;
using StoreKinds::GetStorStrById;

} // namespace LoaderCalls
