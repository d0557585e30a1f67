#pragma once
// A read-back file: created empty before the first exchange (so a name that
// cannot be written is refused before anything is sent), then written whole,
// through the atomic file write, with everything read when the operation
// ends, however it ends. An operation that has read everything ends with
// Finish, so that a file it could not write (a full disk, the file-size
// limit) is its failure.
#include <cstdint>
#include <span>
#include <string>

#include "Journal/LogMgr.h"
#include "SharedDefs/Bytes.h"
#include "SharedDefs/ParaArgs.h"

namespace LoaderCalls {

class ReadBackFile {
public:
    // False when the file cannot be created or emptied; Failure() then says
    // why (a missing folder, a name that is a folder, no permission). A name
    // that is one of the run's inputs (the configuration in use, the agent)
    // is refused before anything is written.
    bool Create(std::string path, const SharedDefs::ParaArgs& args);
    // The same; on failure the line "<who> read-back file <path> cannot be
    // written: <why>" and FailureCode(), else 0.
    int CreateOrLog(std::string path, const SharedDefs::ParaArgs& args, const char* who, const Journal::CModLog& log);
    const std::string& Failure() const { return failure; }
    // Why Create failed, as a result: ParameterError for a name that is an
    // input (a wrong argument, as for the offline tools' outputs),
    // FileNotExistErr for a file that cannot be written.
    int FailureCode() const { return failureCode; }
    void Append(std::span<const std::uint8_t> data);
    // Writes the file with everything appended; raises when it cannot.
    void Commit();
    // Commits and gives the operation's result: ret when it is already a
    // failure, else 0, or, when the file cannot be written, FileNotExistErr
    // (the code of a read-back file that cannot be created) with a logged
    // line naming the file and the reason.
    int Finish(int ret, const Journal::CModLog& log);
    ~ReadBackFile();

    const std::string& Path() const { return path; }
    std::size_t Size() const { return data.size(); }

private:
    std::string path;
    std::string failure;
    int failureCode = 0;
    SharedDefs::Bytes data;
    bool pending = false;
};

} // namespace LoaderCalls
