// The image flows on a recording line: the main image sequence and its
// forms, the flash-specific lists, the AP and CP classification, one image by
// type, external storage images and flex images chosen by chip id.
#include <gtest/gtest.h>

#include "FakeFlowLine.h"
#include "Image/ImageConsts.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/ExtStorDict.h"
#include "SharedDefs/HostRecords.h"
#include "SharedDefs/TransPara.h"
#include "TestSupport/Logging.h"
#include "flows/Flows.h"
#include "flows/ImageClass.h"

using namespace BurnCore;
using namespace BurnCore::Flows;
using namespace FlowsTest;
using Strings = std::vector<std::string>;

namespace {

// Adds views of the call log that leave out the lock and port calls.
class ImageFlows : public FlowTest {
protected:
    // The "SetDLD" prefix covers both SetDLDFail and SetDLDSkip, and "BurnOne" covers both
    // BurnOneTrig and BurnOneExtTrig.
    Strings Device() const {
        return line.Only({"DLDStatInit", "SetDLD", "BurnOne", "DLDPreSync", "TryDownloadForm", "GetBurnStat",
                          "ExtImgTrig"});
    }
    // Every lock taken was given back.
    void ExpectLocksBalanced() const {
        // A lock adds one and an unlock subtracts one; every other call leaves the count alone.
        int held = 0;
        for (const auto& c : line.calls) held += c == "ImageLock" ? 1 : c == "ImageUnLock" ? -1 : 0;
        EXPECT_EQ(held, 0);
    }
};

// The device calls for one burned image, in the order the flow issues them: status init, trigger
// with the header identifier, pre-sync, transfer, then status query.
Strings Burned(const std::string& type, const std::string& id) {
    return {"DLDStatInit(" + type + ")", "BurnOneTrig(" + id + ")", "DLDPreSync",
            "TryDownloadForm(" + type + "," + id + ")", "GetBurnStat"};
}
// A skipped image is only initialized and marked; nothing reaches the device.
Strings Skipped(const std::string& type) { return {"DLDStatInit(" + type + ")", "SetDLDSkip(" + type + ")"}; }
Strings Cat(std::initializer_list<Strings> parts) {
    Strings out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace

// All cases share one fixture, so each case clears the log and capture first and sets all four
// flags it varies.
TEST_F(ImageFlows, MainSequenceBurnsOrSkipsEachImageByItsFlags) {
    struct Case {
        const char* name;
        std::int64_t blskip, sup, bl2skip, sysskip;
        int result;
        Strings device;
        const char* lastError;
    };
    // Header identifiers of the bootloader, second bootloader and system image, in the lower-case
    // hex that Hex produces.
    const std::string obmi = "4f424d49", obsi = "4f425349", dkbi = "444b4249";
    // blskip and sysskip skip on any non-zero value (2 acts like 1). bl2skip must be 0 or 1:
    // without support only 1 is accepted, and 3 is unknown. Either fault stops the sequence after
    // the bootloader with ParameterError. The agent never appears among the device calls.
    const Case cases[] = {
        {"all burned", 0, 1, 0, 0, 0, Cat({Burned("bootloader", obmi), Burned("bootld2", obsi), Burned("system", dkbi)}),
         nullptr},
        {"all skipped (any non-zero flag)", 2, 1, 1, 2, 0,
         Cat({Skipped("bootloader"), Skipped("bootld2"), Skipped("system")}), nullptr},
        {"no second bootloader, left alone", 1, 0, 1, 0, 0, Cat({Skipped("bootloader"), Burned("system", dkbi)}),
         nullptr},
        {"no second bootloader but not skipped", 1, 0, 0, 0, SharedDefs::ParameterError, Skipped("bootloader"),
         "TryDownload bl2 failed(0x2), bl2skip != 1"},
        {"second bootloader flag unknown", 1, 1, 3, 0, SharedDefs::ParameterError, Skipped("bootloader"),
         "TryDownload bl2 failed(0x2),  bl2skip unkown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        line.calls.clear();
        cap.clear();
        args.blskip = c.blskip;
        args.bootloader2_support = c.sup;
        args.bl2skip = c.bl2skip;
        args.sysskip = c.sysskip;
        EXPECT_EQ(DownloadBurn(line, args), c.result);
        EXPECT_EQ(Device(), c.device);
        if (c.lastError) {
            // The whole last error line is compared, prefix and padding included, so the message
            // text must match exactly.
            EXPECT_EQ(cap.At(Journal::Level::Error).back(), std::string("[Thread0]    ") + c.lastError);
        }
        // Locks must balance on the parameter errors too.
        ExpectLocksBalanced();
    }
}

// The bootloader comes first, so each failure stops the sequence there and no later image appears.
TEST_F(ImageFlows, MainSequenceStopsAtTheFirstFailureAndMarksItAsTheFormSays) {
    struct Case {
        const char* failing;
        Strings tail; // device calls after the bootloader's trigger
        const char* line;
    };
    const std::string obmi = "4f424d49";
    // The log prints the code in hex and SetDLDFail records it in decimal: 0x99 is 153.
    const Case cases[] = {
        {"BurnOneTrig(4f424d49)", {"SetDLDFail(bootloader,153)"}, "LPCBurnOneTrig failed(0x99)"},
        {"DLDPreSync", {"DLDPreSync", "SetDLDFail(bootloader,153)"}, "DLDPreSync failed(0x99)"},
        // The transfer records its own states: no second mark.
        {"TryDownloadForm(bootloader,4f424d49)", {"DLDPreSync", "TryDownloadForm(bootloader,4f424d49)"},
         "TryDownload failed(0x99)"},
        {"GetBurnStat",
         {"DLDPreSync", "TryDownloadForm(bootloader,4f424d49)", "GetBurnStat", "SetDLDFail(bootloader,153)"},
         "TryDownload LPCGetBurnStat failed(0x99)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        line.calls.clear();
        // Assigning replaces the map, so the previous case's failure is dropped.
        line.codes = {{c.failing, SharedDefs::DownloadBreakError}};
        cap.clear();
        EXPECT_EQ(DownloadBurn(line, args), SharedDefs::DownloadBreakError);
        EXPECT_EQ(Device(), Cat({{"DLDStatInit(bootloader)", "BurnOneTrig(" + obmi + ")"}, c.tail}));
        EXPECT_TRUE(cap.Contains(c.line));
        ExpectLocksBalanced();
    }
}

TEST_F(ImageFlows, PreparationFailureReleasesTheLockAndTouchesNoStatus) {
    line.main[imgidx_bl] = recs.Make("bootloader", 0x804000);
    // Deleting the body file that Make wrote makes loading fail with FileNotExistErr before any
    // status call, so only the lock and its release are logged.
    std::filesystem::remove(line.main[imgidx_bl]->GetBodyPath());
    EXPECT_EQ(DownloadBurn(line, args), SharedDefs::FileNotExistErr);
    EXPECT_EQ(line.calls, (Strings{"ImageLock", "ImageUnLock"}));
}

TEST_F(ImageFlows, APreparationThatThrowsGivesTheLockBack) {
    // A configured key file that holds no key refuses the header; an unknown
    // curve type makes the header generation throw.
    args.privkeyfile = recs.dir.Write("priv.key", "not a key");
    args.pubkeyfile = recs.dir.Write("pub.key", "not a key");
    args.blskip = args.bl2skip = 1;
    EXPECT_EQ(DownloadBurn(line, args), SharedDefs::FileCheckErr);
    // The "Image" prefix picks out exactly the lock and unlock calls; both the error return and
    // the throw must release the lock.
    EXPECT_EQ(line.Only({"Image"}), (Strings{"ImageLock", "ImageUnLock"}));
    line.calls.clear();
    // The bad key files stay set; only the curve type changes.
    args.curve_type = "curve_384";
    EXPECT_ANY_THROW(DownloadBurn(line, args));
    EXPECT_EQ(line.Only({"Image"}), (Strings{"ImageLock", "ImageUnLock"}));
}

TEST_F(ImageFlows, ARecordIsPreparedOnceAndLockedOnEveryBurn) {
    args.blskip = args.bl2skip = 1;
    ASSERT_EQ(DownloadBurn(line, args), 0);
    // After the first burn the system record carries its header flag and loaded data, which the
    // second burn must reuse.
    EXPECT_EQ(line.main[imgidx_sys]->GetGenImgHdFlag(), 1);
    const auto data = line.main[imgidx_sys]->GetData();
    line.calls.clear();
    ASSERT_EQ(DownloadBurn(line, args), 0);
    EXPECT_EQ(line.main[imgidx_sys]->GetData(), data); // not loaded again
    // The log was cleared in between, so this counts the second burn's locks alone.
    EXPECT_EQ(line.Only({"ImageLock"}).size(), 1u);
}

// With main cleared, every slot lookup gives null. The skipped bootloader logs a skip with empty
// paths. The second bootloader is not skipped, so it fails with FileNotExistErr, logged as 0x1000,
// and no device call is made.
TEST_F(ImageFlows, AnEmptySlotIsSkippedWhenSkippedAndFailsWhenBurned) {
    line.main.clear();
    args.blskip = 1;
    EXPECT_EQ(DownloadBurn(line, args), SharedDefs::FileNotExistErr);
    EXPECT_TRUE(cap.Contains("TryDownload skip:headpath=, bodypath="));
    EXPECT_FALSE(cap.Contains("TryDownload bl failed"));
    EXPECT_TRUE(cap.Contains("TryDownload bl2 failed(0x1000)"));
    EXPECT_TRUE(Device().empty());
}

// The cp_system record is tagged cp_flash and placed in the slot SetUp leaves empty.
TEST_F(ImageFlows, FlashSpecificListsRouteTheCpSystemImage) {
    line.main[imgidx_cp_sys] = recs.Make("cp_system", 0x20000, "cp_flash");
    const std::string cpbi = "43504249";
    struct Case {
        const char* name;
        Strings ap, cp;
        const char* optStor;
        std::int64_t cp_sysskip;
        int result;
        Strings device;
        const char* line;
    };
    // On the CP route the trigger carries the storage id e1; on the AP list the plain trigger is
    // used. The empty AP entry does not keep "x" from being reported as in both lists. A name
    // listed twice in one list is neither burned nor skipped, which fails unless cp_sysskip is
    // set; the skipped AP case still logs the name as not existing.
    const Case cases[] = {
        {"CP flash", {}, {"cp_system"}, "cp_flash", 0, 0,
         {"DLDStatInit(cp_system)", "BurnOneExtTrig(" + cpbi + ",e1)", "DLDPreSync",
          "TryDownloadForm(cp_system," + cpbi + ")", "GetBurnStat"},
         "TryDownload success:headpath="},
        {"AP flash", {"cp_system"}, {}, nullptr, 0, 0, Burned("cp_system", cpbi), nullptr},
        {"skipped on CP flash", {}, {"cp_system"}, "cp_flash", 1, 0, Skipped("cp_system"), nullptr},
        {"both lists empty, skipped", {}, {}, nullptr, 1, 0, {}, nullptr},
        {"both lists empty, to be burned", {}, {}, nullptr, 0, SharedDefs::ParameterError, {},
         "DldFlashSpecIMGS failed(0x1000), AP/CP FLASH spec cp_system not exist "},
        {"a name in both lists", {"", "x"}, {"x"}, "cp_flash", 1, SharedDefs::ParameterError, {},
         "DldFlashSpecIMGS failed(0x1000), AP/CP FLASH spec x twice"},
        // Neither burned nor skipped is no success.
        {"CP list without CP flash", {}, {"cp_system"}, nullptr, 0, SharedDefs::ParameterError, {},
         "cp_system neither burned nor skipped"},
        {"listed twice for CP", {}, {"cp_system", "cp_system"}, "cp_flash", 0, SharedDefs::ParameterError, {},
         "cp_system neither burned nor skipped"},
        {"listed twice for AP", {"cp_system", "cp_system"}, {}, nullptr, 0, SharedDefs::ParameterError, {},
         "cp_system neither burned nor skipped"},
        {"twice for AP but skipped", {"cp_system", "cp_system"}, {}, nullptr, 1, 0, {},
         "DldBurnApFlhSpecIMGS AP FLASH spec cp_system not exist "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        line.calls.clear();
        cap.clear();
        args.ap_flash_spec_images = c.ap;
        args.cp_flash_spec_images = c.cp;
        // A null optStor leaves the list unset rather than empty.
        args.opt_storage_list = c.optStor ? std::optional<std::string>(c.optStor) : std::nullopt;
        args.cp_sysskip = c.cp_sysskip;
        EXPECT_EQ(DldBurnFlashSpecIMGS(line, args), c.result);
        EXPECT_EQ(Device(), c.device);
        if (c.line) {
            EXPECT_TRUE(cap.Contains(c.line)) << cap.Text();
        }
    }
}

// The cp_system slot is still null, as SetUp left it. A burn fails with FileNotExistErr (logged as
// 0x1000), while a skip logs empty paths and sends nothing.
TEST_F(ImageFlows, MissingCpSystemRecordFailsABurnAndIsSkippedWhenSkipped) {
    args.cp_flash_spec_images = {"cp_system"};
    args.opt_storage_list = "cp_flash";
    args.cp_sysskip = 0;
    EXPECT_EQ(DldBurnFlashSpecIMGS(line, args), SharedDefs::FileNotExistErr);
    EXPECT_TRUE(cap.Contains("TryDownload cp sys failed(0x1000)"));
    cap.clear();
    args.cp_sysskip = 1;
    EXPECT_EQ(DldBurnFlashSpecIMGS(line, args), 0);
    EXPECT_TRUE(cap.Contains("TryDownload skip:headpath=, bodypath="));
    EXPECT_TRUE(Device().empty());
}

// The four flex records cover no storage, cp_flash, an external name and ap_flash.
TEST_F(ImageFlows, ClassificationTellsCpApOrNeither) {
    line.flex = {recs.Make("flexfile0", 0, ""), recs.Make("flexfile1", 0, "cp_flash"), recs.Make("flexfile2", 0, "EF0"),
                 recs.Make("pkgflx0", 0, "ap_flash")};
    struct Case {
        const char* type;
        const char* optStor;
        Strings ap, cp;
        int cpResult, apResult;
    };
    // cp_system is CP only with cp_flash in the list and listed once for CP; listed in both lists
    // it counts as both, and listed twice as neither. Without cp_flash it is AP only when on the
    // AP list. Flex records follow their own storage: none or ap_flash is AP, cp_flash is CP only
    // with cp_flash listed, and an external name is neither. flexfile, pkgflx and system count as
    // AP, and an empty type is neither.
    const Case cases[] = {
        {"cp_system", "cp_flash", {"cp_system"}, {"cp_system"}, 1, 1},
        {"cp_system", "cp_flash", {}, {"cp_system", "cp_system"}, 0, 0},
        {"cp_system", nullptr, {}, {"cp_system"}, 0, 0},
        {"cp_system", nullptr, {"cp_system"}, {}, 0, 1},
        {"flexfile0", nullptr, {}, {}, 0, 1},
        {"flexfile1", "cp_flash", {}, {}, 1, 0},
        {"flexfile1", nullptr, {}, {}, 0, 0},
        {"flexfile2", "cp_flash", {}, {}, 0, 0},
        {"pkgflx0", nullptr, {}, {}, 0, 1},
        {"flexfile", "cp_flash", {}, {}, 0, 1},
        {"pkgflx", "cp_flash", {}, {}, 0, 1},
        {"system", "cp_flash", {}, {}, 0, 1},
        {"", "cp_flash", {}, {}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + (c.optStor ? c.optStor : "-"));
        args.imgtype = c.type;
        args.opt_storage_list = c.optStor ? std::optional<std::string>(c.optStor) : std::nullopt;
        args.ap_flash_spec_images = c.ap;
        args.cp_flash_spec_images = c.cp;
        EXPECT_EQ(IsLegalCPImage(line, args), c.cpResult);
        EXPECT_EQ(IsLegalAPImage(line, args), c.apResult);
    }
    // flexfile1's storage is cp_flash but the list is unset, so the AP check fails and logs the
    // type and the storage as two error lines.
    args.imgtype = "flexfile1";
    args.opt_storage_list.reset();
    cap.clear();
    IsLegalAPImage(line, args);
    EXPECT_EQ(cap.At(Journal::Level::Error),
              (Strings{"[Thread0]    IsLegalAPImage False-> imgtype flexfile1,", "[Thread0]    GetOptStorTypeStr ->cp_flash"}));
}

// cp_system is on the CP list with cp_flash configured, so it takes the trigger with storage id
// e1.
TEST_F(ImageFlows, OneByTypeChoosesItsTriggerAndSendsTheHeadersIdentifier) {
    line.main[imgidx_cp_sys] = recs.Make("cp_system", 0x20000, "cp_flash");
    line.flex = {recs.Make("flexfile3", 0x900000, "cp_flash")};
    args.opt_storage_list = "cp_flash";
    args.cp_flash_spec_images = {"cp_system"};

    args.imgtype = "cp_system";
    ASSERT_EQ(DownloadBurnOne(line, args), 0);
    // The header was built with the record's configured identifier.
    EXPECT_EQ(Device(), (Strings{"DLDStatInit(cp_system)", "BurnOneExtTrig(43504249,e1)", "DLDPreSync",
                                 "TryDownloadForm(cp_system,43504249)", "GetBurnStat"}));
    EXPECT_TRUE(cap.Contains("TryDownload CP Image."));
    // The success line must be the last thing the burn logs.
    EXPECT_EQ(cap.lines().back().text, "[Thread0]    TryDownload success");

    // Neither CP nor AP: prepared, marked failed with 0, nothing sent.
    line.calls.clear();
    // flexfile3's storage is cp_flash, but with the storage list cleared it classifies as neither.
    args.imgtype = "flexfile3";
    args.opt_storage_list.reset();
    EXPECT_EQ(DownloadBurnOne(line, args), SharedDefs::UnknownImageError);
    EXPECT_EQ(Device(), (Strings{"DLDStatInit(flexfile3)", "SetDLDFail(flexfile3,0)"}));
    EXPECT_TRUE(cap.Contains("DownloadBurnOne: IsLegalAPImage 0"));

    // Every later failure is marked, the transfer's too.
    line.calls.clear();
    args.imgtype = "system";
    // Unlike the main sequence, this failing transfer is marked too; 0x9a is recorded as 154, and
    // the code is returned unchanged.
    line.codes = {{"TryDownloadForm(system,444b4249)", 0x9a}};
    EXPECT_EQ(DownloadBurnOne(line, args), 0x9a);
    EXPECT_EQ(line.Only({"SetDLDFail"}), (Strings{"SetDLDFail(system,154)"}));

    // A type with no record returns before any call, the lock included.
    args.imgtype = "nosuch";
    line.calls.clear();
    EXPECT_EQ(DownloadBurnOne(line, args), SharedDefs::UnknownImageError);
    EXPECT_TRUE(line.calls.empty());
}

TEST_F(ImageFlows, ExternalStorageImagesAreFoundByNameAndSentWithTheStoragesBase) {
    line.flex = {recs.Make("flexfile0", 0x1000, "EF0"), recs.Make("flexfile1", 0, "ef0"), recs.Make("flexfile2", 0, ""),
                 recs.Make("flexfile3", 0, "cp_flash")};
    // EF0 is the only storage registered, at base 0x30000000 with size 0x100000.
    AddExtStor(args, "EF0", 0x30000000, 0x100000);

    // Each pair is (result, located). Only the exact name EF0 locates; lower-case ef0, no storage
    // and cp_flash all answer 0 with 0, and an unknown type answers UnknownImageError.
    const std::pair<const char*, std::pair<int, int>> located[] = {
        {"flexfile0", {0, 1}}, {"flexfile1", {0, 0}}, {"flexfile2", {0, 0}}, {"flexfile3", {0, 0}},
        {"nosuch", {SharedDefs::UnknownImageError, 0}}};
    for (const auto& [type, want] : located) {
        args.imgtype = type;
        EXPECT_EQ(ChkExtStorLocatedImg(line, args), want) << type;
    }

    args.imgtype = "flexfile0";
    line.calls.clear();
    ASSERT_EQ(DownldBurnExtImgOne(line, args), 0);
    // The trigger carries the storage name, the storage's base as burn base, and the record's burn
    // address 0x1000 as file offset.
    EXPECT_EQ(Device(), (Strings{"DLDStatInit(flexfile0)", "ExtImgTrig(EF0,30000000,1000)", "DLDPreSync",
                                 "TryDownloadForm(flexfile0,464c5849)", "GetBurnStat"}));

    // The area vanished from the layout: marked failed with 0.
    args.tTransPara = std::make_shared<SharedDefs::TransParaClass>();
    // Only tTransPara changed since the successful call.
    line.calls.clear();
    EXPECT_EQ(DownldBurnExtImgOne(line, args), SharedDefs::UnknownExtStorError);
    EXPECT_EQ(Device(), (Strings{"DLDStatInit(flexfile0)", "SetDLDFail(flexfile0,0)"}));
}

// The chip id is rendered as lower-case 12ab, so the upper-case 12AB choice does not match and the
// first matching entry, first.bin, is taken over second.bin.
TEST_F(ImageFlows, FlexChoiceBurnsAPrivateCopyBoundByTheChipId) {
    auto choice = recs.Make("flexfile5", 0x900000, "ap_flash");
    Image::ChoiceFlxFileInfo info;
    info.choose_path_by_chipid = 1;
    info.imgtype = "flexfile5";
    info.flx_choice_item_list = {{"12AB", recs.dir.Write("upper.bin", std::string(32, 'U'))},
                                 {"12ab", recs.dir.Write("first.bin", std::string(32, 'A'))},
                                 {"12ab", recs.dir.Write("second.bin", std::string(32, 'B'))}};
    info.burnaddr = 0x900000;
    info.choice_universal_data_size = 32;
    choice->InitFlxInfoByChoice(info);
    line.flex = {choice};
    args.imgtype = "flexfile5";

    ASSERT_EQ(DownloadBurnOne(line, args), 0);
    EXPECT_TRUE(cap.Contains("DldBurnFlxChocOne file " + recs.dir.Path("first.bin")));
    // The chip id is fetched once, with instruction 1.
    EXPECT_EQ(line.Only({"MiscFetch"}), (Strings{"MiscFetch(1)"}));
    // The shared record is untouched.
    EXPECT_EQ(choice->GetGenImgHdFlag(), 0);
    EXPECT_EQ(choice->ChkFlxChoiceBindCidSuc(), 0);

    // 000f matches no choice, so the burn fails before any status call or device command.
    line.chipId = {0x00, 0x0f};
    line.calls.clear();
    EXPECT_EQ(DownloadBurnOne(line, args), SharedDefs::UnknownImageError);
    EXPECT_TRUE(cap.Contains("BindPathFrFlxChoiceByCid chipid 000f not match"));
    EXPECT_TRUE(Device().empty());

    // A failing fetch returns its own code; RspDataLenErr is logged as 0xa0.
    line.codes = {{"MiscFetch(1)", SharedDefs::RspDataLenErr}};
    EXPECT_EQ(DownloadBurnOne(line, args), SharedDefs::RspDataLenErr);
    EXPECT_TRUE(cap.Contains("FetchCIdLpcCall fail, ret=0xa0"));
}

// The check reads the image type from the call's parameter bytes and answers in the response
// bytes.
TEST_F(ImageFlows, ChipIdCheckAnswersTheHostInItsRecord) {
    auto choice = recs.Make("flexfile5", 0x900000, "ap_flash");
    Image::ChoiceFlxFileInfo info;
    info.choose_path_by_chipid = 1;
    info.imgtype = "flexfile5";
    info.flx_choice_item_list = {{"12ab", recs.dir.Write("a.bin", std::string(32, 'A'))}};
    info.choice_universal_data_size = 32;
    choice->InitFlxInfoByChoice(info);
    line.flex = {choice, recs.Make("flexfile6", 0)};

    struct Case {
        const char* para;
        SharedDefs::Bytes chip;
        int result;
        const char* answer;
    };
    // flexfil and Flexfile5 are refused as types, while flexfile9 passes that check and fails on
    // the lookup. A record without choices (flexfile6) passes with an empty answer, and the
    // fetched chip id is shown in lower-case hex.
    const Case cases[] = {
        {"flexfile5", {0x12, 0xab}, 0, "flexfile match fetched chipid 12ab."},
        {"flexfile5", {0x12, 0xac}, SharedDefs::UnknownImageError, "flexfile don't match fetched chipid 12ac"},
        {"flexfile6", {0x12, 0xab}, 0, ""},
        {"flexfil", {0x12, 0xab}, SharedDefs::UnknownImageError, "imgtype flexfil unlegal"},
        {"Flexfile5", {0x12, 0xab}, SharedDefs::UnknownImageError, "imgtype Flexfile5 unlegal"},
        {"flexfile9", {0x12, 0xab}, SharedDefs::UnknownImageError, "get image info fail, args.imgtype=flexfile9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.para);
        // A fresh context per case keeps one case's response out of the next.
        args.tWrapCallCtx = std::make_shared<SharedDefs::WrapCallCtxClass>();
        const std::string para = c.para;
        args.tWrapCallCtx->SetCallParaBytes(SharedDefs::Bytes(para.begin(), para.end()));
        line.chipId = c.chip;
        EXPECT_EQ(WCLTryChkChocFlxChipId(line, args), c.result);
        const auto& rsp = args.tWrapCallCtx->GetCallRspBytes();
        EXPECT_EQ(std::string(rsp.begin(), rsp.end()), c.answer);
    }
}
