#include "SignKey.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "CurveKeys/KeyExport.h"
#include "CurveKeys/KeyLoad.h"
#include "Image/ImageConsts.h"
#include "ImageLog.h"
#include "ImgFiles.h"
#include "SharedDefs/ConfigRefusal.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FileCause.h"
#include "SharedDefs/FileStat.h"
#include "SharedDefs/InputFile.h"
#include "SharedDefs/StrFormat.h"

namespace Image::signkey {

using SharedDefs::StrFormat;

namespace {

struct KeyFile {
    const char* option; // the [security] key that names it
    std::string path;
};

std::vector<KeyFile> SigningFiles(const SharedDefs::ParaArgs& args, bool bl) {
    if (args.use_key_union == 1) return {{bl ? "keyfilebl" : "keyfile", bl ? args.keyfilebl : args.keyfile}};
    return {{bl ? "privkeyfilebl" : "privkeyfile", bl ? args.privkeyfilebl : args.privkeyfile},
            {bl ? "pubkeyfilebl" : "pubkeyfile", bl ? args.pubkeyfilebl : args.pubkeyfile}};
}

// 0 when the file can be read as a key file; else the code, after an error
// line naming the file. The cause is noted for the closing line with the key
// that names the file.
int CheckFile(const char* kind, const KeyFile& f, const KeyFile& other) {
    if (f.path.empty()) {
        ImgLog().logError(StrFormat("genimghd %s image: %s not configured, but its other key file is", kind,
                                    f.option));
        SharedDefs::NoteConfigRefusal(
            StrFormat("[security] %s names no file, but %s does: the image is signed with both", f.option,
                      other.option),
            StrFormat("give [security] %s the key file that belongs with %s", f.option, other.option),
            SharedDefs::FileNotExistErr);
        return SharedDefs::FileNotExistErr;
    }
    const std::string named = StrFormat("key file %s (section[security] option[%s])", f.path.c_str(), f.option);
    if (!SharedDefs::PathExists(f.path)) {
        ImgLog().logError(StrFormat("genimghd %s key file %s (%s) does not exist", kind, f.path.c_str(), f.option));
        SharedDefs::NoteInputProblem(named, "does not exist");
        return SharedDefs::FileNotExistErr;
    }
    if (!files::IsFile(f.path) || !files::CanRead(f.path)) {
        ImgLog().logError(StrFormat("genimghd %s key file %s (%s) is not a readable file", kind, f.path.c_str(),
                                    f.option));
        if (const std::string problem = SharedDefs::InputProblem(f.path); !problem.empty())
            SharedDefs::NoteInputProblem(named, problem);
        return SharedDefs::FileCheckErr;
    }
    return 0;
}

// Runs a key read; a file that holds no key of the curve gives FileCheckErr
// with a line naming the files. An unknown curve type passes through.
template <typename Read>
int Guarded(const char* kind, const std::string& names, Read read) {
    try {
        read();
        return 0;
    } catch (const std::runtime_error& e) {
        ImgLog().logError(StrFormat("genimghd %s key file %s cannot be used: %s", kind, names.c_str(), e.what()));
        return SharedDefs::FileCheckErr;
    }
}

} // namespace

SignKey Resolve(const SharedDefs::ParaArgs& args, std::uint32_t imgid, bool warnUnsigned) {
    SignKey out;
    if (imgid != DKBIDENTIFIER && imgid != OBMIDENTIFIER) return out;
    const bool bl = imgid == OBMIDENTIFIER;
    const char* kind = bl ? "bl" : "sys";
    const std::vector<KeyFile> named = SigningFiles(args, bl);
    bool any = false;
    for (const KeyFile& f : named) any = any || !f.path.empty();
    if (!any) {
        if (warnUnsigned) ImgLog().logWarn(StrFormat("genimghd %s image unsigned: no key file configured", kind));
        return out;
    }
    std::string names;
    for (const KeyFile& f : named) {
        if ((out.code = CheckFile(kind, f, named.front().path.empty() ? named.back() : named.front())) != 0)
            return out;
        names += (names.empty() ? "" : " ") + f.path;
    }
    const auto keyArgs = CurveKeys::KeyArgsFrom(args);
    out.code = Guarded(kind, names, [&] { out.key = CurveKeys::ECCInit(keyArgs, bl ? "blkey" : "appkey"); });
    if (out.code != 0 || !bl) return out;

    // A bootloader carries the application public key, which verifies the
    // images it loads next; a named one must be usable too.
    const KeyFile app = args.use_key_union == 1 ? KeyFile{"keyfile", args.keyfile}
                                                : KeyFile{"pubkeyfile", args.pubkeyfile};
    if (app.path.empty()) return out;
    if ((out.code = CheckFile("sys", app, app)) != 0) return out;
    out.code = Guarded("sys", app.path, [&] { out.apppub = CurveKeys::GetPubkeyGeneral(keyArgs, app.path); });
    return out;
}

} // namespace Image::signkey
