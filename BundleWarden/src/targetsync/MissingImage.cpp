/*
 * Turns a main image type that the package lacks into a refusal naming the package, the
 * configuration section that burns the image, and the skip key that lets the burn go on without
 * it.
 */
#include "SharedDefs/ConfigRefusal.h"
#include "SharedDefs/ErrorCodes.h"
#include "TargetParts.h"

namespace BundleWarden {

namespace {

struct MainSection {
    const char* type; // as the package names it
    const char* section;
    const char* skip; // the key that leaves the image out of the burn
};

constexpr MainSection kMains[] = {{"BL", "bootloader", "blloadskip"},
                                  {"BL2", "bootld2", "blloadskip"},
                                  {"AP", "system", "sysloadskip"},
                                  {"CP", "cp_system", "cp_sysloadskip"}};

} // namespace

int RefuseImageNotInPackage(const SharedDefs::ParaArgs& args, const std::string& type) {
    // A type missing from kMains notes no refusal but still returns FileCheckErr, so the caller
    // fails either way.
    for (const MainSection& m : kMains) {
        if (type != m.type) continue;
        SharedDefs::NoteConfigRefusal(
            "the package " + args.arg_pkg_path_val + " holds no " + type + " image (type \"" + type +
                "\"), which [" + m.section + "] burns",
            std::string("give a package that holds it, or set ") + m.skip + " = 1 under [" + m.section + "] to burn without it",
            SharedDefs::FileCheckErr);
        break;
    }
    return SharedDefs::FileCheckErr;
}

} // namespace BundleWarden
