// The parse of a top configuration file, shared by the load and the pre-load.
#include <optional>
#include <string>
#include <utility>

#include "CfgLoadLog.h"
#include "LoadInternal.h"
#include "RefusedRead.h"
#include "SharedDefs/ConfigRefusal.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FileCause.h"
#include "SharedDefs/InputFile.h"

namespace SetupArgs::detail {

namespace {

// What to write instead, by the fault that broke the parse.
const char* ParseHint(IniErrorKind kind) {
    switch (kind) {
    case IniErrorKind::DuplicateSection:
        return "give each section once: set the keys in the section that stands there already (a block pasted "
               "in must not repeat a section of the file)";
    case IniErrorKind::DuplicateOption:
        return "give each key once in its section: keep the line meant and remove the other";
    case IniErrorKind::MissingSectionHeader:
        return "put the line under its section header ([config], [system], ...)";
    case IniErrorKind::Syntax:
        return "write the line as key = value, or start it with # or ; as a comment";
    case IniErrorKind::BadEncoding:
        return "save the file as UTF-8";
    case IniErrorKind::Interpolation:
    case IniErrorKind::ExpansionTooLarge:
        return "write a percent sign as %% and a reference as %(key)s to a key that exists";
    default:
        return "";
    }
}

// Reads path into conf as IniFile::ReadFile does, in one reading that also
// gives what the text holds with its refused lines passed over: a refused
// text is kept for the listing of the failed load's names (RefusedRead.h).
void ReadKeepingRefusal(const std::string& path, IniFile& conf) {
    std::string text;
    try {
        text = SharedDefs::ReadInputText(path, SharedDefs::kSmallFileCap);
    } catch (const SharedDefs::InputFileError& e) {
        // A file that is there but cannot be read (past the reader's cap, a
        // device, a FIFO) is said so, the cap given: not as one that does not
        // exist.
        if (e.fault() != SharedDefs::InputFault::TooLarge) {
            if (const std::string problem = SharedDefs::InputProblem(path); !problem.empty())
                SharedDefs::NoteInputProblem(path, problem);
        } else {
            const std::string cap = std::to_string(SharedDefs::kSmallFileCap >> 20) + " MiB (" +
                                    std::to_string(SharedDefs::kSmallFileCap) + " bytes)";
            SharedDefs::NoteConfigRefusal(path + " is larger than " + cap +
                                              ", the most a configuration file may hold",
                                          "keep the configuration file under " + cap +
                                              ": it holds sections and keys, and names its images",
                                          SharedDefs::FileNotExistErr);
        }
        throw IniError(IniErrorKind::OpenFailed, e.what());
    }
    // The listing reads the text alone: a document read into before is no
    // reading of it.
    const bool fresh = conf.Sections().empty() && conf.OwnOptions(std::string(IniFile::DefaultSection)).empty();
    IniFile read = conf;
    std::optional<IniError> strict;
    std::string refusal;
    try {
        read.ReadStringPassingOver(text, path, strict);
    } catch (const IniError& e) {
        refusal = e.what();
        if (!strict) strict = e;
    }
    if (!strict) {
        conf = std::move(read);
        return;
    }
    if (fresh) {
        std::optional<IniFile> ini;
        if (refusal.empty()) ini = std::move(read);
        KeepRefusedRead({path, std::move(text), std::move(ini), std::move(refusal)});
    }
    throw *strict;
}

} // namespace

int ReadCfgFile(const std::string& path, IniFile& conf) {
    try {
        ReadKeepingRefusal(path, conf);
        return 0;
    } catch (const IniError& e) {
        // The cause names the line that broke the parse, so the operator can
        // mend the file; a file that exists but cannot be opened is not
        // reported as a faulty one.
        ParaLog().logError(SharedDefs::StrFormat("IniParser read error from cfgfile(%s), please check it: %s",
                                                 path.c_str(), e.what()));
        if (e.kind() == IniErrorKind::OpenFailed) return SharedDefs::FileNotExistErr;
        SharedDefs::NoteConfigRefusal(e.what(), ParseHint(e.kind()), SharedDefs::FileCheckErr);
        return SharedDefs::FileCheckErr;
    }
}

} // namespace SetupArgs::detail
