// Whole loads of a top configuration file, which puts every configuration
// value through its reader (numbers, lists, compare sequences, paths, line
// settings, storage layout). Any content loads or is refused with a result
// code, and loading the same file again gives the same answer. The configuration folder is also the tool folder: a scratch folder
// with an empty product manager file and two small chip-id choice files
// "c0.bin" and "c1.bin" for flex sections to compare against.
#include "Journal/Paths.h"
#include "QuietLogs.h"
#include "Require.h"
#include "ScratchDir.h"
#include "SetupArgs/LoadPara.h"
#include "SetupArgs/PathRules.h"
#include "SharedDefs/LdCallPara.h"
#include "SharedDefs/ParaArgs.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::QuietLogs();
    Journal::SetToolDir(Fuzz::ScratchDir::Path().string());
    const std::string emptyFrame = "{\"product_sets\": []}";
    Fuzz::ScratchDir::Write("PRMgrCfg.json", reinterpret_cast<const std::uint8_t*>(emptyFrame.data()),
                            emptyFrame.size());
    const std::uint8_t choice0[] = {0x10, 0x00, 0x00, 0xEE}, choice1[] = {0x11, 0x00, 0x00, 0xEE};
    Fuzz::ScratchDir::Write("c0.bin", choice0, sizeof choice0);
    Fuzz::ScratchDir::Write("c1.bin", choice1, sizeof choice1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SharedDefs::ParaArgs args;
    args.cfgfile = Fuzz::ScratchDir::Write("config.ini", data, size);
    args.tLdCallPara = std::make_shared<SharedDefs::LdCallParaClass>();
    args.tLdCallPara->SetInterEmptyAssPara();
    SetupArgs::SetTopCfgFile(args.cfgfile);
    const int first = SetupArgs::LoadParaToArgs(args);
    const int again = SetupArgs::LoadParaToArgs(args);
    Fuzz::Require(again == first, "a second load of an unchanged file answers as the first");
    return 0;
}
