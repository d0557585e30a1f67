// [config] lines, ports, baud rates and port filters.
#include <algorithm>
#include <cctype>
#include <vector>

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

// Every key these loaders read is under [config].
const std::string sec = "config";

// Highest index i of a "line_<i>_com" or "line_<i>_snd_ass_com" key in
// [config], or -1. Indexes above it have no keys, so the scan stops there
// instead of visiting every index below a huge linenum.
int64_t HighestLineKeyIndex(const IniFile& conf) {
    // Stays -1 when [config] is absent or no key matches, so the caller's scan_end is 0 and no
    // line is read.
    int64_t highest = -1;
    if (!conf.HasSection(sec)) return highest;
    for (const std::string& key : conf.Options(sec)) {
        // rfind from position 0 only matches at the start, so it works as a prefix test.
        if (key.rfind("line_", 0) != 0) continue;
        size_t p = 5, q = p;
        while (q < key.size() && std::isdigit(static_cast<unsigned char>(key[q]))) ++q;
        // Keys with no digits, such as "line__com", are skipped. So are keys with more than ten
        // digits, which keeps the later stoll inside int64 range.
        if (q == p || q - p > 10) continue;
        const std::string rest = key.substr(q);
        // Only the two port keys count. For example, "line_3_com" leaves rest "_com" and counts,
        // while "line_3_baud" is skipped.
        if (rest != "_com" && rest != "_snd_ass_com") continue;
        highest = std::max<int64_t>(highest, std::stoll(key.substr(p, q - p)));
    }
    return highest;
}

} // namespace

// Rebuilds the line list from nothing on each call. Any assist port or port named twice refuses
// the whole read with LineParaPortCorruptError. Baud rates use their defaults when their keys are
// missing.
int LoadLineSettings(const IniFile& conf, CfgRecords& r) {
    r.lineconfig.Reset();
    // A count above the line limit ("-1" reads as 0xFFFFFFFF) is clamped.
    r.lineconfig.SetLineNum(HasKey(conf, sec, "linenum") ? Int(conf, sec, "linenum", 1)
                                                         : int64_t{SharedDefs::gMaxLineNum});
    // Example: linenum 8 with line_2_com as the highest key gives min(8, 3) = 3, so indexes 0 to 2
    // are read. With no linenum key the limit is gMaxLineNum.
    const int64_t scan_end = std::min<int64_t>(*r.lineconfig.linenum, HighestLineKeyIndex(conf) + 1);
    std::string summary;
    for (int64_t i = 0; i < scan_end; ++i) {
        const std::string com_key = StrFormat("line_%lld_com", static_cast<long long>(i));
        const std::string snd_key = StrFormat("line_%lld_snd_ass_com", static_cast<long long>(i));
        std::string snd_port;
        if (HasKey(conf, sec, snd_key)) snd_port = Str(conf, sec, snd_key, "");
        // The assist port is checked before the index's com key. A repeated assist port therefore
        // refuses the read even on an index that has no line_<i>_com.
        if (!snd_port.empty() && r.lineconfig.IsSndAssPortExist(snd_port)) {
            return RefuseConfig(StrFormat("invalid config, %s: snd_ass_portname %s config more than once",
                                          snd_key.c_str(), snd_port.c_str()),
                                "give each line an assist port of its own under [config]",
                                SharedDefs::LineParaPortCorruptError);
        }
        if (!HasKey(conf, sec, com_key)) continue;
        const std::string port = Str(conf, sec, com_key, "");
        // A present but empty port is logged and leaves " ;" in the summary. No line is added for
        // that index.
        if (port.empty()) {
            ParaLog().logError(StrFormat("invalid config, %s: portname %s", com_key.c_str(), port.c_str()));
            summary += " ;";
            continue;
        }
        if (r.lineconfig.IsPortExist(port)) {
            return RefuseConfig(StrFormat("invalid config, %s: portname %s config more than once", com_key.c_str(),
                                          port.c_str()),
                                "give each line a port of its own (line_<n>_com under [config])",
                                SharedDefs::LineParaPortCorruptError);
        }
        auto line = std::make_shared<LinePara>();
        line->port = port;
        line->snd_ass_port = snd_port;
        line->valid = 1;
        // idx keeps the config index, so gaps stay visible. Lines configured at 0 and 2 get idx 0
        // and 2, not 0 and 1.
        line->idx = i;
        r.lineconfig.AddLine(line);
        // The summary reads like "COM3&COM9;COM4;": each port, then its assist port after "&".
        summary += port;
        if (!snd_port.empty()) summary += "&" + snd_port;
        summary += ";";
    }
    ParaLog().logDebug(StrFormat("linelist.append(%s)", summary.c_str()));

    // 115200 is used both when the key is missing and as the fallback passed to Int.
    r.config.baud = HasKey(conf, sec, "baud") ? Int(conf, sec, "baud", 115200) : 115200;
    // The transfer clamps the agent rate, so -1 reads as 4294967295 for it
    // and a value beyond 32 bits as 0xFFFFFFFF: both too big.
    r.config.agbaud = HasKey(conf, sec, "agbaud") ? Int(conf, sec, "agbaud", 0, CfgOnBad::Clamp) : 0;
    // A missing key gives 115200 here, while the value passed to Int is 0.
    r.config.snd_ass_port_baud =
        HasKey(conf, sec, "snd_ass_port_baud") ? Int(conf, sec, "snd_ass_port_baud", 0) : 115200;
    return 0;
}

