#include "InputPreCheck.h"

#include "LoaderCalls/MemGuards.h"
#include "LoaderCalls/ReadBackName.h"
#include "OtpAccess/LPCEFuseRWCell.h"
#include "PreCheckLines.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FileCause.h"
#include "SharedDefs/FlashLayout.h"
#include "SharedDefs/InputFile.h"
#include "SharedDefs/RunFiles.h"
#include "SharedDefs/StrFormat.h"
#include "StoreKinds/StorKinds.h"

namespace BurnCore::Flows {

using SharedDefs::ParaArgs;
using SharedDefs::StrFormat;

namespace {

constexpr const char* kStep = "input check";

// The size of the input file at path, or a refusal naming it.
int InputSize(FlowLine& line, const std::string& what, const std::string& path, std::uint64_t& size) {
    try {
        size = SharedDefs::OpenInputFile(path).size;
        return 0;
    } catch (const SharedDefs::InputFileError& e) {
        // Files given to the command are looked up from the current folder.
        return RefuseInputFile(line, kStep, what, path, e, SharedDefs::FromCurrentFolder());
    }
}

// A read-back file that cannot be written at its name, as the read itself
// would refuse it once connected.
int RefuseReadBack(FlowLine& line, const std::string& path, const LoaderCalls::ReadBackRefusal& refusal) {
    const std::string why = "read-back file " + path + " cannot be written: " + refusal.why;
    return RefuseFile(line, kStep, refusal.code, refusal.cause,
                      refusal.cause == SharedDefs::FileCause::ReadBack ? why : refusal.why, why);
}

int CheckReadBack(FlowLine& line, const ParaArgs& args, const std::string& path) {
    if (path.empty()) return 0; // the read refuses its own range
    const auto refusal = LoaderCalls::CheckReadBackFile(path, args);
    if (refusal) return RefuseReadBack(line, path, refusal);
    // A log output named after it is refused before the read writes it.
    SharedDefs::NoteCommandOutputs({path});
    return 0;
}

// A range that goes to the flash by storage and offset: refused, naming the
// range and the windows in force, unless one flash window holds it whole.
int CheckInOneWindow(FlowLine& line, const char* what, std::int64_t addr, std::int64_t len, const char* hint) {
    const int storage = StoreKinds::GetStorIdFromLNA(addr, len);
    if (storage == SharedDefs::StorIdApFlash || storage == SharedDefs::StorIdCpFlash) return 0;
    const SharedDefs::FlashLayoutValues layout = SharedDefs::CurrentFlashLayout();
    const SharedDefs::FlashWindow ap = SharedDefs::ApWindow(layout), cp = SharedDefs::CpWindow(layout);
    const auto hex = [](auto v) { return static_cast<unsigned long long>(v); };
    const std::string why =
        StrFormat("%s of 0x%llx bytes at 0x%llx does not lie within one flash window (AP 0x%llx-0x%llx, "
                  "CP 0x%llx-0x%llx)",
                  what, hex(len), hex(addr), hex(ap.base), hex(ap.end), hex(cp.base), hex(cp.end));
    return RefuseUnsent(line, kStep, SharedDefs::ParameterError, why, hint);
}

} // namespace

int PreCheckEFuseBurn(FlowLine& line, const ParaArgs& args) {
    std::uint64_t size = 0;
    if (const int ret = InputSize(line, "eFuse image", args.efusebin, size)) return ret;
    if (size == OtpAccess::EFuseReadRspCellLen) return 0;
    return RefuseWrongSize(line, kStep,
                        StrFormat("eFuse image %s holds %llu bytes, an eFuse image holds %zu", args.efusebin.c_str(),
                                  static_cast<unsigned long long>(size), OtpAccess::EFuseReadRspCellLen));
}

int PreCheckFlashErase(FlowLine& line, const ParaArgs& args) {
    return CheckInOneWindow(line, "flash erase", args.memaddr.value_or(0), args.memlen.value_or(0),
                            "give a logical address and a length (hexadecimal) that lie within one flash window: the "
                            "windows follow ap_flash_size, cp_flash_base_addr and cp_flash_size under [storage_cfg]");
}

int PreCheckMemWrite(FlowLine& line, const ParaArgs& args) {
    if (args.memwrf.empty()) return 0;
    std::uint64_t size = 0;
    if (const int ret = InputSize(line, "memory write data", args.memwrf, size)) return ret;
    const std::uint64_t addr = static_cast<std::uint64_t>(args.memaddr.value_or(0));
    const std::uint64_t room = LoaderCalls::MemWriteRoom(addr);
    if (size <= room) return 0;
    return RefuseWrongSize(line, kStep,
                        StrFormat("memory write data %s holds %llu bytes, more than the %llu writable from 0x%llx",
                                  args.memwrf.c_str(), static_cast<unsigned long long>(size),
                                  static_cast<unsigned long long>(room), static_cast<unsigned long long>(addr)));
}

int PreCheckMemRead(FlowLine& line, const ParaArgs& args) {
    // A read by 64 KB blocks names its range by flash and offset.
    if (LoaderCalls::ReadsByBlocks(args) && args.memaddr && args.memlen)
        if (const int ret = CheckInOneWindow(
                line, "64 KB block read", *args.memaddr, *args.memlen,
                "give memaddr and memlen that lie within one flash window (the windows follow ap_flash_size, "
                "cp_flash_base_addr and cp_flash_size under [storage_cfg]), or leave flhstep64k out to read memory "
                "outside the flash"))
            return ret;
    return CheckReadBack(line, args, LoaderCalls::MemReadBackName(args));
}

int PreCheckExtStorRead(FlowLine& line, const ParaArgs& args) {
    // The name "memrbf" asks for the offset inside the storage in the file
    // name, which the storage table gives only to the read: its folder, the
    // current one, is checked. Any other name is the file itself.
    const std::string path = LoaderCalls::MemRbfName(args, static_cast<std::uint64_t>(args.memaddr.value_or(0)),
                                                     static_cast<std::uint64_t>(args.memlen.value_or(0)));
    if (args.memrbf != "memrbf") return CheckReadBack(line, args, path);
    const auto refusal = LoaderCalls::CheckReadBackFolder(path);
    return refusal ? RefuseReadBack(line, path, refusal) : 0;
}

int PreCheckUuidRead(FlowLine& line, const ParaArgs& args) {
    return CheckReadBack(line, args, LoaderCalls::UuidRbfName(args));
}

int PreCheckEFuseRead(FlowLine& line, const ParaArgs& args) {
    return CheckReadBack(line, args, LoaderCalls::EFuseRbfName(args));
}

} // namespace BurnCore::Flows
