// [agentboot], [bootloader], [bootld2], [system], [cp_system]: image files,
// head files, skip flags and burn addresses.
#include "CfgLoadLog.h"
#include "CfgRead.h"
#include "LoadSteps.h"
#include "CjkGuard.h"
#include "SetupArgs/ConfigRecords.h"
#include "SetupArgs/PathRules.h"
#include "SharedDefs/ConfigRefusal.h"
#include "SharedDefs/ErrorCodes.h"

namespace SetupArgs {

using namespace cfgread;
using SharedDefs::StrFormat;

namespace {

// The comparison is case-sensitive, so "a.BIN" does not match.
bool EndsWithBin(const std::string& path) {
    return path.size() >= 4 && path.compare(path.size() - 4, 4, ".bin") == 0;
}

// While CJK paths are allowed, a configured main image must end in ".bin".
// The warning is the load's only line; the closing line names the value.
bool BinRuleBroken(const std::string& path, const std::string& sec, const char* key) {
    if (chk_chinese_forbid() != 0 || path.empty() || EndsWithBin(path)) return false;
    ParaLog().logWarn(StrFormat("chk_chinese_forbid 0, %s not ended by .bin", key));
    SharedDefs::NoteConfigRefusal(
        StrFormat("section[%s] option[%s] value \"%s\" does not end in \".bin\"", sec.c_str(), key, path.c_str()),
        StrFormat("give [%s] %s the name of a file ending in \".bin\"", sec.c_str(), key), SharedDefs::ParameterError);
    return true;
}

// Head and raw signed-head files of [bootloader] or [system]: taken only with
// a [security] section. Returns {head, raw head}.
std::pair<std::string, std::string> ReadHeadFiles(const IniFile& conf, const std::string& sec,
                                                  const char* warnFmt) {
    if (HasSec(conf, "security")) {
        std::string head = GetImageAbsFile(Path(conf, sec, "headpath"));
        std::string raw =
            HasKey(conf, sec, "sign_raw_hdpath") ? GetImageAbsFile(Path(conf, sec, "sign_raw_hdpath")) : std::string();
        return {head, raw};
    }
    if (HasKey(conf, sec, "headpath"))
        ParaLog().logWarn(StrFormat(warnFmt, Str(conf, sec, "headpath", "").c_str()));
    return {"", ""};
}

// A missing burnaddr gives 0; an unreadable one is refused.
int64_t BurnAddr(const IniFile& conf, const std::string& sec) {
    return HasKey(conf, sec, "burnaddr") ? Hex(conf, sec, "burnaddr", 0, CfgOnBad::Refuse) : 0;
}

// aghead is always assigned. ag comes from agpath, resolved against the tool folder when
// tool_basedir is 1 and against the image folder otherwise. It falls back to agentboot.bin in the
// tool folder when it would be empty.
void LoadAgent(const IniFile& conf, CfgRecords& r) {
    const std::string sec = "agentboot";
    r.agimg.ag = "";
    r.agimg.ag_from_tool_folder = false;
    if (HasSec(conf, "security")) {
        if (HasKey(conf, sec, "headpath")) {
            r.agimg.aghead = GetImageAbsFile(Path(conf, sec, "headpath"));
            ParaLog().log(StrFormat("agentboot headpath %s", r.agimg.aghead->c_str()));
        } else {
            r.agimg.aghead = "";
        }
    } else {
        if (HasKey(conf, sec, "headpath")) {
            ParaLog().logWarn(StrFormat("secure is not configured, agentboot headpath %s will be ignored ",
                                        GetImageAbsFile(Str(conf, sec, "headpath", "")).c_str()));
        }
        r.agimg.aghead = "";
    }
    if (HasSec(conf, sec) && HasKey(conf, sec, "agpath")) {
        const std::string agpath = TransPlatPath(Path(conf, sec, "agpath"));
        const bool toolBase = HasKey(conf, sec, "tool_basedir") && Bool(conf, sec, "tool_basedir", 0) == 1;
        r.agimg.ag = toolBase ? GetDefaultAbsFile(agpath) : GetImageAbsFile(agpath);
        r.agimg.ag_from_tool_folder = toolBase;
    }
    if (r.agimg.ag->empty()) {
        r.agimg.ag = GetDefaultAbsFile("agentboot.bin");
        r.agimg.ag_from_tool_folder = true;
    }
    // A missing agloadskip means the agent is loaded (0).
    r.agimg.agskip = HasKey(conf, sec, "agloadskip") ? SkipFlag(conf, sec, "agloadskip") : 0;
}

int LoadBootloader(const IniFile& conf, CfgRecords& r) {
    const std::string sec = "bootloader";
    auto [head, raw] = ReadHeadFiles(conf, sec, "secure is not configured, bootloader headpath %s will be ignored ");
    r.blimg.blhead = head;
    r.blimg.bl_sign_rawhd = raw;
    r.blimg.bl = Path(conf, sec, "blpath");
    // The check runs on the configured text before GetImageAbsFile rewrites it, so the note names
    // what the file holds.
    if (BinRuleBroken(*r.blimg.bl, sec, "blpath")) return SharedDefs::ParameterError;
    r.blimg.bl = GetImageAbsFile(*r.blimg.bl);
    // LoadLoaderTiming later compares this blskip with forbid_burn_imgbl1.
    r.blimg.blskip = SkipFlag(conf, sec, "blloadskip");
    r.blimg.burnaddr = BurnAddr(conf, sec);
    return 0;
}

void LoadBootloader2(const IniFile& conf, CfgRecords& r) {
    const std::string sec = "bootld2";
    if (!HasSec(conf, sec)) return;  // the second-bootloader rule decides later
    r.bl2img.bl = GetImageAbsFile(Path(conf, sec, "blpath"));
    r.bl2img.blskip = SkipFlag(conf, sec, "blloadskip");
    r.bl2img.burnaddr = BurnAddr(conf, sec);
    if (HasKey(conf, sec, "headpath")) {
        r.bl2img.blhead = GetImageAbsFile(Path(conf, sec, "headpath"));
        // headaddr_check_flag is read only when a headpath is given; otherwise it is 0.
        r.bl2img.headaddr_check_flag =
            HasKey(conf, sec, "headaddr_check_flag") ? Bool(conf, sec, "headaddr_check_flag", 0) : 0;
    } else {
        r.bl2img.blhead = "";
        r.bl2img.headaddr_check_flag = 0;
    }
}

int LoadSystem(const IniFile& conf, CfgRecords& r) {
    const std::string sec = "system";
    auto [head, raw] = ReadHeadFiles(conf, sec, "secure is not configured, system  headpath %s will be ignored ");
    r.sysimg.syshead = head;
    r.sysimg.sys_sign_rawhd = raw;
    r.sysimg.sys = Path(conf, sec, "syspath");
    if (BinRuleBroken(*r.sysimg.sys, sec, "syspath")) return SharedDefs::ParameterError;
    r.sysimg.sys = GetImageAbsFile(*r.sysimg.sys);
    r.sysimg.sysskip = SkipFlag(conf, sec, "sysloadskip");
    r.sysimg.burnaddr = BurnAddr(conf, sec);
    return 0;
}

int LoadCpSystem(const IniFile& conf, CfgRecords& r) {
    const std::string sec = "cp_system";
    // With no [cp_system] section, the CP image is empty, skipped and at address 0.
    if (!HasSec(conf, sec)) {
        r.cp_sysimg.cp_sys = "";
        r.cp_sysimg.cp_sysskip = 1;
        r.cp_sysimg.burnaddr = 0;
        return 0;
    }
    r.cp_sysimg.cp_sys = Path(conf, sec, "cp_syspath");
    if (BinRuleBroken(*r.cp_sysimg.cp_sys, sec, "cp_syspath")) return SharedDefs::ParameterError;
    r.cp_sysimg.cp_sys = GetImageAbsFile(*r.cp_sysimg.cp_sys);
    r.cp_sysimg.cp_sysskip = SkipFlag(conf, sec, "cp_sysloadskip");
    r.cp_sysimg.burnaddr = BurnAddr(conf, sec);
    return 0;
}

} // namespace

// The sections are read in order, and reading stops at the first error, so the sections after a
// failing one keep their previous values.
int LoadImageSections(const IniFile& conf, CfgRecords& r) {
    LoadAgent(conf, r);
    if (int ret = LoadBootloader(conf, r)) return ret;
    LoadBootloader2(conf, r);
    if (int ret = LoadSystem(conf, r)) return ret;
    return LoadCpSystem(conf, r);
}

} // namespace SetupArgs