int LoadPortFilters(const IniFile& conf, CfgRecords& r) {
    r.config.filter_embedusb = HasKey(conf, sec, "filter_embedusb") ? Bool(conf, sec, "filter_embedusb", 0) : 0;
    // Each call makes a new list, so these records never share it with earlier ones.
    r.config.embedusb_hwid_list = std::make_shared<std::vector<SharedDefs::USBHwidClass>>();
    if (!HasKey(conf, sec, "embedusb_hwid_list")) {
        // With no embedusb_hwid_list key, the list holds a single default pair.
        r.config.embedusb_hwid_list->emplace_back("6E2F", "0001");
    } else {
        const std::string text = Str(conf, sec, "embedusb_hwid_list", "");
        std::vector<std::string> pieces;
        size_t start = 0;
        // Splits the text on ';'. "6E2F:0001;1234:5678" gives two pieces. An empty value or a
        // trailing ';' yields an empty piece, which then fails the colon check.
        for (;;) {
            const size_t semi = text.find(';', start);
            pieces.push_back(text.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
            if (semi == std::string::npos) break;
            start = semi + 1;
        }
        for (size_t j = 0; j < pieces.size(); ++j) {
            const std::string& piece = pieces[j];
            const size_t colon = piece.find(':');
            // Each piece needs exactly one colon. "a:b:c" and "ab" both return ParameterError, and
            // the list keeps the pairs added before the bad one.
            if (colon == std::string::npos || piece.find(':', colon + 1) != std::string::npos) {
                ParaLog().logError(StrFormat("LoadPara embedusb_hwid_list_pair[%zu] failed", j));
                return SharedDefs::ParameterError;
            }
            // Both halves are stored as written; spaces are not trimmed.
            r.config.embedusb_hwid_list->emplace_back(piece.substr(0, colon), piece.substr(colon + 1));
            ParaLog().logDebug(StrFormat("LoadPara embedusb_hwid[%zu]  %s success", j, piece.c_str()));
        }
    }
    r.config.filter_externcom =
        HasKey(conf, sec, "filter_externcom") ? Bool(conf, sec, "filter_externcom", 0) : 0;
    r.config.filter_explicitcom_list = std::make_shared<std::vector<std::string>>();
    // Reads filter_explicitcom0 up to MaxFilterExplicitCom-1. Missing indexes and empty values are
    // skipped, so the list may be shorter than the limit.
    for (int k = 0; k < SharedDefs::MaxFilterExplicitCom; ++k) {
        const std::string key = StrFormat("filter_explicitcom%d", k);
        if (!HasKey(conf, sec, key)) continue;
        const std::string value = Str(conf, sec, key, "");
        if (value.empty()) continue;
        r.config.filter_explicitcom_list->push_back(value);
        ParaLog().logDebug(StrFormat("filter_explicitcom %s", value.c_str()));
    }
    return 0;
}

} // namespace SetupArgs
