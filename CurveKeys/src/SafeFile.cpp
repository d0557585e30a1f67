#include "SafeFile.h"

#include <cerrno>

#include "KeyErrors.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/InputFile.h"

namespace CurveKeys::detail {

namespace {

// A missing file is FileNotExistErr, any other file that cannot be taken FileCheckErr.
template <typename Read>
auto Reading(Read&& read) {
    try {
        return read();
    } catch (const SharedDefs::InputFileError& e) {
        const bool missing = e.fault() == SharedDefs::InputFault::Open && e.err() == ENOENT;
        throw KeyFileError(missing ? SharedDefs::FileNotExistErr : SharedDefs::FileCheckErr, e.what());
    }
}

} // namespace

SharedDefs::OutputClaim KeyOutput(const std::string& path, const char* kind) {
    return {path, SharedDefs::OutputRole::Key, kind};
}

SharedDefs::OutputClaim KeySourceOutput(const std::string& path) {
    return {path, SharedDefs::OutputRole::KeySource, ""};
}

void WriteKeyFile(const SharedDefs::OutputClaim& out, const std::string& data, mode_t mode, Existing existing) {
    const std::string& path = out.path;
    try {
        SharedDefs::WriteOutput(out, data, mode, existing);
    } catch (const SharedDefs::FileWriteError& e) {
        if (e.step() == SharedDefs::FileWriteError::Step::Refused)
            throw KeyFileError(SharedDefs::ParameterError, e.what());
        if (e.step() == SharedDefs::FileWriteError::Step::Rename && e.err() == EEXIST)
            throw KeyFileError(SharedDefs::FileCheckErr, "key file " + path + " exists");
        throw KeyFileError(SharedDefs::FileCheckErr, e.what());
    }
}

std::string ReadWholeFile(const std::string& path) {
    return Reading([&] { return SharedDefs::ReadInputText(path, SharedDefs::kSmallFileCap); });
}

Bytes ReadFileExact(const std::string& path, size_t size) {
    // One byte past the key tells a longer file.
    const Bytes data = Reading([&] { return SharedDefs::ReadInputHead(path, size + 1); });
    if (data.size() != size)
        throw KeyFileError(SharedDefs::FileCheckErr,
                           path + " holds " + (data.size() > size ? "more than " + std::to_string(size)
                                                                  : std::to_string(data.size())) +
                               " bytes, a key of this curve takes " + std::to_string(size));
    return data;
}

} // namespace CurveKeys::detail
