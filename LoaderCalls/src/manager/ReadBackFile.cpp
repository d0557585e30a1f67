#include "ReadBackFile.h"

#include "SharedDefs/AtomicFile.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FileCause.h"
#include "SharedDefs/SameFile.h"

namespace LoaderCalls {

bool ReadBackFile::Create(std::string p, const SharedDefs::ParaArgs& args) {
    path = std::move(p);
    data.clear();
    pending = false;
    if (const std::string clash = SharedDefs::OutputOverInput(path, {args.cfgfile, args.ag_biname, args.aghead_biname});
        !clash.empty()) {
        failure = "refused, " + clash;
        failureCode = SharedDefs::ParameterError;
        SharedDefs::NoteFileCause(SharedDefs::FileCause::NamesAnInput, clash);
        return false;
    }
    try {
        SharedDefs::WriteFileAtomic(path, std::span<const std::uint8_t>());
    } catch (const SharedDefs::FileWriteError& e) {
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
