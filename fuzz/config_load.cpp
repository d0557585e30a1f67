// Whole loads of a top configuration file, which puts every configuration
// value through its reader (numbers, lists, compare sequences, paths, line
// settings, storage layout). Any content loads or is refused with a result
// code; loading the same file again gives the same answer and, when it
// loads, the same values (a load must not lean on what the one before it
// left); the values a load keeps lie within their clamps.
// The flash windows are reckoned here from the file itself
// (ExpectedFlashLayout.h), not read from what the load computed: a load
// publishes exactly the windows the file asks for, and only sound ones; a
// refusal for the windows names the file's windows and a fault they have;
// and whatever else a refused file holds, its layout alone loads exactly
// when its windows are sound. A refusal is read from its record, not from
// its text.
// The configuration folder is also the tool folder: a scratch folder with an
// empty product manager file and two small chip-id choice files "c0.bin"
// and "c1.bin" for flex sections to compare against.
#include "DumpArgsPara.h"
#include "ExpectedFlashLayout.h"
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

using Fuzz::ExpectedLayout;
using Fuzz::Window;

// Publishes the load's flash layout and reads back what every window check
// will use; the defaults go back after, so that no input leans on another.
// The windows are those this target expects from the file itself.
void CheckFlashLayout(const SharedDefs::ParaArgs& a, const ExpectedLayout& expected) {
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
    Require(a.ap_flash_size >= 0 && a.ap_flash_size < static_cast<std::int64_t>(Fuzz::kFourGiB) &&
                a.cp_flash_size >= 0 && a.cp_flash_size < static_cast<std::int64_t>(Fuzz::kFourGiB) &&
                a.cp_flash_base_addr >= 0 && a.cp_flash_base_addr < static_cast<std::int64_t>(Fuzz::kFourGiB),
            "the flash values a load keeps fit 32 bits");
    Require(expected.kind != ExpectedLayout::Kind::Refused,
            "a layout value that is no number from 0 to 0xffffffff is refused");
    if (expected.kind == ExpectedLayout::Kind::Known) {
        const Fuzz::LayoutValues& v = expected.values;
        Require(told.ap_flash_size == v.ToldAp() && told.cp_flash_size == v.ToldCp() &&
                    told.cp_flash_base_addr == v.cpBase,
                "the flash windows published are those the file asks for");
        Require(!Fuzz::FaultsOf(v).Any(), "a layout whose windows meet, or end past 4 GiB, or leave no AP "
                                          "window, is never loaded");
    }
    const Window ap{0x800000, 0x800000 + std::uint64_t{told.ap_flash_size}};
    const Window cp{told.cp_flash_base_addr, std::uint64_t{told.cp_flash_base_addr} + told.cp_flash_size};
    Require(!ap.Empty(), "a load publishes an AP flash window that holds an address");
    Require(ap.end <= Fuzz::kFourGiB && cp.end <= Fuzz::kFourGiB, "the flash windows published end within 4 GiB");
    Require(!Fuzz::Share(ap, cp), "a load with both flashes succeeds only when their windows share no address");
}

// Whether the fault a refusal gives is one the windows have.
bool HasFault(const Fuzz::WindowFaults& faults, SharedDefs::WindowRefusal::Fault fault) {
    using Fault = SharedDefs::WindowRefusal::Fault;
    switch (fault) {
    case Fault::NoApWindow: return faults.noAp;
    case Fault::ApPast4GiB: return faults.apPast4GiB;
    case Fault::CpPast4GiB: return faults.cpPast4GiB;
    case Fault::Overlap: return faults.overlap;
    }
    return false;
}

Window Of(const SharedDefs::FlashWindow& w) { return {w.base, w.end}; }

// A layout refused for its windows, read from the refusal's record (never
// from its wording): the windows it names are the file's and have the fault
// it gives, by this target's own arithmetic. Where the file's layout is not
// told here, the windows the record names have that fault.
void CheckWindowRefusal(const SharedDefs::ConfigRefusal& refused, const ExpectedLayout& expected) {
    if (!refused.windows) return;
    const SharedDefs::WindowRefusal& w = *refused.windows;
    Require(refused.code != 0 && !refused.text.empty(), "a window refusal is said and answered with a code");
    switch (expected.kind) {
    case ExpectedLayout::Kind::Refused:
        Require(false, "a layout with a value the load refuses is refused for that value, not for its windows");
        break;
    case ExpectedLayout::Kind::Known:
        Require(Of(w.ap) == expected.values.Ap() && Of(w.cp) == expected.values.Cp(),
                "a window refusal names the windows the file asks for");
        Require(HasFault(Fuzz::FaultsOf(expected.values), w.fault),
                "a layout is refused for a fault its windows have");
        break;
    case ExpectedLayout::Kind::Unknown: {
        Fuzz::LayoutValues named;
        named.apSize = w.ap.end - w.ap.base;
        named.cpBase = w.cp.base;
        named.cpSize = w.cp.end - w.cp.base;
        Require(w.ap.base == 0x800000 && named.apSize % Fuzz::kMb == 0 && named.cpSize % Fuzz::kMb == 0,
                "a window refusal names windows of whole MB, the AP one from 0x800000");
        Require(HasFault(Fuzz::FaultsOf(named), w.fault), "a window refusal gives a fault its windows have");
        break;
    }
    }
}

// The file's layout on its own, with nothing else a load could refuse: it
// loads when its windows are sound, and is refused for them when not.
void CheckLayoutAlone(const Fuzz::LayoutValues& v) {
    const std::string text = Fuzz::LayoutOnlyText(v);
    const std::string path = Fuzz::ScratchDir::Write("layout.ini", reinterpret_cast<const std::uint8_t*>(text.data()),
                                                     text.size());
    SetupArgs::SetTopCfgFile(path);
    SharedDefs::ParaArgs args;
    const int code = Load(path, args);
    const SharedDefs::ConfigRefusal refused = SharedDefs::TakeConfigRefusal();
    const Fuzz::WindowFaults faults = Fuzz::FaultsOf(v);
    if (!faults.Any()) {
        Require(code == 0, "a layout whose windows are sound loads");
        return;
    }
    Require(code != 0 && refused.windows && HasFault(faults, refused.windows->fault),
            "a layout whose windows meet, end past 4 GiB or leave no AP window is refused for that");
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
    const ExpectedLayout expected = Fuzz::ExpectLayout({reinterpret_cast<const char*>(data), size});
    if (firstCode != 0) {
        const SharedDefs::ConfigRefusal refused = SharedDefs::TakeConfigRefusal();
        CheckWindowRefusal(refused, expected);
        // Refused for anything but its windows: the file's layout alone
        // still loads exactly when its windows are sound.
        if (expected.kind == ExpectedLayout::Kind::Known && expected.fromSection && !refused.windows)
            CheckLayoutAlone(expected.values);
        return 0;
    }
    CheckClamps(first);
    Require(Summary(again) == Summary(first), "a second load of an unchanged file keeps the same values");
    CheckFlashLayout(first, expected);
    return 0;
}
