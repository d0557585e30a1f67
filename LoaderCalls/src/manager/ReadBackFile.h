#pragma once
// A read-back file, written like every other output: before the first
// exchange the name is checked (CheckReadBackFile: only a trial temporary
// file is made beside it and dropped, so a name that cannot be written is
// refused before anything is sent, and an earlier file of that name stays
// untouched); when the operation ends, what it read goes to a temporary file
// beside it that takes the file's place by rename once all of it is written.
// It is never rewritten in place: a folder that takes no new file is refused. An operation that
// read nothing leaves an earlier file as it was; a write that fails (a full
// disk, the file-size limit) leaves it byte for byte and removes the
// temporary file. An operation that has read everything ends with Finish, so
// that a file it could not write is its failure. A failed read (a failure
// result, or one broken off by a raised failure) leaves what it read before
// the failure only where no file stands: it never replaces an earlier one.
#include <cstdint>
#include <span>
#include <string>

#include "Journal/LogMgr.h"
#include "SharedDefs/Bytes.h"
#include "SharedDefs/ParaArgs.h"

namespace LoaderCalls {

class ReadBackFile {
public:
    // False when the file could not be written; Failure() then says why (a
    // missing folder, a name that is a folder or a hard link, a folder that
    // takes no new file). A name that is one of the run's inputs (the agent)
    // or one of the tool's own files (the configuration in use, the
    // programs...) is refused. Nothing is written at path; a refusal is
    // noted for the command's closing line.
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
    // Commits (the file is written on success even with nothing appended;
    // after a failure only when something was appended and no file stands
    // there) and gives the operation's result: ret when it is already a
    // failure, else 0, or, when the file cannot be written, FileNotExistErr
    // (the code of a read-back file that cannot be created) with a logged
    // line naming the file and the reason.
    int Finish(int ret, const Journal::CModLog& log);
    ~ReadBackFile();

    const std::string& Path() const { return path; }
    std::size_t Size() const { return data.size(); }

private:
    // Writes what was appended: whole replaces an earlier file, else it is
    // refused (EEXIST) where one stands. Raises when it cannot.
    void Commit(bool whole);

    std::string path;
    std::string failure;
    int failureCode = 0;
    SharedDefs::Bytes data;
    bool pending = false;
};

} // namespace LoaderCalls
