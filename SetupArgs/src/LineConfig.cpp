/*
 * Keeps a list of shared line parameter records and a line count. Copying clones every record, so
 * a copy never shares a LinePara with its source. The lookups scan the list in order and skip null
 * entries. SetLineNum caps the count at gMaxLineNum.
 */
#include "SetupArgs/LineConfig.h"

#include "CfgLoadLog.h"
#include "SharedDefs/Constants.h"

namespace SetupArgs {

LineConfig::LineConfig(const LineConfig& o) : linenum(o.linenum) {
    tLineList.reserve(o.tLineList.size());
    // A null entry stays null, so the copy keeps the same positions as the source.
    for (const auto& line : o.tLineList) tLineList.push_back(line ? std::make_shared<LinePara>(*line) : nullptr);
}

LineConfig& LineConfig::operator=(const LineConfig& o) {
    if (this != &o) *this = LineConfig(o);
    return *this;
}

// Only the records are cleared; linenum keeps its value.
void LineConfig::Reset() { tLineList = {}; }

void LineConfig::AddLine(std::shared_ptr<LinePara> tLinePara) { tLineList.push_back(std::move(tLinePara)); }

int LineConfig::IsPortExist(const std::string& portname) const {
    // The first match returns 1, so duplicate ports still give 1; an empty list gives 0.
    for (const auto& line : tLineList)
        if (line && line->port == portname) return 1;
    return 0;
}

int LineConfig::IsSndAssPortExist(const std::string& portname) const {
    for (const auto& line : tLineList)
        if (line && line->snd_ass_port == portname) return 1;
    return 0;
}

std::shared_ptr<const LinePara> LineConfig::FindLine(int64_t n) const {
    // The first record whose idx equals n wins; nullptr when none matches.
    for (const auto& line : tLineList)
        if (line && line->idx == n) return line;
    return nullptr;
}

void LineConfig::SetLineNum(int64_t n) {
    // Only values above the maximum are logged and lowered; zero and negative values pass
    // unchanged.
    if (n > SharedDefs::gMaxLineNum) {
        ParaLog().logError(SharedDefs::StrFormat("invalid config, linenum %lld above %d, set to %d",
                                                 static_cast<long long>(n), SharedDefs::gMaxLineNum,
                                                 SharedDefs::gMaxLineNum));
        n = SharedDefs::gMaxLineNum;
    }
    linenum = n;
}

} // namespace SetupArgs
