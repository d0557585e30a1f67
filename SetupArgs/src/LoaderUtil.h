#pragma once
// Small helpers shared by the configuration section loaders: file probes,
// blank-cut name lists, the load-step text and the readable form of bytes in
// log lines.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SharedDefs/FileStat.h"
#include "SharedDefs/ParaArgs.h"

namespace SetupArgs::loaders {

// Whether anything (file or folder) exists at the path; false for "".
using SharedDefs::PathExists;
// Size in bytes of the file at the path, or no value when it has none.
std::optional<int64_t> FileSize(const std::string& path);

// The text cut at every single blank; empty pieces stay.
std::vector<std::string> SplitAtBlank(const std::string& text);
// The text cut at every occurrence of sep; always at least one piece.
std::vector<std::string> SplitEvery(std::string_view text, char sep);
// Non-overlapping occurrences of what in text.
int CountOccurrences(std::string_view text, std::string_view what);

// "P2IPrSelGenLdStep", "P2IPkgRgLdStep" or "NormalLdStep" for the load step
// of args.tLdCallPara (a missing record counts as a normal load).
std::string LoadStepText(const SharedDefs::ParaArgs& args);
int InPrSelGenStep(const SharedDefs::ParaArgs& args);
int InPkgRgStep(const SharedDefs::ParaArgs& args);

// Bytes as a printable literal b'...': printable ASCII as itself (backslash
// and quote escaped), \t \n \r, every other byte as \xhh.
std::string BytesLiteral(std::string_view bytes);

// Lower-case hexadecimal of the file's whole-content SHA-256
// (ProductDeck::GetCmnFileCfgDigest), "" when it cannot be read.
std::string FileDigestHex(const std::string& path);

// "0x<hex>" of an address, or "None" when the record holds none.
std::string AddrText(const std::optional<int64_t>& addr);

} // namespace SetupArgs::loaders
