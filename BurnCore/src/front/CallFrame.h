#pragma once
// The pieces every host command shares: the per-call state of one do_main
// call, the test for call fields a command cannot do without, and the
// per-line command frame that the device commands run their line operation
// in.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "setup/ArgCopies.h"
#include "setup/LineApi.h"
#include "front/FailureNote.h"
#include "front/TopThreadMsg.h"
#include "setup/Utilities.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/ParaArgs.h"

namespace BurnCore {

// lineid of a host record that named none: never a configured line.
inline constexpr std::int64_t NoLineId = 0xFFFFFFFF;

// A call field that the command reads unconditionally is missing. The
// outermost catch of the host entries answers it with ParameterError.
class MissingCallField : public std::runtime_error {
public:
    explicit MissingCallField(const std::string& field)
        : std::runtime_error("call field " + field + " missing"), field_(field) {}
    const std::string& Field() const { return field_; }

private:
    std::string field_;
};

template <class T>
const T& Need(const std::optional<T>& field, const char* name) {
    if (!field) throw MissingCallField(name);
    return *field;
}

template <class T>
const std::shared_ptr<T>& Need(const std::shared_ptr<T>& field, const char* name) {
    if (!field) throw MissingCallField(name);
    return field;
}

// After an offline tool's "<name> failed, ret=..." line: the closing line
// with the cause the tool noted, when it noted one (OfflineClosingLine). The
// tool starts with ClearFailureNote, so that no earlier command's cause is
// told as its own.
template <class Writer>
void LogOfflineCause(const Writer& writer, const std::string& name, int ret) {
    if (const std::string closing = OfflineClosingLine(name, ret); !closing.empty()) writer.logError(closing);
}

// The state of one host call: the command name, the host's record, the
// call's message writer and the production line the call works with.
struct CallCtx {
    CallCtx(std::string cmd_, SharedDefs::CmdArgs& cmdargs_);

    std::string cmd;
    SharedDefs::CmdArgs& cmdargs;
    TopThreadMsg tTopThreadMsg;
    std::shared_ptr<ProductLineApi> tProductLine;

    std::int64_t LineIdArg() const { return cmdargs.lineid.value_or(NoLineId); }
};

// "<name> failed, ret=0x%08x" and "<name> except, ret=0x%08x".
std::string FailedText(const std::string& name, int ret);
std::string ExceptText(const std::string& name, int ret);
// The command's result for what the line operation answered. Result codes
// pass unchanged; the values a host would misread get a code of their own:
// a loader command's refusal (NACK, 1) and any negative value. The raw value
// stays where the operation reported it (its log lines, the image's error
// value, the failure note, which names both).
int CommandResult(int raw);

// Writes the failure (its type and message) on standard error: what the
// commands print in place of a trace.
void PrintFailure(std::exception_ptr failure);

// A copy of the loaded parameters for a command that claims no line. Before
// the first load, and after a load that failed, there is none: then null,
// after "<name> failed, ret=..." with ParameterError through the command's
// writer, as before any load.
template <class Writer>
std::shared_ptr<SharedDefs::ParaArgs> LoadedCopy(const std::string& name, const Writer& writer) {
    std::shared_ptr<SharedDefs::ParaArgs> copy;
    if (const int rc = GetDevCopyFromPLArgs(copy)) writer.logError(FailedText(name, rc));
    return copy;
}

// What a device command puts into the frame.
struct LineCmd {
    // First word of the "failed" and "except" texts.
    std::string msgName = {};
    // Three kinds: an invalid value, a FatalError and any other failure are
    // told apart; one kind: every failure is alike.
    bool threeKinds = false;
    // Print the failure of the line operation on standard error.
    bool trace = false;
    // Three kinds: log an invalid value at critical level (detect) rather
    // than print it on standard output.
    bool valueErrorLogged = false;
    // Info line written when the operation answers 0 ("memread finish").
    std::string finishText = {};
    // burn: "tProductLine.UnLockLine finish" at error level after the release.
    bool unlockFinishLine = false;
};

// Command-specific steps on the parameter copy before the per-call fields
// are copied: copy fields, check the host record. A non-zero answer refuses
// the command with that code (the step logs its own line).
using PrepStep = std::function<int(SharedDefs::ParaArgs& args)>;
// Steps after the per-call fields are copied (termode's terminal mode).
using PostStep = std::function<void(SharedDefs::ParaArgs& args)>;
using LineOp = std::function<int(FlashLineApi& tLine, SharedDefs::ParaArgs& args)>;

// The per-line command frame: parameter copy, LineId, prep, per-call fields,
// post, line-number check, lookup, non-waiting claim, the operation inside a
// catch-all, release. The caller has written its opening line.
int RunLineFrame(CallCtx& ctx, const LineCmd& cmd, const PrepStep& prep, const LineOp& op,
                 const PostStep& post = nullptr);

// The line-number check of the frame: a negative id or one at or above the
// configured number of lines (or a record without lines) is refused.
bool LineIdOutOfRange(std::int64_t lineid, const SharedDefs::ParaArgs& args);

// Holds a claimed line, running on the command's image set, and releases it
// when it goes, whatever happened: first the command's ports (args.ser,
// args.snd_ass_ser) are closed and its hold on its port (args.ser_hold) let
// go, so that whoever claims the line next finds its port free.
class LineClaim {
public:
    LineClaim(ProductLineApi& productLine, FlashLineApi& line, SharedDefs::ParaArgs& args, ImageListsPtr images);
    ~LineClaim();
    LineClaim(const LineClaim&) = delete;
    LineClaim& operator=(const LineClaim&) = delete;

private:
    ProductLineApi& pl;
    FlashLineApi& tLine;
    SharedDefs::ParaArgs& args;
};

} // namespace BurnCore
