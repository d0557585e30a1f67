// The check a burn makes before the connect, on a recording line: what it
// refuses and the file, list or storage it names, what it passes (skipped
// images, a record already loaded), the refusal of a burn address outside
// every flash window and the warning for one in the other flash's window.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "FakeFlowLine.h"
#include "Image/ImageConsts.h"
#include "Image/ImageHead.h"
#include "SharedDefs/Constants.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FlashLayout.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/TransPara.h"
#include "TestSupport/Fifo.h"
#include "flows/BurnPreCheck.h"
#include "front/FailureNote.h"

using namespace BurnCore;
using namespace BurnCore::Flows;
using namespace FlowsTest;

namespace {

class BurnPreCheck : public FlowTest {
protected:
    // The whole set present, the CP system image to be burned on the CP
    // flash, an external storage "EF"; nothing called yet.
    void SetUp() override {
        FlowTest::SetUp();
        // The checks read the published windows: the built-in ones, whatever
        // a test before published.
        SharedDefs::ConstUpdateFromValues({});
        line.main[imgidx_cp_sys] = recs.Make("cp_system", 0x8800000, "cp_flash");
        line.calls.clear();
        args = LineArgs();
        args.cp_sysskip = 0;
        args.cp_flash_spec_images = {"cp_system"};
        args.opt_storage_list = "ap_flash cp_flash EF";
        AddExtStor(args, "EF", 0x40000000, 0x100000);
    }
    // The record in a slot, with its body at path.
    void Body(std::size_t slot, const std::string& path) {
        ParaArgs a;
        a.bodypath = path;
        a.headpath = line.main[slot]->GetHeadPath();
        line.main[slot]->InitInfo(a, line.main[slot]->GetImgType());
    }
    // The system record with a head file announcing `announced` body bytes,
    // cut to `length` bytes.
    void SystemHead(std::uint32_t announced, std::size_t length = Image::ImageHead::HeadSize) {
        Image::ImageHead h;
        h.imgbody.imagesize = announced;
        auto bytes = h.to_bytes();
        bytes.resize(length);
        ParaArgs a;
        a.bodypath = line.main[imgidx_sys]->GetBodyPath();
        a.headpath = recs.dir.Write("system_head.bin", bytes);
        line.main[imgidx_sys]->InitInfo(a, "system");
    }
};

} // namespace

