// [control] detection, reset and trace keys, the [test] switch, and the loader
// timing and secure-download switches with their ranges and coherence rules.
#include "CfgLoadLog.h"
#include "CfgRead.h"
#include "LoadSteps.h"
#include "SetupArgs/ConfigRecords.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"

namespace SetupArgs {

using namespace cfgread;
using SharedDefs::StrFormat;

namespace {

// Every helper here reads this section, except where StrOr is handed another one, as for [test].
const std::string sec = "control";

// Separates a missing key from an unreadable one: a missing key gives absent, and a present key
// goes to Int with readDef as its fallback. For example, premptest gives -1 when missing and is
// read against 0 when present.
int64_t IntOr(const IniFile& conf, const std::string& key, int64_t readDef, int64_t absent) {
    return HasKey(conf, sec, key) ? Int(conf, sec, key, readDef) : absent;
}
std::string StrOr(const IniFile& conf, const std::string& s, const std::string& key, const std::string& readDef,
                  const std::string& absent) {
    return HasKey(conf, s, key) ? Str(conf, s, key, readDef) : absent;
}

// The text a line sends: command, CR LF, command, CR LF.
std::string Doubled(const std::string& cmd) { return cmd + "\r\n" + cmd + "\r\n"; }

// atreset takes precedence, and atreset_cust is looked at only when atreset is missing. atreset
// must hold "at", "tqrst" and "delay" exactly once each. A text that already has one CR LF is kept
// as written; otherwise it is doubled, so "at+tqrst=delay,200" becomes
// "at+tqrst=delay,200\r\nat+tqrst=delay,200\r\n".
void LoadAtReset(const IniFile& conf, CfgRecords& r) {
    if (HasKey(conf, sec, "atreset")) {
        const std::string text = Str(conf, sec, "atreset", "");
        if (CountOf(text, "at") != 1 || CountOf(text, "tqrst") != 1 || CountOf(text, "delay") != 1) {
            ParaLog().logError(StrFormat(
                "invalid config, atreset:%s , should config like at+tqrst=delay,200", text.c_str()));
            r.control.atreset = "";
        } else {
            r.control.atreset = CountOf(text, "\r\n") == 1 ? text : Doubled(text);
        }
        return;
    }
    // Cleared first, so a missing or refused custom command leaves no reset text behind.
    r.control.atreset = "";
    if (!HasKey(conf, sec, "atreset_cust")) return;
    const std::string text = Str(conf, sec, "atreset_cust", "");
    ParaLog().log(StrFormat("config atreset_cust :%s ", text.c_str()));
    // The custom command is checked only for a single "at"; tqrst and delay are not required.
    if (CountOf(text, "at") != 1) {
        ParaLog().logError(StrFormat(
            "invalid config, atreset:%s , should config atrest_cust like at+tqrst=delay,200", text.c_str()));
        r.control.atreset = "";
        return;
    }
    // It is always doubled, even when it already ends in CR LF.
    r.control.atreset = Doubled(text);
}

// The serial trace mask: trc_ser as one hexadecimal number, 0 when absent or
// when it is none.
int64_t SerialTraceMask(const IniFile& conf) {
    // A missing key reads as "0"; text that is not hexadecimal is warned about and also becomes 0.
    const std::string text = StrOr(conf, sec, "trc_ser", "0", "0");
    if (const auto v = ParseHexNumber(text)) return *v;
    CfgWarnUnreadable(sec, "trc_ser", text, "is not a hexadecimal number", "0");
    return 0;
}

// Keeps a value read from the file within [lo, hi]; too large becomes
// tooLarge. A negative value keeps its low 32 bits and one beyond 32 bits
// reads as 0xFFFFFFFF: either meets the clamp as too large.
int64_t Ranged(const IniFile& conf, const std::string& key, int64_t absent, int64_t lo, int64_t hi,
               int64_t tooLarge) {
    // For example, with lo 8, hi 16 and tooLarge 16, a value of 20 becomes 16 and a value of 4
    // becomes 8, each with a logged error.
    if (!HasKey(conf, sec, key)) return absent;
    int64_t v = Int(conf, sec, key, 0, CfgOnBad::Clamp);
    if (v < lo) {
        ParaLog().logError(StrFormat("%s too small %lld, set to %lld", key.c_str(), static_cast<long long>(v),
                                     static_cast<long long>(lo)));
        v = lo;
    }
    if (v > hi) {
        ParaLog().logError(StrFormat("%s too large %lld, set to %lld", key.c_str(), static_cast<long long>(v),
                                     static_cast<long long>(tooLarge)));
        v = tooLarge;
    }
    return v;
}

} // namespace

// Fills the detection, reset and trace fields of r.control. Returns 0, or the result of
// RefuseConfig when detect 1 is paired with zero attempts.
int LoadDetectResetTrace(const IniFile& conf, CfgRecords& r) {
    r.control.detect = IntOr(conf, "detect", 0, 0);
    r.control.detect_support_tips = "";
    // The tips are read only while detection is on; otherwise they stay empty.
    if (r.control.detect != 0) r.control.detect_support_tips = StrOr(conf, sec, "detect_support_tips", "", "");
    r.control.dtr_logic = StrOr(conf, sec, "dtr_logic", "", "");
    r.control.rts_logic = StrOr(conf, sec, "rts_logic", "", "");
    if (HasKey(conf, sec, "reset")) {
        r.control.reset = Int(conf, sec, "reset", 0);
    } else {
        // A missing reset key follows detection: 2 when detect is nonzero, 0 otherwise.
        r.control.reset = r.control.detect != 0 ? 2 : 0;
    }
    // -1 marks a missing key, so it is not confused with a configured 0.
    r.control.premptest = IntOr(conf, "premptest", 0, -1);
    if (HasKey(conf, sec, "prmptime")) {
        // No upper bound: -1 reads as 4294967295, a value beyond 32 bits is
        // refused.
        const int64_t v = Int(conf, sec, "prmptime", 0, CfgOnBad::Wrap);
        r.control.prmptime = v;
        // A configured value below 10 is raised to 10; a missing key leaves -1.
        if (v < 10) {
            ParaLog().logError(StrFormat("prmptime too small %lld, set to 10", static_cast<long long>(v)));
            r.control.prmptime = 10;
        }
    } else {
        r.control.prmptime = -1;
    }
    r.control.trace = StrOr(conf, sec, "trace", "0", "0");
    r.control.trc_ser_int = SerialTraceMask(conf);
    r.control.genhead = IntOr(conf, "genhead", 0, 0);
    r.control.externreset = StrOr(conf, sec, "externreset", "", "");
    r.control.externreset_waittime = TimeLimit(conf, sec, "externreset_waittime", 60);
    LoadAtReset(conf, r);
    r.control.atbaud = IntOr(conf, "atbaud", 9600, 9600);
    r.control.detcnt = IntOr(conf, "detcnt", 3, 3);
    // StrOr is passed the "test" section here, not [control].
    r.control.test_protocol = StrOr(conf, "test", "test_protocol", "", "");
    // Detection mode 1 makes detcnt attempts; none at all would carry on as if
    // the boot ROM had answered.
    if (r.control.detect == 1 && r.control.detcnt == 0)
        return RefuseConfig(
            "invalid config, section[control] option[detcnt] value 0: detect 1 needs at least one attempt",
            "give [control] detcnt 1 or more");
    return 0;
}

int LoadLoaderTiming(const IniFile& conf, CfgRecords& r) {
    // Ranged arguments are (missing, lo, hi, tooLarge). A max_preamble_cnt of 20 becomes 16, and
    // an msg_waittime of 1 becomes 2.
    r.control.max_preamble_cnt = Ranged(conf, "max_preamble_cnt", 16, 8, 16, 16);
    r.control.msg_waittime = Ranged(conf, "msg_waittime", 5, 2, 5, 5);
    r.control.lpc_recover_en = IntOr(conf, "lpc_recover_en", 0, 0);
    // tooLarge is 6, not 60, so a prempt_detect_time of 100 drops to 6.
    r.control.prempt_detect_time = Ranged(conf, "prempt_detect_time", 6, 6, 60, 6);
    r.control.pullup_qspi = HasKey(conf, sec, "pullup_qspi") ? Bool(conf, sec, "pullup_qspi", 0) : 0;
    r.control.remap_dld_addr =
        HasKey(conf, sec, "remap_dld_addr") ? Int(conf, sec, "remap_dld_addr", 0, CfgOnBad::Refuse) : 0;
    r.control.dribble_dld_en = IntOr(conf, "dribble_dld_en", 0, 0);
    r.control.bl1_sec_dld_support = IntOr(conf, "bl1_sec_dld_support", 0, 0);
    // Unreadable, it is refused: a guessed 0 would burn the image it forbids.
    r.control.forbid_burn_imgbl1 =
        HasKey(conf, sec, "forbid_burn_imgbl1") ? Int(conf, sec, "forbid_burn_imgbl1", 0, CfgOnBad::Refuse) : 0;
    if (HasKey(conf, sec, "forbid_burn_imgbl1")) {
        ParaLog().logDebug(StrFormat("LoadPara forbid_burn_imgbl1  configured %lld",
                                     static_cast<long long>(r.control.forbid_burn_imgbl1)));
    }
    // r.blimg.blskip must already hold this load's value, so the bootloader section has to be read
    // before this function runs.
    if (r.control.bl1_sec_dld_support == 0 && r.control.forbid_burn_imgbl1 == 1)
        return RefuseConfig("LoadPara fail, bl1_sec_dld_support(0), but forbid_burn_imgbl1  configured 1",
                            "set [control] bl1_sec_dld_support = 1, or forbid_burn_imgbl1 = 0");
    if (r.control.forbid_burn_imgbl1 == 1 && r.blimg.blskip != 1)
        return RefuseConfig("LoadPara fail, forbid_burn_imgbl1(1), but blskip not  configured 1",
                            "set [bootloader] blloadskip = 1, or [control] forbid_burn_imgbl1 = 0");
    if (r.control.forbid_burn_imgbl1 == 1) {
        if (HasKey(conf, sec, "sec_dld_blimg_develop_upg_en"))
            ParaLog().log("LoadPara, forbid_burn_imgbl1(1), sec_dld_blimg_develop_upg_en ignored");
        // With burning forbidden, the develop-upgrade switch is forced to 0 whatever the file
        // says.
        r.control.sec_dld_blimg_develop_upg_en = 0;
    } else {
        r.control.sec_dld_blimg_develop_upg_en = IntOr(conf, "sec_dld_blimg_develop_upg_en", 0, 0);
    }
    r.control.sec_nego_force_creat_test = IntOr(conf, "sec_nego_force_creat_test", 0, 0);
    return 0;
}

// Only logs warnings; no field is changed.
void WarnRiskySettings(const CfgRecords& r) {
    // "dummy" runs nothing: the board is reset by hand or not at all.
    if (!r.control.externreset.empty() && r.control.externreset != "dummy") {
        ParaLog().logWarn(StrFormat("config externreset runs a shell command on every reset: %s",
                                    r.control.externreset.c_str()));
    }
    // Compared against the shared TestProtocolMagic constant.
    if (r.control.test_protocol == SharedDefs::TestProtocolMagic) {
        ParaLog().logWarn("config test_protocol active: download and loader frames are damaged on purpose");
    }
}

} // namespace SetupArgs
