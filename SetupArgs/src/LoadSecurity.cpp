// [security]: header hash switch, curve, patch package, key files.
#include "CfgLoadLog.h"
#include "CfgRead.h"
#include "LoadSteps.h"
#include "SetupArgs/ConfigRecords.h"
#include "SetupArgs/PathRules.h"

namespace SetupArgs {

using namespace cfgread;

void LoadSecurity(const IniFile& conf, CfgRecords& r) {
    const std::string sec = "security";
    // Without a [security] section, the hash and package switches, the external header flag and
    // every key path are reset, while curve_type and use_key_union keep whatever they held.
    if (!HasSec(conf, sec)) {
        r.security.ghash = 0;
        r.security.gpppkg = 0;
        r.security.keyfilebl = "";
        r.security.keyfile = "";
        r.security.privkeyfilebl = "";
        r.security.pubkeyfilebl = "";
        r.security.privkeyfile = "";
        r.security.pubkeyfile = "";
        r.security.extern_sec_head_used = 0;
        return;
    }
    // An absent hashtype means 1, while the other switches default to 0 and an absent curve_type
    // gives "curve_256".
    r.security.ghash = HasKey(conf, sec, "hashtype") ? Bool(conf, sec, "hashtype", 0) : 1;
    r.security.curve_type = HasKey(conf, sec, "curve_type") ? Str(conf, sec, "curve_type", "0") : "curve_256";
    r.security.extern_sec_head_used =
        HasKey(conf, sec, "extern_sec_head_used") ? Bool(conf, sec, "extern_sec_head_used", 0) : 0;
    r.security.gpppkg = HasKey(conf, sec, "generate_package") ? Bool(conf, sec, "generate_package", 0) : 0;
    // Absent: the previous load's choice stays.
    if (HasKey(conf, sec, "use_key_union")) r.security.use_key_union = BoolOrNone(conf, sec, "use_key_union");
    // The union key files are read only when use_key_union is 1, a value that may remain from an
    // earlier load; otherwise keyfilebl and keyfile keep their earlier values.
    if (r.security.use_key_union == 1) {
        ParaLog().logDebug("use_key_union");
        if (HasKey(conf, sec, "keyfilebl")) r.security.keyfilebl = GetImageAbsFile(Path(conf, sec, "keyfilebl"));
        if (HasKey(conf, sec, "keyfile")) r.security.keyfile = GetImageAbsFile(Path(conf, sec, "keyfile"));
    }
    // Unlike the union key files, the four key paths are read without checking that their keys are
    // present.
    r.security.privkeyfilebl = GetImageAbsFile(Path(conf, sec, "privkeyfilebl"));
    r.security.pubkeyfilebl = GetImageAbsFile(Path(conf, sec, "pubkeyfilebl"));
    r.security.privkeyfile = GetImageAbsFile(Path(conf, sec, "privkeyfile"));
    r.security.pubkeyfile = GetImageAbsFile(Path(conf, sec, "pubkeyfile"));
}

} // namespace SetupArgs
