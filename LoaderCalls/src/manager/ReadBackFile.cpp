#include "ReadBackFile.h"

#include "SharedDefs/AtomicFile.h"
#include "SharedDefs/ErrorCodes.h"

namespace LoaderCalls {

bool ReadBackFile::Create(std::string p) {
    path = std::move(p);
    data.clear();
    try {
        SharedDefs::WriteFileAtomic(path, std::span<const std::uint8_t>());
    } catch (const SharedDefs::FileWriteError& e) {
        failure = e.what();
        return false;
    }
    pending = false;
    return true;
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
