/*
 * Clears the TBl2img names, skip value and head-address check flag.
 */
#include "SetupArgs/SectionRecords.h"

namespace SetupArgs {

void TBl2img::reset() {
    blhead = "";
    bl = "";
    blskip.reset();
    headaddr_check_flag = 0;
}

} // namespace SetupArgs
