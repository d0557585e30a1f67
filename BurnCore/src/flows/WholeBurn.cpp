// The whole-set burn on one line: port, image option checks, the check of
// what it will send, connect, the main image sequence, then "Burn OK!" or the
// device-loss decision.
#include "BurnConnect.h"
#include "BurnPreCheck.h"
#include "ConnectSequence.h"
#include "Flows.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/SerialPort.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/TransPara.h"

namespace BurnCore::Flows {

using SharedDefs::ParaArgs;
using SharedDefs::StrFormat;

namespace {

constexpr DeviceLossTexts LossTexts{"DownloadBurn excpet win32.GetLastError() %d",
                                    "Burn Failed Close(%s)",
                                    "Burn Failed Not Close(%s)",
                                    "Burn Failed; win32.GetLastError() %d",
                                    "Burn Failed; Close(%s)",
                                    "Burn Failed; Not Close(%s)"};

} // namespace

int Burn(FlowLine& line, ParaArgs& args) {
    auto end = [&](const char* step, int code) { return EndLine(line, args, "burn", step, code); };
    if (const int ret = MakeLinePort(line, args)) return end("line check", ret);

    if (args.blskip == 0 && ForbidBurnImgBl1(args) == 1) {
        line.Log().logError(StrFormat("Burn failed(0x%x), forbid_burn_imgbl1 1", SharedDefs::ForbidBurnBl1ImgErr));
        return end("image options", SharedDefs::ForbidBurnBl1ImgErr);
    }
    // The second bootloader's support is read from the command's parameters
    // everywhere, the one place the configuration load sets it.
    if (args.bl2skip == 0 && args.bootloader2_support == 0) {
        line.Log().logError(StrFormat("Burn failed(0x%x), bootld2 not support", SharedDefs::ParameterError));
        return end("image options", SharedDefs::ParameterError);
    }
    line.ReCfgPortByCli(args);
    if (const int ret = PreCheckBurn(line, args)) return end("image check", ret);
    line.LineOpSnap("burn");

    const char* step = "";
    if (const int ret = Connect(line, args, WholeBurnPlan, step)) return end(step, ret);

    int ret = 0;
    std::exception_ptr failure;
    try {
        ret = DownloadBurn(line, args);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure || ret != 0) {
        if (failure) line.Log().logCritical("\n DownloadBurn excpet");
        ret = DeviceLoss(line, args, ret, failure, LossTexts);
        if (failure) line.Log().logError(StrFormat("Burn Failed(0x%x)", ret));
        return end("image phase", ret);
    }
    line.GetAgDownloadStatus();
    line.CloseSer(args);
    line.Log().log("Burn OK!");
    return 0;
}

} // namespace BurnCore::Flows
