#pragma once
// The refusal lines of the checks a command makes before its first byte goes
// to the board: one error line "<step>: <why>", the cause for the closing
// line, and the code.
#include <string>

#include "FlowLine.h"
#include "SharedDefs/FileCause.h"
#include "SharedDefs/InputFile.h"

namespace BurnCore::Flows {

// A refusal: the error line, and why as the cause the command's closing
// line gives, with hint (the code's own hint when empty).
int RefuseUnsent(FlowLine& line, const char* step, int code, const std::string& why, const std::string& hint = "");

// An input file the reader refused, as "<what>: <path> <what is wrong>":
// what the path is ("does not exist", "is a FIFO", ...) where that tells,
// else the reader's own words. FileNotExistErr when it cannot be opened,
// ParameterError when a log output of the run wrote into it, else
// FileCheckErr. lookup: where a relative path of it was looked up, for
// the closing line's hint.
int RefuseInputFile(FlowLine& line, const char* step, const std::string& what, const std::string& path,
                    const SharedDefs::InputFileError& e, const SharedDefs::PathLookup& lookup);

// A refused file whose cause the closing line tells with the hint of its
// kind: logs why, keeps causeText as the cause (with where its path was
// looked up, where that is known), and returns code.
int RefuseFile(FlowLine& line, const char* step, int code, SharedDefs::FileCause kind, std::string causeText,
               const std::string& why, const SharedDefs::PathLookup& lookup = {});

// A file of a size its use does not allow (empty, too long, not the size it
// must have): FileCheckErr, with the cause kept for the closing line.
int RefuseWrongSize(FlowLine& line, const char* step, const std::string& why);

} // namespace BurnCore::Flows
