#include "StandInLine.h"

#include "ImageLookups.h"
#include "PackageRun.h"
#include "Utilities.h"
#include "CallFrame.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/HostRecords.h"
#include "SharedDefs/StrFormat.h"

namespace BurnCore {

using SharedDefs::StrFormat;

namespace {

class NoLinesProductLine : public ProductLineApi {
public:
    std::shared_ptr<FlashLineApi> GetLineById(std::int64_t LineId) override {
        Log().logError(StrFormat("GetLineById %lld: device lines are not available in this build",
                                 static_cast<long long>(LineId)));
        return nullptr;
    }
    int TryLockLine(FlashLineApi&) override { return SharedDefs::LineBusyError; }
    int UnLockLine(FlashLineApi&) override { return 0; }

    // No lines: nothing is ever busy and there is nothing to reset.
    int GetPLStat() override { return 0; }
    std::set<std::int64_t> GetBusyLineSet() override { return {}; }
    void ResetDldStat() override {}
    void ResetDldStatIdleLines() override {}

    // No line exists, so a burn would send nothing.
    int GetLineDldInfo(std::int64_t, SharedDefs::ParaArgs&) override { return 0; }

    int GetGlbImgDldInfo(SharedDefs::ParaArgs& args) override {
        try {
            return GetGlobalImgDldInfo(args, *Need(args.tdldinfo, "tdldinfo"));
        } catch (...) {
            Log().logError("GetGlbImgDldInfo except");
            PrintFailure(std::current_exception());
            return SharedDefs::UnknownExceptError;
        }
    }

    // The package commands need no line: they run on the package controller.
    int Pkg2Img(SharedDefs::ParaArgs& args) override { return PackagePkg2Img(args); }
    int ChkPkgImg(SharedDefs::ParaArgs& args) override { return PackageChkPkgImg(args); }
};

} // namespace

std::shared_ptr<ProductLineApi> StandInProductLine() {
    static const std::shared_ptr<ProductLineApi> standIn = std::make_shared<NoLinesProductLine>();
    return standIn;
}

} // namespace BurnCore
