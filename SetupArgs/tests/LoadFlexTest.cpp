// The flex image sections (flexfile<n>) and package flex sections (pkgflx<n>).
#include "LoadTestSupport.h"
#include "CfgGetOpt.h"
#include "FlexLoaders.h"
#include "SharedDefs/ErrorCodes.h"

namespace {

using namespace cfgload_test;
using Journal::Level;
using SetupArgs::CfgRecords;
using SetupArgs::LoadFlex;
using SetupArgs::LoadPkgFlx;
using SharedDefs::LdCallParaClass;

// a.bin, b.bin and c.bin exist with four bytes each. gone.bin and x.bin are never written, so they
// are missing files.
class FlexSectionsTest : public LoaderTest {
protected:
    FlexSectionsTest() {
        for (const char* f : {"a.bin", "b.bin", "c.bin"}) dir.Write(f, "DATA");
    }
    // rec is kept across calls, and each LoadFlex call binds a new flexflist.
    int Flex(const std::string& text) {
        conf = Conf(text);
        return LoadFlex(args, conf, rec);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& img : *rec.flexflist) out.push_back(img->flexname);
        return out;
    }
    std::string P(const std::string& rel) const { return dir.Path(rel); }
};

// flexfile20 is not read while flexfile3 is. A section without the optional keys gets bindtype
// "flexfile", an empty storage type, and is not forced.
TEST_F(FlexSectionsTest, OneSectionWithDefaults) {
    EXPECT_EQ(Flex("[flexfile3]\nfilepath = a.bin\nburnaddr = 0x80000\n[flexfile20]\nfilepath = b.bin\nburnaddr = 1\n"),
              0);
    ASSERT_EQ(Names(), std::vector<std::string>{"flexfile3"}) << "flexfile20 is never read";
    const auto& img = *rec.flexflist->front();
    EXPECT_EQ(img.filepath, std::optional<std::string>(P("a.bin")));
    EXPECT_EQ(img.burnaddr, std::optional<int64_t>(0x80000));
    EXPECT_EQ(img.bindtype, "flexfile");
    EXPECT_EQ(img.opt_storage_type_str, "");
    EXPECT_EQ(img.file_optional_or_forced, 0);
    EXPECT_EQ(img.lost_but_forced_valid, 0);
    EXPECT_TRUE(lines.Has(Level::Debug, "flexflist.append(flexfile3)"));
}

TEST_F(FlexSectionsTest, EachLoadBindsANewList) {
    ASSERT_EQ(Flex("[flexfile0]\nfilepath = a.bin\nburnaddr = 10\n"), 0);
    // The list kept from the first load still holds flexfile0 afterwards, which shows the second
    // load binds a new list instead of clearing this one.
    const auto earlier = rec.flexflist.shared();
    ASSERT_EQ(Flex("[flexfile1]\nfilepath = b.bin\nburnaddr = 10\n"), 0);
    EXPECT_EQ(earlier->size(), 1u);
    EXPECT_EQ(earlier->front()->flexname, "flexfile0");
    EXPECT_EQ(Names(), std::vector<std::string>{"flexfile1"});
}