TEST_F(BurnPreCheck, RefusesWhatTheBurnCouldNotSendAndNamesIt) {
    struct Case {
        const char* name;
        std::function<void()> setup;
        int result;
        std::string names;
    };
    const std::string missing = recs.dir.Path("sytem.bin");
    const std::string folder = recs.dir.Path("folder.bin");
    std::filesystem::create_directory(folder);
    const std::string fifo = TestSupport::MakeFifo(recs.dir.Path("fifo.bin"));
    const std::string empty = recs.dir.Write("empty.bin", "");
    const Case cases[] = {
        {"misspelt body file", [&] { Body(imgidx_sys, missing); }, SharedDefs::FileNotExistErr,
         "system image: " + missing + " does not exist"},
        {"folder", [&] { Body(imgidx_bl, folder); }, SharedDefs::FileCheckErr,
         "bootloader image: " + folder + " is a folder"},
        {"FIFO", [&] { Body(imgidx_cp_sys, fifo); }, SharedDefs::FileCheckErr, fifo + " is a FIFO"},
        {"no file configured", [&] { Body(imgidx_bl_2, ""); }, SharedDefs::FileNotExistErr,
         "bootld2 image: no file is configured"},
        {"empty body file", [&] { Body(imgidx_sys, empty); }, SharedDefs::FileCheckErr,
         "system image " + empty + " is empty"},
        {"empty agent", [&] { Body(imgidx_ag, empty); }, SharedDefs::FileCheckErr,
         "agentboot image " + empty + " is empty"},
        {"image running past the end of its window", [&] { line.main[imgidx_sys]->SetBurnAddr(0xbfffc1); },
         SharedDefs::ParameterError,
         "system image at burn address 0xbfffc1, 64 bytes, runs past the end of the AP flash window 0x800000-0xc00000"},
        {"CP image running past the end of its window", [&] { line.main[imgidx_cp_sys]->SetBurnAddr(0x88fffc1); },
         SharedDefs::ParameterError, "cp_system image at burn address 0x88fffc1, 64 bytes, runs past the end of the CP "
                                     "flash window 0x8800000-0x8900000"},
        {"agent missing", [&] { Body(imgidx_ag, missing); }, SharedDefs::FileNotExistErr, "agentboot image: " + missing + " does not exist"},
        {"CP system to burn, none configured", [&] { line.main[imgidx_cp_sys] = nullptr; },
         SharedDefs::FileNotExistErr, "cp_system image: none is configured"},
        {"head file announcing another size", [&] { SystemHead(65); }, SharedDefs::FileCheckErr,
         "announces a body of 65 bytes, the image file holds 64"},
        {"head file too short", [&] { SystemHead(64, 100); }, SharedDefs::FileCheckErr,
         "100 bytes, shorter than a header"},
        {"a name in both lists", [&] { args.ap_flash_spec_images = {"x"}; args.cp_flash_spec_images = {"x"}; },
         SharedDefs::ParameterError, "\"x\" stands in both ap_flash_spec_images and cp_flash_spec_images"},
        {"CP system in neither list", [&] { args.cp_flash_spec_images.clear(); }, SharedDefs::ParameterError,
         "stands in neither ap_flash_spec_images nor cp_flash_spec_images"},
        {"CP system for a CP flash the board lacks", [&] { args.opt_storage_list = "ap_flash"; },
         SharedDefs::ParameterError, "goes to no flash"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        cap.clear();
        c.setup();
        EXPECT_EQ(PreCheckBurn(line, args), c.result);
        EXPECT_TRUE(cap.Contains("image check: ")) << cap.Text();
        EXPECT_TRUE(cap.Contains(c.names)) << cap.Text();
        EXPECT_TRUE(line.calls.empty());
    }
}

TEST_F(BurnPreCheck, PassesSkippedImagesAndRecordsAlreadyLoaded) {
    // Skipped images need no file, and a skipped CP system image no list.
    for (std::size_t slot : {imgidx_bl, imgidx_sys, imgidx_bl_2, imgidx_cp_sys}) Body(slot, "");
    args.blskip = args.sysskip = args.bl2skip = args.cp_sysskip = 1;
    args.cp_flash_spec_images.clear();
    EXPECT_EQ(PreCheckBurn(line, args), 0) << cap.Text();
    // No connect, no agent.
    args.skipconnect = 1;
    Body(imgidx_ag, "");
    EXPECT_EQ(PreCheckAgent(line, args), 0);

    // A record whose bytes are loaded is sent from memory: its file may go.
    SetUp();
    auto& sys = *line.main[imgidx_sys];
    ParaArgs a;
    a.imgid = Image::DKBIDENTIFIER;
    ASSERT_EQ(sys.GenImghd(a), 0);
    ASSERT_EQ(sys.LoadImage(a), 0);
    std::filesystem::remove(sys.GetBodyPath());
    EXPECT_EQ(PreCheckBurn(line, args), 0) << cap.Text();
}

TEST_F(BurnPreCheck, ASingleImageMustReachAStorageOfTheBoard) {
    line.flex = {recs.Make("flexfile0", 0x1000, "EF"), recs.Make("flexfile1", 0x1000, "EFX"),
                 recs.Make("flexfile2", 0xa00000, "cp_flash"), recs.Make("flexfile3", 0xa00000, "")};
    struct Case {
        const char* type;
        const char* optStor;
        int result;
        const char* line;
    };
    const Case cases[] = {
        // An external storage image: its address is an offset there, no window.
        {"flexfile0", "ap_flash cp_flash EF", 0, nullptr},
        {"flexfile1", "ap_flash cp_flash EF", SharedDefs::UnknownExtStorError,
         "flexfile1 image: storage \"EFX\" is neither a flash nor an external storage of ext_stor_info"},
        {"flexfile2", "ap_flash", SharedDefs::UnknownImageError, "flexfile2 image goes to no flash of the board"},
        {"flexfile3", "ap_flash", 0, nullptr},
        {"nosuch", "ap_flash", SharedDefs::UnknownImageError, "no image of type \"nosuch\" is configured"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        cap.clear();
        args.imgtype = c.type;
        args.opt_storage_list = c.optStor;
        EXPECT_EQ(PreCheckBurnOne(line, args), c.result);
        if (c.line) {
            EXPECT_TRUE(cap.Contains(std::string("image check: ") + c.line)) << cap.Text();
        }
        EXPECT_TRUE(cap.At(Journal::Level::Warning).empty()) << cap.Text();
    }
}

// The board burns an image into the flash whose window holds its address,
// and keeps one outside every window in its RAM.
TEST_F(BurnPreCheck, AnAddressOutsideEveryFlashWindowIsRefusedOneInTheOtherFlashWarned) {
    enum class Outcome { Passes, Warns, Refused };
    struct Case {
        const char* type;
        std::size_t slot;
        std::uint32_t addr;
        Outcome outcome;
    };
    // 64-byte bodies; the AP window is 0x800000-0xc00000, the CP window
    // 0x8800000-0x8900000.
    const Case cases[] = {
        {"system", imgidx_sys, 0x0, Outcome::Refused},
        {"system", imgidx_sys, 0x100, Outcome::Refused},
        {"system", imgidx_sys, 0x7fffff, Outcome::Refused},
        {"system", imgidx_sys, 0xc00000, Outcome::Refused},
        {"system", imgidx_sys, 0x800000, Outcome::Passes},
        {"system", imgidx_sys, 0xbfffc0, Outcome::Passes},
        // Behind the CP system image at the start of the CP flash.
        {"system", imgidx_sys, 0x8800040, Outcome::Warns},
        {"bootloader", imgidx_bl, 0x4000, Outcome::Refused},
        {"bootld2", imgidx_bl_2, 0x8900000, Outcome::Refused},
        {"cp_system", imgidx_cp_sys, 0x8800000, Outcome::Passes},
        {"cp_system", imgidx_cp_sys, 0x830000, Outcome::Warns},
        {"cp_system", imgidx_cp_sys, 0x9000000, Outcome::Refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.addr));
        SetUp();
        cap.clear();
        line.main[c.slot]->SetBurnAddr(c.addr);
        args.bootloader2_support = 1;
        EXPECT_EQ(PreCheckBurn(line, args), c.outcome == Outcome::Refused ? SharedDefs::ParameterError : 0);
        const auto warnings = cap.At(Journal::Level::Warning);
        ASSERT_EQ(warnings.size(), c.outcome == Outcome::Warns ? 1u : 0u) << cap.Text();
        if (c.outcome == Outcome::Warns) {
            EXPECT_NE(warnings[0].find(std::string(c.type) + " image at burn address"), std::string::npos)
                << warnings[0];
            EXPECT_NE(warnings[0].find(c.slot == imgidx_cp_sys ? "lies in the AP flash window 0x800000-0xc00000, "
                                                                 "not in the CP flash it is listed for"
                                                               : "lies in the CP flash window 0x8800000-0x8900000, "
                                                                 "not in the AP flash it is listed for"),
                      std::string::npos)
                << warnings[0];
        }
        if (c.outcome == Outcome::Refused) {
            EXPECT_TRUE(cap.Contains(SharedDefs::StrFormat(
                "image check: %s image: burn address 0x%x (section[%s] option[burnaddr]%s) lies outside every flash "
                "window (AP flash window 0x800000-0xc00000, CP flash window 0x8800000-0x8900000)",
                c.type, c.addr, c.type, c.addr == 0 ? ", 0 when not given" : "")))
                << cap.Text();
            EXPECT_TRUE(line.calls.empty());
        }
    }
}

// An image that starts in its window and runs past the end is told what to
// do: the addresses that leave room for it, or, when it is larger than the
// whole window, to check the file and the flash size.
TEST_F(BurnPreCheck, AnImageRunningPastItsWindowIsToldWhatToDo) {
    struct Case {
        const char* name;
        std::size_t slot;
        std::uint32_t addr;
        std::size_t size;
        std::string hint;
    };
    const Case cases[] = {
        {"AP image", imgidx_sys, 0xbfffc1, 64,
         "give [system] a burnaddr from 0x800000 to 0xbfffc0, so that the image ends inside the window, or check "
         "ap_flash_size under [storage_cfg]"},
        {"CP image", imgidx_cp_sys, 0x88fffc1, 64,
         "give [cp_system] a burnaddr from 0x8800000 to 0x88fffc0, so that the image ends inside the window, or "
         "check cp_flash_size under [storage_cfg]"},
        {"image larger than its window", imgidx_cp_sys, 0x8800000, 0x100001,
         "the image is larger than the whole CP flash window: check that [cp_system] names the right file, and "
         "cp_flash_size under [storage_cfg]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ClearFailureNote();
        const std::string type = line.main[c.slot]->GetImgType();
        line.main[c.slot] = recs.Make(type, c.addr, line.main[c.slot]->GetOptStorTypeStr(), c.size);
        EXPECT_EQ(PreCheckBurn(line, args), SharedDefs::ParameterError) << cap.Text();
        const std::string closing = ClosingLine({"burn", 0, "p", "image check", 2, 2});
        EXPECT_NE(closing.find("runs past the end of"), std::string::npos) << closing;
        EXPECT_NE(closing.find("; " + c.hint), std::string::npos) << closing;
    }
}

// A flex image chosen by chip id has no file before the chip answers, but
// its burn address is checked before the connect all the same.
TEST_F(BurnPreCheck, AChipIdChoiceImageHasItsAddressChecked) {
    for (const std::uint32_t addr : {0x900000u, 0x1000u}) {
        SCOPED_TRACE(addr);
        cap.clear();
        line.flex = {recs.MakeChoice("flexfile0", addr, "ap_flash")};
        args.imgtype = "flexfile0";
        EXPECT_EQ(PreCheckBurnOne(line, args), addr == 0x1000u ? SharedDefs::ParameterError : 0);
        EXPECT_EQ(cap.Contains("section[flexfile0] option[burnaddr]"), addr == 0x1000u) << cap.Text();
    }
}

// The images of a whole-set burn land one after the other: two whose ranges
// (burn address plus body) meet on one flash are refused, naming both;
// ranges that only touch, or a skipped image, are not.
TEST_F(BurnPreCheck, ImagesOverlappingOnOneFlashAreRefused) {
    struct Case {
        const char* name;
        std::function<void()> setup;
        const char* names; // nullptr: passes
    };
    // 64-byte bodies: the bootloader at 0x804000, the second bootloader at
    // 0x810000, the system image at 0x820000, the CP system image at the
    // start of the CP flash.
    const Case cases[] = {
        {"system on the second bootloader", [&] { line.main[imgidx_sys]->SetBurnAddr(0x810000); },
         "bootld2 image at 0x810000-0x810040 (section[bootld2] option[burnaddr]) and system image at "
         "0x810000-0x810040 (section[system] option[burnaddr]) overlap in the AP flash"},
        {"system on the last byte of the second bootloader", [&] { line.main[imgidx_sys]->SetBurnAddr(0x81003f); },
         "bootld2 image at 0x810000-0x810040"},
        {"system right behind the second bootloader", [&] { line.main[imgidx_sys]->SetBurnAddr(0x810040); }, nullptr},
        {"bootloader over the second bootloader", [&] { line.main[imgidx_bl]->SetBurnAddr(0x80ffc1); },
         "bootloader image at 0x80ffc1-0x810001"},
        {"second bootloader skipped", [&] { line.main[imgidx_sys]->SetBurnAddr(0x810000); args.bl2skip = 1; },
         nullptr},
        {"CP system on the AP flash over the system image",
         [&] {
             line.main[imgidx_cp_sys]->SetBurnAddr(0x820020);
             args.cp_flash_spec_images.clear();
             args.ap_flash_spec_images = {"cp_system"};
         },
         "system image at 0x820000-0x820040 (section[system] option[burnaddr]) and cp_system image at "
         "0x820020-0x820060 (section[cp_system] option[burnaddr]) overlap in the AP flash"},
        {"same offset in the two flashes", [&] { line.main[imgidx_sys]->SetBurnAddr(0x800000); }, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        cap.clear();
        args.bootloader2_support = 1;
        args.bl2skip = 0;
        c.setup();
        EXPECT_EQ(PreCheckBurn(line, args), c.names ? SharedDefs::ParameterError : 0) << cap.Text();
        if (c.names) {
            EXPECT_TRUE(cap.Contains(std::string("image check: ") + c.names)) << cap.Text();
        }
        EXPECT_TRUE(line.calls.empty());
    }
}

// The agent's header carries the flash sizes when the tool makes it (no
// agent head file): after the reset, so a size its field cannot hold is
// refused before the connect, naming the key. Where no such header is made
// the same sizes pass.
TEST_F(BurnPreCheck, TheFlashSizesOfAnAgentHeaderTheToolMakesAreCheckedFirst) {
    using Check = int (*)(FlowLine&, const ParaArgs&);
    struct Case {
        const char* name;
        std::function<void()> setup;
        Check check;
        const char* says; // nullptr: passes
    };
    constexpr std::int64_t MB = 0x100000;
    const auto agentHead = [&] {
        Image::ImageHead h;
        h.imgbody.imagesize = 64;
        ParaArgs a;
        a.bodypath = line.main[imgidx_ag]->GetBodyPath();
        a.headpath = recs.dir.Write("agent_head.bin", h.to_bytes());
        line.main[imgidx_ag]->InitInfo(a, "agentboot");
        args.aghead_biname = a.headpath;
    };
    const auto secureSkip = [&] {
        args.ap_flash_size = 256 * MB;
        args.bl1_sec_dld_support = 1;
        args.skipconnect = 1;
    };
    const Case cases[] = {
        {"AP 256 MB", [&] { args.ap_flash_size = 256 * MB; }, PreCheckBurn,
         "image check: section[storage_cfg] option[ap_flash_size] value 0x10000000 (256 MB) does not fit the field "
         "the agent's header carries it in (APFlashSizeMB): a whole number of MB, 1 to 255"},
        {"AP 0", [&] { args.ap_flash_size = 0; }, PreCheckBurn,
         "option[ap_flash_size] value 0x0 (0 MB) does not fit the field the agent's header carries it in "
         "(APFlashSizeMB)"},
        {"AP 4.5 MB", [&] { args.ap_flash_size = 4 * MB + MB / 2; }, PreCheckBurn,
         "option[ap_flash_size] value 0x480000 does not fit the field the agent's header carries it in "
         "(APFlashSizeMB): a whole number of MB"},
        {"CP 16 MB", [&] { args.cp_flash_size = 16 * MB; }, PreCheckBurn,
         "section[storage_cfg] option[cp_flash_size] value 0x1000000 (16 MB) does not fit the field the agent's "
         "header carries it in (CPFlashSizeMB): a whole number of MB, 0 to 15"},
        {"CP 1.5 MB, single image", [&] { args.cp_flash_size = MB + MB / 2; args.imgtype = "system"; },
         PreCheckBurnOne, "option[cp_flash_size] value 0x180000 does not fit"},
        {"agent only", [&] { args.ap_flash_size = 256 * MB; }, PreCheckAgent, "option[ap_flash_size] value"},
        {"connect of a loader operation", [&] { args.ap_flash_size = 256 * MB; }, PreCheckConnect,
         "option[ap_flash_size] value"},
        // The secure configuration makes a header of its own, also when the
        // agent download is skipped.
        {"secure configuration, connect skipped", secureSkip, PreCheckBurn, "option[ap_flash_size] value"},
        {"layout of the selected product",
         [&] {
             args.ap_flash_size = 256 * MB;
             args.tTransPara = std::make_shared<SharedDefs::TransParaClass>();
             args.tTransPara->GetAssoPara().stor_cfg_src = SharedDefs::StorFrPrCfgSrc;
             args.tTransPara->GetAssoPara().selected_product = "P7";
         },
         PreCheckBurn, "image check: product P7 storage ap_flash size value 0x10000000 (256 MB) does not fit"},

        {"largest sizes", [&] { args.ap_flash_size = 255 * MB; args.cp_flash_size = 15 * MB; }, PreCheckBurn,
         nullptr},
        {"CP 16 MB, no CP flash listed",
         [&] {
             args.cp_flash_size = 16 * MB;
             args.opt_storage_list = "ap_flash";
             args.cp_sysskip = 1;
         },
         PreCheckBurn, nullptr},
        {"agent head file", [&] { agentHead(); args.ap_flash_size = 256 * MB; }, PreCheckBurn, nullptr},
        {"agent header made already",
         [&] {
             line.main[imgidx_ag]->SetGenImgHdFlag(1);
             args.ap_flash_size = 256 * MB;
         },
         PreCheckBurn, nullptr},
        {"connect skipped", [&] { args.skipconnect = 1; args.ap_flash_size = 256 * MB; }, PreCheckBurn, nullptr},
        {"agent only, connect skipped, secure", secureSkip, PreCheckAgent, nullptr},
        {"secure configuration with an agent head file", [&] { agentHead(); secureSkip(); }, PreCheckBurn, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        cap.clear();
        c.setup();
        EXPECT_EQ(c.check(line, args), c.says ? SharedDefs::ParameterError : 0) << cap.Text();
        if (c.says) {
            EXPECT_TRUE(cap.Contains(c.says)) << cap.Text();
        } else {
            EXPECT_FALSE(cap.Contains("agent's header")) << cap.Text();
        }
        EXPECT_TRUE(line.calls.empty());
    }
}
