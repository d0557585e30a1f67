/*
 * Tests the sync-detection state: 1 only when detection is enabled at the given step and, unless
 * the image passed is null, set on that same image.
 */
#include "Download/DLDStat.h"

namespace Download {

int SyncDetInfo::IsSyncDetMatch(int step, const void* imginfo) const {
    if (imginfo != nullptr && SyncDetImg != imginfo) return 0;
    return SynDetEn == 1 && SynDetStep == step ? 1 : 0;
}

} // namespace Download