// Forced or optional missing file, with or without a package: flexfile1 is
// valid, flexfile2 misses its file, flexfile7 is valid.
TEST_F(FlexSectionsTest, MissingFileMatrix) {
    struct Case {
        int64_t forced, pkgflag;
        int result;
        std::vector<std::string> names;
        int64_t errval;
    } cases[] = {
        {0, 0, 0, {"flexfile1", "flexfile7"}, 0},
        {0, 1, 0, {"flexfile1", "flexfile7"}, 0},
        {1, 0, SharedDefs::FileNotExistErr, {"flexfile1", "flexfile2"}, 0},
        {1, 1, 0, {"flexfile1", "flexfile2"}, SharedDefs::ForcedFlexFLNotExistErr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(SharedDefs::StrFormat("forced %d, pkgflag %d", int(c.forced), int(c.pkgflag)));
        lines.Clear();
        rec.package_info.pkgflag = c.pkgflag;
        // err_val is set to 99 first, so each row shows that the load rewrites it, with 0 where no
        // forced file is missing under a package.
        rec.t_flxfile_not_exit_errinfo.err_val = 99; // reset by every load
        const int r = Flex("[flexfile1]\nfilepath = a.bin\nburnaddr = 0x1000\n"
                           "[flexfile2]\nfilepath = gone.bin\nburnaddr = 0x2000\nfile_optional_or_forced = " +
                           std::to_string(c.forced) + "\n[flexfile7]\nfilepath = b.bin\nburnaddr = 0x7000\n");
        // Optional missing file: it is skipped, flexfile7 is still loaded, and the result is 0.
        // Forced without a package: flexfile2 is kept, the load stops before flexfile7, and
        // FileNotExistErr is returned. Forced with a package: the load also stops after flexfile2,
        // but it returns 0 and the failure is recorded in t_flxfile_not_exit_errinfo.
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(Names(), c.names);
        const auto& info = rec.t_flxfile_not_exit_errinfo;
        EXPECT_EQ(info.err_val, c.errval);
        if (c.forced) {
            EXPECT_EQ(rec.flexflist->back()->lost_but_forced_valid, 1);
            EXPECT_TRUE(lines.Has(Level::Error, "file_optional_or_forced 1, force appended to flexflist. invalid "
                                                "config, filepath:" + P("gone.bin") + ", burnaddr 0x2000"));
        } else {
            EXPECT_TRUE(lines.Has(Level::Error, "invalid config, filepath:" + P("gone.bin") + ", burnaddr 0x2000"));
        }
        if (c.forced && c.pkgflag) {
            EXPECT_EQ(info.err_filename, "flexfile2");
            EXPECT_EQ(info.err_filepath, P("gone.bin"));
            EXPECT_EQ(info.err_stepinfo, "NormalLdStep");
            EXPECT_TRUE(lines.Has(Level::Error, "RaiseForcedFlxNotExistErr raise. pkgflag1, select_product_support 0, "
                                                "stepinfo NormalLdStep"));
        } else {
            EXPECT_EQ(info.err_filename, "");
            EXPECT_EQ(info.err_stepinfo, "");
        }
        if (c.forced && !c.pkgflag) {
            EXPECT_TRUE(lines.Has(Level::Error, "RaiseForcedFlxNotExistErr raise. pkgflag0, ret 0x1000"));
        }
    }
}

TEST_F(FlexSectionsTest, ForcedMissingRecordNamesTheLoadStep) {
    rec.package_info.pkgflag = 1;
    // The recorded step text follows the call step; the prepare step is recorded as NormalLdStep,
    // the same text as a load with no step.
    const std::pair<int, const char*> steps[] = {
        {LdCallParaClass::p2iload_pkgregen_step, "P2IPkgRgLdStep"},
        {LdCallParaClass::p2iload_prsel_gen_step, "P2IPrSelGenLdStep"},
        {LdCallParaClass::p2iload_prepare_step, "NormalLdStep"},
    };
    for (const auto& [step, text] : steps) {
        args = Args(step);
        EXPECT_EQ(Flex("[flexfile0]\nfilepath = gone.bin\nburnaddr = 1\nfile_optional_or_forced = 1\n"), 0);
        EXPECT_EQ(rec.t_flxfile_not_exit_errinfo.err_stepinfo, text);
    }
}

TEST_F(FlexSectionsTest, AddressZeroAndStorageKinds) {
    // A forced AP section at address 0 is handled as a missing forced file.
    EXPECT_EQ(Flex("[flexfile0]\nfilepath = a.bin\nburnaddr = 0\nfile_optional_or_forced = 1\n"),
              SharedDefs::FileNotExistErr);
    EXPECT_TRUE(lines.Has(Level::Error, "invalid config, burnaddr 0 not legal"));
    // Outside AP and CP flash address 0 is fine.
    EXPECT_EQ(Flex("[flexfile0]\nfilepath = a.bin\nstorage_type = mem\n"
                   "[flexfile1]\nfilepath = b.bin\nburnaddr = 0\nstorage_type = cp_flash\n"),
              0);
    // Only the mem section is kept: the cp_flash section at address 0 is dropped without failing
    // the load.
    EXPECT_EQ(Names(), std::vector<std::string>{"flexfile0"});
    // A burn address that is no hexadecimal number is refused, never taken as none.
    EXPECT_THROW(Flex("[flexfile0]\nfilepath = a.bin\nburnaddr = xyz\n"), SetupArgs::CfgRefusedError);
    EXPECT_TRUE(lines.Has(Level::Error, "invalid config, section[flexfile0] option[burnaddr] value \"xyz\" is not a "
                                        "hexadecimal number"));
}

TEST_F(FlexSectionsTest, ChoiceSwitchAndPathKey) {
    // With choice on, a missing filepath is refused. Choice is taken only when the value is 1;
    // other values load the section as a single file, stored with choice 0. The ".." in the path
    // is resolved as well.
    EXPECT_EQ(Flex("[flexfile0]\nchoose_path_by_chipid = 1\nburnaddr = 10\n"), SharedDefs::ParameterError);
    EXPECT_TRUE(lines.Has(Level::Error, "LoadFlex, choose_path_by_chipid 1, but filepath not config"));
    // 2 and "yes" are not 1: single-file sections. A section without filepath is skipped.
    EXPECT_EQ(Flex("[flexfile0]\nchoose_path_by_chipid = 2\nfilepath = a.bin\nburnaddr = 10\n"
                   "[flexfile1]\nchoose_path_by_chipid = yes\nfilepath = sub\\..\\b.bin\nburnaddr = 10\n"
                   "[flexfile2]\nburnaddr = 10\n"),
              0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"flexfile0", "flexfile1"}));
    EXPECT_EQ(rec.flexflist->at(1)->filepath, std::optional<std::string>(P("b.bin"))) << "separators translated";
    EXPECT_EQ(rec.flexflist->at(1)->choose_path_by_chipid, 0);
}

