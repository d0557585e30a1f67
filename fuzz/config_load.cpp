// Whole loads of a top configuration file, which puts every configuration
// value through its reader (numbers, lists, compare sequences, paths, line
// settings, storage layout). Any content loads or is refused with a result
// code; loading the same file again gives the same answer and, when it
// loads, the same values (a load must not lean on what the one before it
// left); the values a load keeps lie within their clamps; the flash
// windows it publishes are its sizes cut to whole MB, as the board is told
// them, beside its CP base address; they end within the 32-bit address
// space and, with both flashes, share no address. A layout refused for its
// windows is refused for windows that do meet or do end past 4 GiB. The
// windows are reckoned here on their own, not with the tool's arithmetic,
// and a refusal is read from its record, not from its text.
// The configuration folder is also the tool folder: a scratch folder with an
// empty product manager file and two small chip-id choice files "c0.bin"
// and "c1.bin" for flex sections to compare against.
#include "DumpArgsPara.h"
#include "Journal/Paths.h"
#include "QuietLogs.h"
#include "Require.h"
#include "ScratchDir.h"
#include "SetupArgs/LineConfig.h"
#include "SetupArgs/LoadPara.h"
#include "SetupArgs/PathRules.h"
#include "SharedDefs/ConfigRefusal.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/FlashLayout.h"
#include "SharedDefs/LdCallPara.h"
#include "SharedDefs/ParaArgs.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using Fuzz::Require;

namespace {

// A fresh parameter record loaded from the file; its result code.
int Load(const std::string& path, SharedDefs::ParaArgs& args) {
    args.cfgfile = path;
    args.tLdCallPara = std::make_shared<SharedDefs::LdCallParaClass>();
    args.tLdCallPara->SetInterEmptyAssPara();
    return SetupArgs::LoadParaToArgs(args);
}

// What a load kept: the parameter dump (package switch on, so its extraction
// settings count too) and the line list.
std::vector<std::string> Summary(const SharedDefs::ParaArgs& args) {
    std::vector<std::string> out = SetupArgs::DumpArgsLines(args, 1);
    out.push_back("linenum " + std::to_string(args.lineconfig->linenum.value_or(-1)));
    for (const auto& line : args.lineconfig->tLineList) out.push_back("line " + line->port);
    return out;
}

void CheckClamps(const SharedDefs::ParaArgs& a) {
    Require(a.agbaud >= 115200 && a.agbaud <= 3200000, "agent baud rate within its clamp");
    Require(a.max_preamble_cnt >= 8 && a.max_preamble_cnt <= 16, "preamble count within its clamp");
    Require(a.msg_waittime >= 2 && a.msg_waittime <= 5, "message wait within its clamp");
    Require(a.prempt_detect_time >= 6 && a.prempt_detect_time <= 60, "preempt detection time within its clamp");
    Require(a.lineconfig->tLineList.size() <= static_cast<std::size_t>(SharedDefs::gMaxLineNum),
            "no more lines than the line limit");
}

constexpr std::uint64_t kFourGiB = std::uint64_t{1} << 32;

// Addresses [base, end), end excluded.
struct Span {
    std::uint64_t base = 0, end = 0;
};

bool Share(const Span& a, const Span& b) { return a.base < a.end && b.base < b.end && a.base < b.end && b.base < a.end; }

// Publishes the load's flash layout and reads back what every window check
// will use; the defaults go back after, so that no input leans on another.
void CheckFlashLayout(const SharedDefs::ParaArgs& a) {
    constexpr std::uint32_t kMb = 0x100000;
    const auto cut = [](std::int64_t size) {
        const auto v = static_cast<std::uint32_t>(size);
        return v - v % kMb;
    };
    SetupArgs::ApplyFlashLayout(a);
    const SharedDefs::FlashLayoutValues told = SharedDefs::CurrentFlashLayout();
    SharedDefs::ConstUpdateFromValues(SharedDefs::FlashLayoutValues{});
    Require(told.ap_flash_size == cut(a.ap_flash_size) && told.cp_flash_size == cut(a.cp_flash_size),
            "the flash windows published have the sizes cut to whole MB");
    Require(told.cp_flash_base_addr == static_cast<std::uint32_t>(a.cp_flash_base_addr),
            "the CP flash window published starts at the configured base");
    Require(a.ap_flash_size >= 0 && a.ap_flash_size < static_cast<std::int64_t>(kFourGiB) && a.cp_flash_size >= 0 &&
                a.cp_flash_size < static_cast<std::int64_t>(kFourGiB) && a.cp_flash_base_addr >= 0 &&
                a.cp_flash_base_addr < static_cast<std::int64_t>(kFourGiB),
            "the flash values a load keeps fit 32 bits");
    const Span ap{0x800000, 0x800000 + std::uint64_t{told.ap_flash_size}};
    const Span cp{told.cp_flash_base_addr, std::uint64_t{told.cp_flash_base_addr} + told.cp_flash_size};
    Require(ap.end <= kFourGiB && cp.end <= kFourGiB, "the flash windows published end within 4 GiB");
    Require(!Share(ap, cp), "a load with both flashes succeeds only when their windows share no address");
}

// A layout refused for its windows, read from the refusal's record (never
// from its wording): the windows it names do meet, or one ends past 4 GiB,
// or the AP window is empty, each by this target's own arithmetic.
void CheckWindowRefusal(const SharedDefs::ConfigRefusal& refused) {
    if (!refused.windows) return;
    using Fault = SharedDefs::WindowRefusal::Fault;
    const SharedDefs::WindowRefusal& w = *refused.windows;
    const Span ap{w.ap.base, w.ap.end}, cp{w.cp.base, w.cp.end};
    Require(refused.code != 0 && !refused.text.empty(), "a window refusal is said and answered with a code");
    switch (w.fault) {
    case Fault::NoApWindow: Require(ap.end <= ap.base, "an AP window refused as empty holds no address"); break;
    case Fault::ApPast4GiB: Require(ap.end > kFourGiB, "an AP window refused as past 4 GiB ends past it"); break;
    case Fault::CpPast4GiB: Require(cp.end > kFourGiB, "a CP window refused as past 4 GiB ends past it"); break;
    case Fault::Overlap: Require(Share(ap, cp), "windows refused as overlapping share an address"); break;
    default: Require(false, "a window refusal is one of its kinds");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::QuietLogs();
    Journal::SetToolDir(Fuzz::ScratchDir::Path().string());
    const std::string emptyFrame = "{\"product_sets\": []}";
    Fuzz::ScratchDir::Write("PRMgrCfg.json", reinterpret_cast<const std::uint8_t*>(emptyFrame.data()),
                            emptyFrame.size());
    const std::uint8_t choice0[] = {0x10, 0x00, 0x00, 0xEE}, choice1[] = {0x11, 0x00, 0x00, 0xEE};
    Fuzz::ScratchDir::Write("c0.bin", choice0, sizeof choice0);
    Fuzz::ScratchDir::Write("c1.bin", choice1, sizeof choice1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = Fuzz::ScratchDir::Write("config.ini", data, size);
    SetupArgs::SetTopCfgFile(path);
    SharedDefs::ParaArgs first, again;
    const int firstCode = Load(path, first);
    const int againCode = Load(path, again);
    Require(againCode == firstCode, "a second load of an unchanged file answers as the first");
    if (firstCode != 0) {
        CheckWindowRefusal(SharedDefs::TakeConfigRefusal());
        return 0;
    }
    CheckClamps(first);
    Require(Summary(again) == Summary(first), "a second load of an unchanged file keeps the same values");
    CheckFlashLayout(first);
    return 0;
}
