#include "ReadBackFile.h"

#include "SharedDefs/AtomicFile.h"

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

ReadBackFile::~ReadBackFile() {
    // An operation broken off by a raised failure still leaves what it read.
    try {
        Commit();
    } catch (...) {
    }
}

} // namespace LoaderCalls
