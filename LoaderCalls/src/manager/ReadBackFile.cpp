#include "ReadBackFile.h"

#include <cerrno>

#include "LoaderCalls/ReadBackName.h"
#include "SharedDefs/OutputDoor.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FileCause.h"
#include "SharedDefs/RunFiles.h"

namespace LoaderCalls {

bool ReadBackFile::Create(std::string p, const SharedDefs::ParaArgs& args) {
    path = std::move(p);
    data.clear();
    pending = false;
    // The file itself, and an earlier read-back file there, stay as they are
    // until Commit.
    const ReadBackRefusal refusal = CheckReadBackFile(path, args);
    if (!refusal) {
        // No log output writes into it from here on.
        SharedDefs::NoteCommandOutputs({path});
        return true;
    }
    failure = (refusal.code == SharedDefs::ParameterError ? "refused, " : "") + refusal.why;
    failureCode = refusal.code;
    SharedDefs::NoteFileCause(refusal.cause, refusal.cause == SharedDefs::FileCause::ReadBack
                                                 ? "read-back file " + path + " cannot be written: " + refusal.why
                                                 : refusal.why);
    return false;
}

int ReadBackFile::CreateOrLog(std::string p, const SharedDefs::ParaArgs& args, const char* who,
                              const Journal::CModLog& log) {
    if (Create(std::move(p), args)) return 0;
    log.logError(std::string(who) + " read-back file " + path + " cannot be written: " + failure);
    return failureCode;
}

void ReadBackFile::Append(std::span<const std::uint8_t> bytes) {
    data.insert(data.end(), bytes.begin(), bytes.end());
    pending = true;
}

void ReadBackFile::Commit(bool whole) {
    if (!pending) return;
    pending = false;
    // Only ever a new file that takes the name's place whole: never the
    // in-place rewrite, which a full disk can leave half done and which
    // writes into every name of a hard link.
    const SharedDefs::OutputClaim out{path, SharedDefs::OutputRole::ReadBack, ""};
    if (whole)
        SharedDefs::StageOutput(out, data).Commit();
    else
        SharedDefs::WriteOutput(out, data, std::nullopt, SharedDefs::Existing::Refuse);
}

int ReadBackFile::Finish(int ret, const Journal::CModLog& log) {
    // A read that succeeded writes its file even when it read no byte.
    if (ret == 0) pending = true;
    try {
        Commit(ret == 0);
    } catch (const SharedDefs::FileWriteError& e) {
        if (ret != 0 && e.step() == SharedDefs::FileWriteError::Step::Rename && e.err() == EEXIST) {
            log.log("read-back file " + path + " kept as it was: the failed read's bytes are not written");
            return ret;
        }
        log.logError(std::string("read-back file not written: ") + e.what());
        // The door noted its own cause: the file became one of the run's.
        if (e.step() == SharedDefs::FileWriteError::Step::Refused)
            return ret != 0 ? ret : SharedDefs::ParameterError;
        SharedDefs::NoteFileCause(SharedDefs::FileCause::ReadBack,
                                  "read-back file " + path + " not written: " + e.what());
        return ret != 0 ? ret : SharedDefs::FileNotExistErr;
    }
    return ret;
}

ReadBackFile::~ReadBackFile() {
    // An operation broken off by a raised failure still leaves what it read,
    // where no earlier file stands.
    try {
        Commit(false);
    } catch (...) {
    }
}

} // namespace LoaderCalls
