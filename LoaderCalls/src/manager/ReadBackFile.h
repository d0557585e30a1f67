#pragma once
// A read-back file: created empty before the first exchange (so a name that
// cannot be written is refused before anything is sent), then written whole,
// through the atomic file write, with everything read when the operation
// ends, however it ends.
#include <cstdint>
#include <span>
#include <string>

#include "SharedDefs/Bytes.h"

namespace LoaderCalls {

class ReadBackFile {
public:
    // False when the file cannot be created or emptied; Failure() then says
    // why (a missing folder, a name that is a folder, no permission).
    bool Create(std::string path);
    const std::string& Failure() const { return failure; }
    void Append(std::span<const std::uint8_t> data);
    // Writes the file with everything appended; raises when it cannot.
    void Commit();
    ~ReadBackFile();

    const std::string& Path() const { return path; }
    std::size_t Size() const { return data.size(); }

private:
    std::string path;
    std::string failure;
    SharedDefs::Bytes data;
    bool pending = false;
};

} // namespace LoaderCalls
