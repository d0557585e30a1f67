#pragma once
// The run-parameter tree that every successful load hangs on the parameter
// record as args.tTransPara: the associated run parameters, the port-filter
// part with the assist-port command, the load-result part with the missing
// forced flex file, and two values for the host. The configuration load
// builds it; later components only read it. Copying a tree copies everything
// in it; only the product frames, which never change, are shared.
#include <cstdint>
#include <string>
#include <vector>

#include "SharedDefs/AssoPara.h"
#include "SharedDefs/DeepPtr.h"
#include "SharedDefs/UsbHwid.h"

namespace SharedDefs {

// A forced flex file that the load found missing.
class FlxFLNotExistErrInfo {
public:
    void reset() { *this = FlxFLNotExistErrInfo(); }
    int64_t GetErrVal() const { return err_val; }

    int64_t err_val = 0;        // ForcedFlexFLNotExistErr once a file was missing
    std::string err_filename;   // the flex image's name
    std::string err_filepath;   // the missing path
    std::string err_stepinfo;   // "P2IPrSelGenLdStep", "P2IPkgRgLdStep" or "NormalLdStep"
};

class TransSubAParaClass {
public:
    // The five fields back to their initial values; both lists become new
    // empty lists, so a list obtained before keeps its entries.
    void reset() { *this = TransSubAParaClass(); }
    const std::vector<USBHwidClass>& GetEmbUsbHwidList() const { return *embedusb_hwid_list; }
    const std::vector<std::string>& GetFilterExplictComList() const { return *filter_explicitcom_list; }
    const std::string& GetAssSndPortCmd() const { return assist_second_port_cmd; }

    int64_t filter_embedusb = 0;
    int64_t filter_externcom = 0;
    DeepPtr<std::vector<USBHwidClass>> embedusb_hwid_list;
    DeepPtr<std::vector<std::string>> filter_explicitcom_list;
    std::string assist_second_port_cmd;
};

class TransAssoLdRslt {
public:
    // Resets the record in place.
    void reset() { t_flxfile_not_exit_errinfo->reset(); }
    FlxFLNotExistErrInfo& GetFlxFLNotExistErrInfo() { return *t_flxfile_not_exit_errinfo; }
    const FlxFLNotExistErrInfo& GetFlxFLNotExistErrInfo() const { return *t_flxfile_not_exit_errinfo; }

    DeepPtr<FlxFLNotExistErrInfo> t_flxfile_not_exit_errinfo;
};

class TransParaClass {
public:
    TrAssoParaClass& GetAssoPara() { return tAssoPara; }
    const TrAssoParaClass& GetAssoPara() const { return tAssoPara; }
    TransSubAParaClass& GetTrSubAPara() { return tTransSubAPara; }
    const TransSubAParaClass& GetTrSubAPara() const { return tTransSubAPara; }
    TransAssoLdRslt& GetAssoLdRslt() { return tTransAssoLdRslt; }
    const TransAssoLdRslt& GetAssoLdRslt() const { return tTransAssoLdRslt; }

    std::string AutoTerminateList;  // "reset", "poweroff", "resetdldboot" joined by ","
    int64_t AutoModeNotSupport = 0;
    TrAssoParaClass tAssoPara;
    TransSubAParaClass tTransSubAPara;
    TransAssoLdRslt tTransAssoLdRslt;
};

} // namespace SharedDefs
