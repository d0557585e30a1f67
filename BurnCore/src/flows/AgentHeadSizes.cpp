#include "AgentHeadSizes.h"

#include "PreCheckLines.h"
#include "SharedDefs/Blanks.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/LayoutSource.h"
#include "SharedDefs/SentFields.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/TransPara.h"
#include "StoreKinds/StorKinds.h"

namespace BurnCore::Flows {

using SharedDefs::ParaArgs;
using SharedDefs::SentField;
using SharedDefs::StrFormat;

namespace {

// Whether the connect will make the agent's header from the flash sizes. The
// agent download makes it once per agent record, unless the connect skips
// the download or a head file is configured; the secure configuration makes
// one of its own at every connect, from the same files.
bool MakesAgentHead(FlowLine& line, const ParaArgs& args, bool secureConfig) {
    if (secureConfig && args.bl1_sec_dld_support == 1 && SharedDefs::TrimBlanks(args.aghead_biname).empty())
        return true;
    if (args.skipconnect != 0) return false;
    const ImgPtr agent = line.GetImgInfoByIdx(imgidx_ag);
    return agent && agent->GetGenImgHdFlag() == 0 && !agent->HeadFromFile();
}

// "section[storage_cfg] option[ap_flash_size]", or the selected product's
// storage when the layout comes from it.
std::string SizeSource(const ParaArgs& args, const char* storage, const char* key) {
    if (!args.tTransPara)
        return SharedDefs::OriginOfLayoutValue(SharedDefs::StorFrIniCfgSrc, "", key, "").Line();
    const auto& asso = args.tTransPara->GetAssoPara();
    return SharedDefs::OriginOfLayoutValue(asso.GetStorCfgSrc(), asso.GetSelProdName(), key,
                                           SharedDefs::ProductFlashSize(storage))
        .Line();
}

int CheckSize(FlowLine& line, const std::string& source, std::int64_t bytes, const SentField& f) {
    const bool whole = bytes % SharedDefs::kFlashMb == 0;
    if (whole && f.Holds(bytes >> SharedDefs::kFlashMbShift)) return 0;
    const std::string value =
        whole ? StrFormat("0x%llx (%lld MB)", static_cast<long long>(bytes),
                          static_cast<long long>(bytes >> SharedDefs::kFlashMbShift))
              : StrFormat("0x%llx", static_cast<long long>(bytes));
    return RefuseUnsent(
        line, "image check", SharedDefs::ParameterError,
        StrFormat("%s value %s does not fit the field the agent's header carries it in (%s): a whole number of MB, "
                  "%lld to %lld",
                  source.c_str(), value.c_str(), f.field, static_cast<long long>(f.lo), static_cast<long long>(f.hi)),
        "the tool makes the agent's header from the flash sizes when [agentboot] names no headpath: give a size "
        "its field holds, or a prepared agent header as [agentboot] headpath (read when config.ini has a "
        "[security] section)");
}

} // namespace

int PreCheckAgentHeadSizes(FlowLine& line, const ParaArgs& args, bool secureConfig) {
    if (!MakesAgentHead(line, args, secureConfig)) return 0;
    if (const int ret = CheckSize(line, SizeSource(args, "ap_flash", "ap_flash_size"), args.ap_flash_size,
                                  SharedDefs::kAgentApFlashMbField))
        return ret;
    // Without a CP flash in the storage list the header says "no CP flash".
    if (StoreKinds::CheckOptStorCpFlashSup(args) != 1) return 0;
    return CheckSize(line, SizeSource(args, "cp_flash", "cp_flash_size"), args.cp_flash_size,
                     SharedDefs::kAgentCpFlashMbField);
}

} // namespace BurnCore::Flows
