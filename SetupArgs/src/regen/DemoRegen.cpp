// A demonstration of forward regeneration of package flex sections with
// fixed values: the file is kept as ".org.back" first, then rewritten.
#include <stdexcept>
#include <sys/stat.h>

#include "CfgLoadLog.h"
#include "LoadInternal.h"
#include "SetupArgs/RegenCfg.h"
#include "SetupArgs/RecordFiles.h"
#include "SharedDefs/OutputDoor.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/InputFile.h"
#include "prodsel/CfgRewrite.h"
#include "regen/RegenArgs.h"

namespace SetupArgs {

namespace {

// An empty dir gives the bare name, and a slash is added only when dir lacks one: "out" and "out/"
// both give "out/a.bin".
std::string Join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

} // namespace

int FwdGenCfgDemoTest(SharedDefs::ParaArgs& args) {
    const std::optional<GenTarget> target = FindTopCfgFile("FwdGenCfgFile");
    if (!target) return SharedDefs::FileNotExistErr;
    const std::string backup = SiblingWithSuffix(target->cfgfile, ".org.back");
    // Zero-initialized: the stat result is not tested, and the mode's permission bits (& 07777)
    // are given to the backup.
    struct stat st{};
    ::stat(target->cfgfile.c_str(), &st);
    // The backup beside the configuration is renewed by each run that makes it.
    SharedDefs::OutputClaim claim = LoadWrite(backup, SharedDefs::OutputRole::ConfigBackup, args);
    claim.inputs.push_back({backup, SharedDefs::InputRole::ConfigBackup});
    SharedDefs::WriteOutput(claim,
                            SharedDefs::ReadInputText(target->cfgfile, SharedDefs::kSmallFileCap), st.st_mode & 07777);

    const ParaLogOn logOn;
    IniFile cf;
    // Editing starts from the backup just written, not from the target.
    if (const int r = detail::ReadCfgFile(backup, cf)) return r;
    const std::string& dir = AssoPara(args).GetSelRegenTgtDir();
    static const char* const files[] = {"lfs-demo-flash.bin", "pkgflxfile_0.bin", "pkgflxfile_1.bin",
                                        "MergeRfTable.bin"};
    // Sections pkgflx0..3 are each removed and re-added, so no earlier key survives; all four get
    // the same burnaddr and one file each from the list.
    for (int i = 0; i < 4; ++i) {
        const std::string section = "pkgflx" + std::to_string(i);
        cf.RemoveSection(section);
        cf.AddSection(section);
        cf.Set(section, "burnaddr", "0x3fe000");
        cf.Set(section, "filepath", Join(dir, files[i]));
    }
    // The callback is empty, and the function returns 0 once the rewrite returns.
    SafeRewrite(cf, *target, args, [] {});
    ParaLog().log("FwdGenCfgFile Entry");
    return 0;
}

} // namespace SetupArgs
