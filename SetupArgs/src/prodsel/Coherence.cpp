// The coherence rules of the bootloader switches, for a base ini and for
// the top configuration file alike.
#include <optional>

#include "CfgLoadLog.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/NumberText.h"
#include "prodsel/ProdSel.h"

namespace SetupArgs {

using SharedDefs::StrFormat;

namespace {

// The item as a decimal integer; 0 when absent, no value when it does not convert.
std::optional<int64_t> DecimalItem(const IniFile& cf, const char* section, const char* key) {
    // An absent section or key counts as 0, so a file without the switch passes as off.
    if (!cf.HasSection(section) || !cf.HasOption(section, key)) return 0;
    // A text that is not decimal (null result) and an IniError while reading both end in nullopt,
    // which the checks turn into ParameterError.
    try {
        const auto n = SharedDefs::ParseNumberText(cf.Get(section, key), SharedDefs::kDecimalText);
        if (n) return n->Int64();
    } catch (const IniError&) {
    }
    return std::nullopt;
}

} // namespace

int Bootld2CoherentChk(const IniFile& cf) {
    const std::optional<int64_t> support = DecimalItem(cf, "control", "bootloader2_support");
    if (!support) {
        ParaLog().logError("Bootld2CoherentChk get bootloader2_support except");
        return SharedDefs::ParameterError;
    }
    const int exist = cf.HasSection("bootld2") ? 1 : 0;
    // The switch must match whether [bootld2] exists: 0 without it, or 1 with it. Any other value,
    // e.g. 2, fails even when the section is present.
    if ((*support == 0 && exist == 0) || (*support == 1 && exist == 1)) return 0;
    ParaLog().logError(StrFormat("Bootld2CoherentChk , (bootloader2_support==%lld) and (bootld2_section_exist==%d) corrupt",
                                 static_cast<long long>(*support), exist));
    return SharedDefs::ParameterError;
}

int ForbidBl1CoherentChk(const IniFile& cf) {
    const std::optional<int64_t> forbid = DecimalItem(cf, "control", "forbid_burn_imgbl1");
    if (!forbid) {
        ParaLog().logError("ForbidBl1CoherentChk get forbid_burn_imgbl1 except");
        return SharedDefs::ParameterError;
    }
    const std::optional<int64_t> skip = DecimalItem(cf, "bootloader", "blloadskip");
    if (!skip) {
        ParaLog().logError("ForbidBl1CoherentChk get blloadskip except");
        return SharedDefs::ParameterError;
    }
    // Only forbid 1 with skip 0 is refused; forbid 1 with skip 1 passes, and so does any other
    // forbid value.
    if (*forbid == 1 && *skip == 0) {
        ParaLog().logError("ForbidBl1CoherentChk , (forbid_burn_imgbl1==1) and (blloadskip==0) corrupt");
        return SharedDefs::ParameterError;
    }
    return 0;
}

// Stops at the first failing check, so ForbidBl1CoherentChk never runs after a bootld2 failure;
// each check logs its own cause, and this line adds op.
int CoherentChkAs(const IniFile& cf, const char* op) {
    if (Bootld2CoherentChk(cf) != 0) {
        ParaLog().logError(StrFormat("%s Bootld2CoherentChk fail", op));
        return SharedDefs::ParameterError;
    }
    if (ForbidBl1CoherentChk(cf) != 0) {
        ParaLog().logError(StrFormat("%s ForbidBl1CoherentChk fail", op));
        return SharedDefs::ParameterError;
    }
    return 0;
}

} // namespace SetupArgs
