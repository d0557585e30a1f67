/*
 * Builds the refusal answers of the checks made before anything is sent. Each one records a cause
 * for the command's closing line, then logs one error line "<step>: <why>" through LogRefusal. It
 * returns the code it was given or the one it chose.
 */
#include "PreCheckLines.h"

#include "front/FailureNote.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FileCause.h"

namespace BurnCore::Flows {

namespace {

int LogRefusal(FlowLine& line, const char* step, int code, const std::string& why) {
    line.Log().logError(std::string(step) + ": " + why);
    return code;
}

} // namespace

int RefuseUnsent(FlowLine& line, const char* step, int code, const std::string& why, const std::string& hint) {
    SetFailureCause(code, why, hint);
    return LogRefusal(line, step, code, why);
}

int RefuseInputFile(FlowLine& line, const char* step, const std::string& what, const std::string& path,
                    const SharedDefs::InputFileError& e, const SharedDefs::PathLookup& lookup) {
    using SharedDefs::InputFault;
    // A file a log output wrote into is the wrong file given, not a bad one.
    const int code = e.fault() == InputFault::Open        ? SharedDefs::FileNotExistErr
                     : e.fault() == InputFault::LogOutput ? SharedDefs::ParameterError
                                                          : SharedDefs::FileCheckErr;
    // InputProblem describes the path itself, and when it has nothing to say, the reader's
    // exception text is logged instead. For example, what "eFuse image" and path "a.bin" with the
    // problem "does not exist" log "eFuse image: a.bin does not exist".
    const std::string problem = SharedDefs::InputProblem(path);
    SharedDefs::NoteInputProblem(path, problem, lookup);
    return LogRefusal(line, step, code, what + ": " + (problem.empty() ? std::string(e.what()) : path + " " + problem));
}

int RefuseFile(FlowLine& line, const char* step, int code, SharedDefs::FileCause kind, std::string causeText,
               const std::string& why, const SharedDefs::PathLookup& lookup) {
    SharedDefs::NoteFileCause(kind, std::move(causeText), lookup);
    return LogRefusal(line, step, code, why);
}

int RefuseWrongSize(FlowLine& line, const char* step, const std::string& why) {
    // The size message serves both as the kept cause and as the logged line, and no lookup is
    // given.
    return RefuseFile(line, step, SharedDefs::FileCheckErr, SharedDefs::FileCause::WrongSize, why, why);
}

} // namespace BurnCore::Flows