// A choice section must be in AP or CP flash and have a non-zero address. A missing burnaddr
// counts as 0, as the second load shows. An optional choice whose only file is missing is kept
// with its switch still 1.
TEST_F(FlexSectionsTest, ChoiceSections) {
    const std::string ordered = "choose_path_by_chipid = 1\nselect_chipid_mode = file_chipid_by_ordered_index\n";
    // On "mem" storage a choice is refused.
    EXPECT_EQ(Flex("[flexfile0]\n" + ordered + "storage_type = mem\nburnaddr = 10\nfilepath = a.bin\n"
                   "index0_chipid = A\n"),
              SharedDefs::ParameterError);
    EXPECT_TRUE(lines.Has(Level::Error, "flexname flexfile0, choice image should be in ap or cp flash"));
    EXPECT_TRUE(lines.Has(Level::Info, "chk_valid_for_choice fail"));
    EXPECT_EQ(Flex("[flexfile0]\n" + ordered + "filepath = a.bin\nindex0_chipid = A\n"), SharedDefs::ParameterError);
    EXPECT_TRUE(lines.Has(Level::Error, "flexname flexfile0, address choice image should not be 0"));

    // An optional choice whose files are all missing is kept unlooked.
    EXPECT_EQ(Flex("[flexfile0]\n" + ordered + "burnaddr = 10\nfilepath = x.bin\nindex0_chipid = A\n"), 0);
    EXPECT_EQ(Names(), std::vector<std::string>{"flexfile0"});
    EXPECT_TRUE(lines.Has(Level::Debug, "flexflist.append(flexfile0)."));
    EXPECT_EQ(rec.flexflist->front()->choose_path_by_chipid, 1);
}

TEST_F(FlexSectionsTest, ForcedChoiceWithMissingCandidate) {
    // A compare-sequence choice whose one candidate file is missing.
    const std::string seq = "[flexfile0]\nchoose_path_by_chipid = 1\nselect_chipid_mode = file_chipid_by_compare_seq\n"
                            "file_optional_or_forced = 1\nburnaddr = 10\nfilepath = gone.bin\n"
                            "index0_chipid = A\nindex0_compseq = 0:44\n"
                            "[flexfile1]\nfilepath = c.bin\nburnaddr = 20\n";
    // Without a package, the missing candidate of a forced compare-sequence choice refuses the
    // load with ParameterError. With a package the load returns 0 and goes on to flexfile1, and it
    // marks the image and records the failure.
    EXPECT_EQ(Flex(seq), SharedDefs::ParameterError) << "no package";
    EXPECT_TRUE(lines.Has(Level::Error, "ChkRaiseFlxChocPath raise. pkgflag0, ret 0x1000"));
    EXPECT_TRUE(lines.Has(Level::Info, "ChkRaiseFlxChocPath fail"));

    rec.package_info.pkgflag = 1;
    EXPECT_EQ(Flex(seq), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"flexfile0", "flexfile1"})) << "the load goes on";
    EXPECT_EQ(rec.flexflist->front()->chocflx_lost_but_frc_valid, 1);
    EXPECT_EQ(rec.t_flxfile_not_exit_errinfo.err_val, SharedDefs::ForcedFlexFLNotExistErr);
    EXPECT_EQ(rec.t_flxfile_not_exit_errinfo.err_filepath, P("gone.bin"));
}

