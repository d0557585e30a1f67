#include "PreCheckLines.h"

#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FileCause.h"

namespace BurnCore::Flows {

int RefuseUnsent(FlowLine& line, const char* step, int code, const std::string& why) {
    line.Log().logError(std::string(step) + ": " + why);
    return code;
}

int RefuseInputFile(FlowLine& line, const char* step, const std::string& what, const std::string& path,
                    const SharedDefs::InputFileError& e) {
    const int code = e.fault() == SharedDefs::InputFault::Open ? SharedDefs::FileNotExistErr : SharedDefs::FileCheckErr;
    const std::string problem = SharedDefs::InputProblem(path);
    SharedDefs::NoteInputProblem(path, problem);
    return RefuseUnsent(line, step, code, what + ": " + (problem.empty() ? std::string(e.what()) : path + " " + problem));
}

int RefuseWrongSize(FlowLine& line, const char* step, const std::string& why) {
    SharedDefs::NoteFileCause(SharedDefs::FileCause::WrongSize, why);
    return RefuseUnsent(line, step, SharedDefs::FileCheckErr, why);
}

} // namespace BurnCore::Flows
