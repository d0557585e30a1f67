#include "LoaderCalls/ReadBackName.h"

#include <sys/stat.h>

#include <cerrno>
#include <span>

#include "Exchange.h"
#include "LoaderCalls/MemGuards.h"
#include "LoaderCalls/StorIds.h"
#include "SharedDefs/OutputDoor.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FileStat.h"
#include "SharedDefs/InputFile.h"
#include "SharedDefs/RunFiles.h"

namespace LoaderCalls {

namespace {

ReadBackRefusal Refuse(std::string why, SharedDefs::FileCause cause = SharedDefs::FileCause::ReadBack) {
    return {std::move(why), SharedDefs::FileNotExistErr, cause};
}

} // namespace

std::string EFuseRbfName(const SharedDefs::ParaArgs& args) {
    const std::string& given = args.efuserbf;
    const std::size_t cut = given.rfind('/') == std::string::npos ? 0 : given.rfind('/') + 1;
    return given.substr(0, cut) + "line" + std::to_string(args.LineId) + "_" + given.substr(cut);
}

std::string MemRbfName(const SharedDefs::ParaArgs& args, std::uint64_t addr, std::uint64_t len) {
    const std::string line = "Thread" + std::to_string(args.LineId) + "_";
    if (args.memrbf == "memrbf") return line + args.memrbf + "_" + HexText(addr) + "_" + HexText(len) + ".bin";
    if (args.memrbf.empty()) return line + "memrbf";
    return args.memrbf;
}

std::string UuidRbfName(const SharedDefs::ParaArgs& args) {
    if (args.uuidrbf.empty() || args.uuidrbf == "uuidrbf")
        return "Thread" + std::to_string(args.LineId) + "_uuidrbf.bin";
    return args.uuidrbf;
}

bool ReadsByBlocks(const SharedDefs::ParaArgs& args) {
    return args.flhstep64k == 1 && args.agbaud >= kBlockReadMinBaud;
}

std::string MemReadBackName(const SharedDefs::ParaArgs& args) {
    if (!args.memaddr || !args.memlen || *args.memaddr < 0 || *args.memlen < 0) return "";
    const auto addr = static_cast<std::uint64_t>(*args.memaddr);
    const auto len = static_cast<std::uint64_t>(*args.memlen);
    if (ReadsByBlocks(args)) {
        const int storage = GetStorIdFromLNA(*args.memaddr, *args.memlen);
        if (storage != SharedDefs::StorIdApFlash && storage != SharedDefs::StorIdCpFlash) return "";
        return MemRbfName(args, static_cast<std::uint64_t>(GetOffstFromLNA(storage, *args.memaddr)), len);
    }
    if (RwMemAddrTestMagicCheck(addr, len) == 0) return TestWindowRbfName(args, addr, len);
    return MemRbfName(args, addr, len);
}

std::string ReadBackFolderProblem(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos) return "";
    const std::string folder = slash == 0 ? "/" : name.substr(0, slash);
    const auto st = SharedDefs::StatOf(folder);
    if (!st) return "the folder " + folder + " does not exist";
    if (!S_ISDIR(st->st_mode)) return folder + " is not a folder";
    return "";
}

ReadBackRefusal CheckReadBackFolder(const std::string& path) {
    if (std::string problem = ReadBackFolderProblem(path); !problem.empty()) return Refuse(std::move(problem));
    // A trial temporary file beside it, dropped at once: a folder that takes
    // no new file is refused here, since the file is only ever replaced whole.
    try {
        SharedDefs::StageOutput({path, SharedDefs::OutputRole::ReadBack, ""}, std::span<const std::uint8_t>());
    } catch (const SharedDefs::FileWriteError& e) {
        return Refuse(e.what());
    }
    return {};
}

ReadBackRefusal CheckReadBackFile(const std::string& path, const SharedDefs::ParaArgs& args) {
    // The same files the log outputs keep off: the tool's, and every input the
    // configuration or the command names.
    std::string clash = SharedDefs::OutputRefusal({path, SharedDefs::OutputRole::ReadBack, "", &args, {}});
    if (!clash.empty()) return {std::move(clash), SharedDefs::ParameterError, SharedDefs::FileCause::NamesAnInput};
    // What is there already, its links followed: replaced only when it is a
    // regular file no other name shares (a hard link's other names keep their
    // bytes only while nothing is written into it).
    if (const auto st = SharedDefs::StatOf(path)) {
        if (!S_ISREG(st->st_mode)) {
            const std::string kind = SharedDefs::InputProblem(path);
            return Refuse(path + " " + (kind.empty() ? "is not a regular file" : kind));
        }
        if (st->st_nlink > 1)
            return Refuse(path + " has " + std::to_string(st->st_nlink) +
                          " hard links: a read-back file shares its bytes with no other name");
    }
    return CheckReadBackFolder(path);
}

} // namespace LoaderCalls
