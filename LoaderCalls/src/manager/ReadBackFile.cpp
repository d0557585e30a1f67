#include "ReadBackFile.h"

#include <unistd.h>

#include <cerrno>

#include "SharedDefs/AtomicFile.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FileCause.h"
#include "SharedDefs/SameFile.h"
#include "SharedDefs/ToolOwnFiles.h"

namespace LoaderCalls {

bool ReadBackFile::Create(std::string p, const SharedDefs::ParaArgs& args) {
    path = std::move(p);
    data.clear();
    pending = false;
    std::string clash = SharedDefs::OutputOverInput(path, {args.ag_biname, args.aghead_biname});
    if (clash.empty()) clash = SharedDefs::OutputOverToolFile(path, args);
    if (!clash.empty()) {
        failure = "refused, " + clash;
        failureCode = SharedDefs::ParameterError;
        SharedDefs::NoteFileCause(SharedDefs::FileCause::NamesAnInput, clash);
        return false;
    }
    // A trial temporary file beside it, dropped at once: the file itself,
    // and an earlier read-back file there, stay as they are until Commit.
    try {
        SharedDefs::StagedFile::Write(path, std::span<const std::uint8_t>());
    } catch (const SharedDefs::FileWriteError& e) {
        // A folder that takes no new file still lets a writable file be
        // rewritten in place (WriteFileAtomic).
        if (e.step() == SharedDefs::FileWriteError::Step::Create && (e.err() == EACCES || e.err() == EPERM) &&
            ::access(path.c_str(), W_OK) == 0)
            return true;
        failure = e.what();
        failureCode = SharedDefs::FileNotExistErr;
        return false;
    }
    return true;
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

void ReadBackFile::Commit() {
    if (!pending) return;
    pending = false;
    SharedDefs::WriteFileAtomic(path, data);
}

int ReadBackFile::Finish(int ret, const Journal::CModLog& log) {
    // A read that succeeded writes its file even when it read no byte.
    if (ret == 0) pending = true;
    try {
        Commit();
    } catch (const SharedDefs::FileWriteError& e) {
        log.logError(std::string("read-back file not written: ") + e.what());
        return ret != 0 ? ret : SharedDefs::FileNotExistErr;
    }
    return ret;
}

ReadBackFile::~ReadBackFile() {
    // An operation broken off by a raised failure still leaves what it read.
    try {
        Commit();
    } catch (...) {
    }
}

} // namespace LoaderCalls