// Candidates are checked in order and the check stops at the first missing one, so c.bin is never
// logged. The failure record takes b.bin's path. For a forced section an empty list gives
// FileNotExistErr, and an optional section returns 0 without checking.
TEST(ChkRaiseFlxChocPathTest, StopsAtTheFirstMissingCandidate) {
    CfgDir dir;
    ParaLines lines;
    CfgRecords rec;
    rec.package_info.pkgflag = 1;
    SetupArgs::TFleximg img;
    img.flexname = "flexfile4";
    img.file_optional_or_forced = 1;
    img.flx_choice_item_list = {{"A", dir.Write("a.bin", "x")}, {"B", dir.Path("b.bin")}, {"C", dir.Path("c.bin")}};
    EXPECT_EQ(SetupArgs::ChkRaiseFlxChocPath(Args(), rec, img), 0);
    EXPECT_TRUE(lines.Has(Level::Info, "ChkRaiseFlxChocPath flexname flexfile4, 0:" + dir.Path("a.bin") + ", file exist"));
    EXPECT_TRUE(
        lines.Has(Level::Error, "ChkRaiseFlxChocPath flexname flexfile4, 1:" + dir.Path("b.bin") + ", file not exist"));
    EXPECT_FALSE(lines.Contains("2:" + dir.Path("c.bin")));
    EXPECT_EQ(rec.t_flxfile_not_exit_errinfo.err_filepath, dir.Path("b.bin"));
    EXPECT_EQ(img.chocflx_lost_but_frc_valid, 1);

    img.flx_choice_item_list.clear();
    EXPECT_EQ(SetupArgs::ChkRaiseFlxChocPath(Args(), rec, img), SharedDefs::FileNotExistErr);
    img.file_optional_or_forced = 0;
    EXPECT_EQ(SetupArgs::ChkRaiseFlxChocPath(Args(), rec, img), 0) << "optional sections are not looked at";
}

// --- package flex sections -----------------------------------------------------

class PkgFlexSectionsTest : public FlexSectionsTest {
protected:
    // The result of LoadPkgFlx is not checked; tests look at pkgflxf_list and the log instead.
    void Pkg(const std::string& text) {
        conf = Conf(text);
        LoadPkgFlx(args, conf, rec);
    }
    std::vector<std::string> PkgNames() const {
        std::vector<std::string> out;
        for (const auto& img : *rec.pkgflxf_list) out.push_back(img->flexname);
        return out;
    }
};

TEST_F(PkgFlexSectionsTest, ValidSectionsInOrder) {
    // The list is in section-number order, pkgflx0 before pkgflx4, whatever the order in the text.
    // pkgflx20 is not read, and bindtype defaults to empty.
    Pkg("[pkgflx4]\nfilepath = b.bin\nburnaddr = 0x40\n[pkgflx0]\nfilepath = a.bin\nburnaddr = 0x10\n"
        "[pkgflx20]\nfilepath = c.bin\nburnaddr = 0x10\n");
    EXPECT_EQ(PkgNames(), (std::vector<std::string>{"pkgflx0", "pkgflx4"}));
    EXPECT_EQ(rec.pkgflxf_list->front()->filepath, std::optional<std::string>(P("a.bin")));
    EXPECT_EQ(rec.pkgflxf_list->front()->bindtype, "");
    EXPECT_TRUE(lines.Has(Level::Debug, "pkgflxf_list.append(pkgflx4)"));
}

TEST_F(PkgFlexSectionsTest, AddressZeroOnlyForExternalStorageBindTypes) {
    // Only pkgflx0 is kept: with bindtype PKGFLXEF_EFID01 it may have address 0. With lowercase
    // pkgflxef, pkgflx1 at address 0 is refused. pkgflx3 has an empty path, and pkgflx4's
    // backslash path is not found.
    Pkg("[pkgflx0]\nfilepath = a.bin\nbindtype = PKGFLXEF_EFID01\n"
        "[pkgflx1]\nfilepath = a.bin\nbindtype = pkgflxef\n"
        "[pkgflx3]\nfilepath =\nburnaddr = 10\n"
        "[pkgflx4]\nfilepath = sub\\a.bin\nburnaddr = 10\n");
    EXPECT_EQ(PkgNames(), std::vector<std::string>{"pkgflx0"});
    EXPECT_TRUE(lines.Has(Level::Debug, "PKGFLXEF burnaddr 0"));
    EXPECT_TRUE(lines.Has(Level::Error, "invalid config, filepath:" + P("a.bin") + ", burnaddr 0x0"));
    EXPECT_TRUE(lines.Has(Level::Error, "invalid config, filepath:, burnaddr 0x10"));
    EXPECT_TRUE(lines.Has(Level::Error, "invalid config, filepath:" + P("sub\\a.bin") + ", burnaddr 0x10"))
        << "backslashes are taken as written";
    // A burn address that is no hexadecimal number is refused, never taken as 0.
    EXPECT_THROW(Pkg("[pkgflx0]\nfilepath = a.bin\nburnaddr = nothex\n"), SetupArgs::CfgRefusedError);
}

TEST_F(PkgFlexSectionsTest, SwitchesTheLoggerOn) {
    // LoadPkgFlx switches the logger on before its first line. A text with no pkgflx section still
    // binds an empty list.
    Para().setOff();
    Pkg("[config]\n");
    EXPECT_TRUE(lines.Has(Level::Info, "LoadPkgFlx"));
    EXPECT_TRUE(rec.pkgflxf_list->empty());
}

} // namespace
