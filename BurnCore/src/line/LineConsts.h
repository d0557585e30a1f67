#pragma once
// Line states that the connect steps, the burn flows and the production line
// share. The agent status values are the host records' own, so the host's
// query record and the line agree on them.
#include "SharedDefs/HostRecords.h"

namespace BurnCore {

// Agent status of a line: whether the agent runs on its board and answers.
using SharedDefs::AgDownloadStatus;
using SharedDefs::AgNotDownloadStatus;

// Board status of a line control: whether the line has reset its board and
// nothing has since cleared the record.
inline constexpr int BoardStatusNotReset = 0;
inline constexpr int BoardStatusReset = 1;

} // namespace BurnCore
