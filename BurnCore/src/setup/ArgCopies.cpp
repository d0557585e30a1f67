/*
 * Builds a command's own parameter record from the loaded one and overlays the command's
 * arguments. GetCopyFromPLArgs clones the loaded record under the global lock, adds the
 * configuration records and takes the image snapshot of the same moment. GetDevCopyFromPLArgs
 * turns a missing or failed load into ParameterError. The GetCopyFrom functions then copy in only
 * the arguments the command actually set. The remaining checks test optional storage and
 * auto-termination modes against the configuration.
 */
#include "setup/ArgCopies.h"

#include <mutex>
#include <string>
#include <vector>

#include "setup/ToolState.h"
#include "setup/Utilities.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/HostRecords.h"
#include "SharedDefs/TransPara.h"
#include "StoreKinds/StorKinds.h"

namespace BurnCore {

namespace {

// The plain-field overload takes the value only when the optional is set. The optional and
// shared_ptr overloads take the source only when it is set or non-null, so an unset argument never
// clears the loaded value.
template <class T>
void MoveIfSet(T& to, const std::optional<T>& from) {
    if (from) to = *from;
}

template <class T>
void MoveIfSet(std::optional<T>& to, const std::optional<T>& from) {
    if (from) to = from;
}

template <class T>
void MoveIfSet(std::shared_ptr<T>& to, const std::shared_ptr<T>& from) {
    if (from) to = from;
}

// Pieces are not trimmed. Empty text gives one empty piece, "a,,b" gives "a", "", "b", and a
// trailing comma gives a trailing empty piece. At the last piece, comma is npos and substr takes
// the rest of the text.
std::vector<std::string> SplitAtCommas(const std::string& text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const auto comma = text.find(',', start);
        pieces.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) return pieces;
        start = comma + 1;
    }
}

} // namespace

// Everything is taken under the global lock, so the record, the configuration records and the
// image set match one another. The copy is empty when nothing is loaded. After a failed load, args
// can be present while loaded is false.
ArgsCopy GetCopyFromPLArgs() {
    auto& state = ToolState::Instance();
    std::lock_guard lk(state.GlobalLock());
    const auto loaded = state.Loaded();
    if (!loaded || !loaded->args) return {};
    // The clone is the command's own record, so later overlays do not reach the shared snapshot.
    auto copy = std::make_shared<SharedDefs::ParaArgs>(SharedDefs::Clone(*loaded->args));
    state.Config()->CopyConfigRecords(*copy);
    return {std::move(copy), loaded->loaded, state.Images()};
}

int GetDevCopyFromPLArgs(std::shared_ptr<SharedDefs::ParaArgs>& out, ImageListsPtr* images) {
    auto copy = GetCopyFromPLArgs();
    // The two messages tell apart "never loaded" and "last load failed". On either failure out is
    // reset and images is left as it was.
    if (!copy.args || !copy.loaded) {
        Log().logError(copy.args ? "No loaded parameters: the last loadpara failed, load the configuration again"
                                 : "No loaded parameters: run loadpara first");
        out.reset();
        return SharedDefs::ParameterError;
    }
    out = std::move(copy.args);
    if (images) *images = std::move(copy.images);
    return 0;
}

// The command's own tLdCallPara is shared as it is. Without one, the record gets a fresh one set
// by SetInterEmptyAssPara.
void GetCopyFromLdCallArgs(SharedDefs::ParaArgs& args, const SharedDefs::CmdArgs& cmdargs) {
    if (cmdargs.tLdCallPara) {
        args.tLdCallPara = cmdargs.tLdCallPara;
        return;
    }
    args.tLdCallPara = std::make_shared<SharedDefs::LdCallParaClass>();
    args.tLdCallPara->SetInterEmptyAssPara();
}

void GetCopyFromCmdArgs(SharedDefs::ParaArgs& args, const SharedDefs::CmdArgs& cmdargs) {
    MoveIfSet(args.reset, cmdargs.reset);
    MoveIfSet(args.cli_port, cmdargs.cli_port);
    MoveIfSet(args.snd_ass_cli_port, cmdargs.snd_ass_cli_port);
    MoveIfSet(args.cli_flag, cmdargs.cli_flag);
    MoveIfSet(args.skipconnect, cmdargs.skipconnect);
    MoveIfSet(args.erasetype, cmdargs.erasetype);
    MoveIfSet(args.mului_norecovery, cmdargs.mului_norecovery);
    MoveIfSet(args.tRgMdSynCtl, cmdargs.tRgMdSynCtl);
    MoveIfSet(args.tQueryAgDld, cmdargs.tQueryAgDld);
    MoveIfSet(args.tRst2DldInfo, cmdargs.tRst2DldInfo);
}

void GetCopyFrTermMdCmdArgs(SharedDefs::ParaArgs& args, const SharedDefs::CmdArgs& cmdargs) {
    MoveIfSet(args.termode_v, cmdargs.termode_v);
}

// The record is copied, so changes made through cmdargs do not reach args. When args has none,
// cmdargs keeps whatever it held.
void GetCopyToLoadParaCmdArgs(const SharedDefs::ParaArgs& args, SharedDefs::CmdArgs& cmdargs) {
    if (args.tTransPara) cmdargs.tTransPara = std::make_shared<SharedDefs::TransParaClass>(*args.tTransPara);
}

// Answers 0 only when opt_stor_str equals StorTpStrCp and the CP flash check returns 1. A missing
// string or any other string gives OptStorNotSupErr.
int GetOptStorSup(const SharedDefs::ParaArgs& args, const SharedDefs::CmdArgs& cmdargs) {
    int supported = 0;
    if (cmdargs.opt_stor_str && *cmdargs.opt_stor_str == SharedDefs::StorTpStrCp)
        supported = StoreKinds::CheckOptStorCpFlashSup(args);
    return supported == 1 ? 0 : SharedDefs::OptStorNotSupErr;
}

// Answers 1 when supported and 0 when not. AutoTermMdNone is always supported, and unknown numbers
// never are. The others need their name as an exact piece of the configured list. Example:
// "reset,poweroff" supports AutoTermMdPwrOff, but "reset, poweroff" does not, because of the
// space.
int ChkTermMdSupFrCmdArg(const SharedDefs::ParaArgs& args, int TermMdNum) {
    if (TermMdNum == SharedDefs::AutoTermMdNone) return 1;
    const char* name = nullptr;
    switch (TermMdNum) {
    case SharedDefs::AutoTermMdReset: name = "reset"; break;
    case SharedDefs::AutoTermMdPwrOff: name = "poweroff"; break;
    case SharedDefs::AutoTermMdRstDldBoot: name = "resetdldboot"; break;
    default: return 0;
    }
    const auto list = ToolState::Instance().Config()->AutoTerminateList(args);
    // A null or empty list supports no mode but AutoTermMdNone.
    if (!list || list->empty()) return 0;
    for (const auto& piece : SplitAtCommas(*list))
        if (piece == name) return 1;
    return 0;
}

} // namespace BurnCore
