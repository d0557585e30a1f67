#pragma once
// The names of a line's read-back files, and the checks of them that a
// command makes before it connects (and the read makes again before it
// writes).
#include <cstdint>
#include <string>

#include "SharedDefs/FileCause.h"
#include "SharedDefs/ParaArgs.h"

namespace LoaderCalls {

// "line<N>_" before the file's own name of args.efuserbf, in the folder that
// name gives: "efuse.bin" on line 2 is "line2_efuse.bin", "sub/rb.bin" on
// line 0 is "sub/line0_rb.bin", "/tmp/x/rb.bin" is "/tmp/x/line0_rb.bin".
std::string EFuseRbfName(const SharedDefs::ParaArgs& args);

// The read-back file of memory, block and external storage reads:
// "Thread<line>_memrbf_<addr hex>_<len hex>.bin" for the text "memrbf",
// "Thread<line>_memrbf" for an empty text, any other text as it stands.
std::string MemRbfName(const SharedDefs::ParaArgs& args, std::uint64_t addr, std::uint64_t len);

// The file of a flash UUID read: args.uuidrbf, or "Thread<line>_uuidrbf.bin"
// when that is empty or the text "uuidrbf".
std::string UuidRbfName(const SharedDefs::ParaArgs& args);

// Whether a memory read of args goes by 64 KB blocks: asked for with
// flhstep64k 1, and only at an agent baud rate fast enough for it.
bool ReadsByBlocks(const SharedDefs::ParaArgs& args);

// The file a memory read of args.memaddr and args.memlen writes (the plain,
// the test-window or the 64 KB block read, as LPCMemRd chooses); "" when the
// read will refuse its range before it names a file.
std::string MemReadBackName(const SharedDefs::ParaArgs& args);

// "" when the folder of the file name (the current folder for a bare name)
// is a folder, else "the folder <folder> does not exist" or "<folder> is
// not a folder".
std::string ReadBackFolderProblem(const std::string& name);

// Why a read-back file cannot be written at a name, and what a refusal
// answers; empty `why` when it can.
struct ReadBackRefusal {
    std::string why;
    int code = 0; // ParameterError for an input or a file of the tool, else FileNotExistErr
    SharedDefs::FileCause cause = SharedDefs::FileCause::None;
    explicit operator bool() const { return !why.empty(); }
};

// Whether a read-back file can be written at path, checked without changing
// anything there: the name is not an input of the run (a body, head, key,
// the agent, an eFuse or memory-write file: SharedDefs::OutputRefusal)
// nor a file of the tool; what is there already is a regular file with no other hard
// link (it is replaced whole, never written into); its folder exists and
// takes a new file (a temporary file is made beside it and dropped at once).
ReadBackRefusal CheckReadBackFile(const std::string& path, const SharedDefs::ParaArgs& args);

// Only the folder part of that check, for a read whose exact file name a
// check before the connect cannot tell.
ReadBackRefusal CheckReadBackFolder(const std::string& path);

} // namespace LoaderCalls
