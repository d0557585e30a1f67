#include "SafeFile.h"

#include <cerrno>

#include "KeyErrors.h"
#include "SharedDefs/ConfigRefusal.h"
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
        // The door noted its own refusal; a write that failed on its way
        // (checked before it began) is said as it failed.
        if (e.step() == SharedDefs::FileWriteError::Step::Refused)
            throw KeyFileError(SharedDefs::ParameterError, e.what());
        std::string why = e.what();
        if (e.step() == SharedDefs::FileWriteError::Step::Rename && e.err() == EEXIST)
            why = "key file " + path + " exists";
        SharedDefs::NoteConfigRefusal(why, "name a new file in a folder that is there and takes new files, and run "
                                           "the command again",
                                      SharedDefs::FileCheckErr);
        throw KeyFileError(SharedDefs::FileCheckErr, why);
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
