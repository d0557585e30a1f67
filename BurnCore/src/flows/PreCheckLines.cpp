#include "PreCheckLines.h"

#include "SharedDefs/ErrorCodes.h"

namespace BurnCore::Flows {

int RefuseUnsent(FlowLine& line, const char* step, int code, const std::string& why) {
    line.Log().logError(std::string(step) + ": " + why);
    return code;
}

int RefuseInputFile(FlowLine& line, const char* step, const std::string& what, const std::string& path,
                    const SharedDefs::InputFileError& e) {
    const int code = e.fault() == SharedDefs::InputFault::Open ? SharedDefs::FileNotExistErr : SharedDefs::FileCheckErr;
    const std::string problem = SharedDefs::InputProblem(path);
    return RefuseUnsent(line, step, code, what + ": " + (problem.empty() ? std::string(e.what()) : path + " " + problem));
}

} // namespace BurnCore::Flows
