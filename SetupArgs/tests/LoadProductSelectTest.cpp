// Product selection keys of [package_info] and the record of the package
// product manager file.
#include "LoadTestSupport.h"
#include "ProductDeck/FileDigest.h"
#include "ProductDeck/ProductDeckClass.h"
#include "PackageLoaders.h"
#include "SharedDefs/Bytes.h"
#include "SharedDefs/ErrorCodes.h"

namespace {

using namespace cfgload_test;
using Journal::Level;
using SetupArgs::CfgRecords;
using SharedDefs::LdCallParaClass;
using SharedDefs::ParameterError;

// Builds a deck holding exactly one product, keyed and named by the given string; it is returned
// as const, so the loader can only read it.
std::shared_ptr<const ProductDeck::ProductDeckClass> FrameWith(const std::string& product) {
    auto frame = std::make_shared<ProductDeck::ProductDeckClass>();
    auto prod = std::make_shared<ProductDeck::ProductClass>();
    prod->name = product;
    frame->product_dict[product] = prod;
    return frame;
}

class ProductSelectTest : public LoaderTest {
protected:
    std::string prmgr; // the package product manager file, defining product "PX"

    // Copies the three fixture files into pkg/ so that records can name a real file whose digest
    // Hash() can compute; the local frame holds only PL, so PX can be found only through a package
    // frame loaded from a record.
    ProductSelectTest() {
        fs::create_directories(dir.Path("pkg"));
        for (const char* f : {"pkg_prmgr.json", "base_uart.ini", "base_usb.ini"})
            fs::copy_file(DataPath(std::string("loaders/") + f), dir.Path(std::string("pkg/") + f));
        prmgr = dir.Path("pkg/pkg_prmgr.json");
        args.tProductDeck = FrameWith("PL"); // the local frame
    }
    // Lower-case hex of the copied file's digest, the form a matching record must carry; an
    // upper-cased copy of the same digest is refused in RecordDecisionsByLoadStep.
    std::string Hash() const { return SharedDefs::HexLower(ProductDeck::GetCmnFileCfgDigest(prmgr)); }
    // Builds a record as path@hash:<hash>@SelPrd:<product>; for example Rec("PX", h) gives
    // "<dir>/pkg/pkg_prmgr.json@hash:h@SelPrd:PX".
    std::string Rec(const std::string& product, const std::string& hash) const {
        return prmgr + "@hash:" + hash + "@SelPrd:" + product;
    }
    // Mode 1 with the three required keys, the given selected product and extra keys.
    int Sel(const std::string& selected, const std::string& extra) {
        // conf is stored in the fixture before the call, and the extra keys follow
        // selected_product inside the same [package_info] section.
        conf = Conf("[package_info]\nselect_product_support = 1\npkg_bins_regen_targetdir = regen\n"
                    "old_package_defined_product = OLD\nselected_product = " +
                    selected + "\n" + extra);
        return SetupArgs::LoadPkgSubSel(args, conf, rec);
    }
    // False both when the package frame is unset and when it lacks the product, so a reset frame
    // and an empty one read the same here.
    bool MvrHas(const std::string& product) const {
        return args.tMVRPRFrm && args.tMVRPRFrm->product_dict.count(product) == 1;
    }
};

// Without select_product_support, a selected_product in the file is ignored: the selection record
// is reset (product empty, overwrite flag 1), the regen target folder keeps its earlier value, and
// the package frame stays unset.
TEST_F(ProductSelectTest, NoSelectionKey) {
    rec.package_info.pkg_bins_regen_targetdir = "kept";
    rec.package_info.selinfo.selected_product = "old";
    conf = Conf("[package_info]\nselected_product = X\n");
    EXPECT_EQ(SetupArgs::LoadPkgSubSel(args, conf, rec), 0);
    EXPECT_EQ(rec.package_info.selinfo.selected_product, "");
    EXPECT_EQ(rec.package_info.selinfo.select_ovwr_storcfg, 1);
    EXPECT_EQ(rec.package_info.pkg_bins_regen_targetdir, "kept");
    EXPECT_FALSE(args.tMVRPRFrm) << "the package frame is not touched";
}

TEST_F(ProductSelectTest, ModeZeroRefusesModeOneKeys) {
    const std::pair<const char*, const char*> cases[] = {
        {"old_package_defined_product = A\n", "old_package_defined_product"},
        {"selected_product =\n", "selected_product"},
        {"select_ovwr_storcfg = 1\n", "select_ovwr_storcfg"},
        {"selected_base_inicfg_type = uart\n", "selected_base_inicfg_type"},
        {"selected_base_inicfg_rec = r\n", "selected_base_inicfg_rec"},
    };
    for (const auto& [keys, name] : cases) {
        // "2" and the non-number "yes" are treated like "0", and a mode-1 key with an empty value
        // still counts as present and is refused.
        for (const char* mode : {"0", "2", "yes"}) {
            conf = Conf(std::string("[package_info]\nselect_product_support = ") + mode + "\n" + keys);
            EXPECT_EQ(SetupArgs::LoadPkgSubSel(args, conf, rec), ParameterError) << keys;
            EXPECT_TRUE(lines.Has(Level::Error, std::string("invalid config, select_product_support 0, ") + name +
                                                    " corrupt"));
        }
    }
    // selected_mvr_prmgrcfg_rec and pkg_bins_regen_targetdir are not among the refused keys, so
    // mode 0 loads with them.
    conf = Conf("[package_info]\nselect_product_support = 0\nselected_mvr_prmgrcfg_rec = x\n"
                "pkg_bins_regen_targetdir = y\n");
    EXPECT_EQ(SetupArgs::LoadPkgSubSel(args, conf, rec), 0);
}

TEST_F(ProductSelectTest, ModeOneRequiredKeys) {
    const std::pair<const char*, const char*> cases[] = {
        {"old_package_defined_product = A\nselected_product = B\n",
         "invalid config, select_product_support 1,  pkg_bins_regen_targetdir not configured"},
        {"pkg_bins_regen_targetdir = d\nselected_product = B\n",
         "invalid config, select_product_support 1, old_package_defined_product not configured"},
        {"pkg_bins_regen_targetdir = d\nold_package_defined_product = A\n",
         "invalid config, select_product_support 1, selected_product not configured"},
        {"pkg_bins_regen_targetdir = d\nold_package_defined_product = A\nselected_product =\n",
         "invalid config, selected_product empty string"},
    };
    // Each case drops one of the three required keys, and the last one keeps all three but leaves
    // selected_product empty; an empty key is reported separately from a missing one.
    for (const auto& [keys, line] : cases) {
        conf = Conf(std::string("[package_info]\nselect_product_support = 1\n") + keys);
        EXPECT_EQ(SetupArgs::LoadPkgSubSel(args, conf, rec), ParameterError) << keys;
        EXPECT_TRUE(lines.Has(Level::Error, line)) << line;
    }
}

TEST_F(ProductSelectTest, ModeOneReadsEveryKey) {
    EXPECT_EQ(Sel("PL", "select_ovwr_storcfg = 0\nselected_regen_subdir_postfix = _bins\n"
                        "selected_base_inicfg_rec = r\nselected_base_inicfg_type = usb\n"
                        "select_mvr_ovwrcfg_explicit = 1\nselect_mvr_ovwrcfg_path = ovw/x.ini\n"),
              0);
    const auto& s = rec.package_info.selinfo;
    EXPECT_EQ(s.select_product_support, 1);
    EXPECT_EQ(s.old_package_defined_product, "OLD");
    EXPECT_EQ(s.select_ovwr_storcfg, 0);
    EXPECT_EQ(s.selected_regen_sub_targedir, 1);
    EXPECT_EQ(s.selected_regen_subdir_postfix, "_bins");
    EXPECT_EQ(s.selected_base_inicfg_rec, "r");
    EXPECT_EQ(s.selected_base_inicfg_type, "usb");
    EXPECT_EQ(s.select_mvr_ovwrcfg_explicit, 1);
    // Relative paths from the file are resolved against the config folder, so "ovw/x.ini" becomes
    // dir.Path("ovw/x.ini").
    EXPECT_EQ(s.select_mvr_ovwrcfg_path, dir.Path("ovw/x.ini"));
    EXPECT_EQ(rec.package_info.pkg_bins_regen_targetdir, dir.Path("regen"));
    // No package manager record: the package frame is emptied, PL is local.
    EXPECT_TRUE(args.tMVRPRFrm && args.tMVRPRFrm->product_dict.empty());
    // PL is found in the local frame, which the info line reports as "local or mvr 0".
    EXPECT_EQ(s.select_product_finded, 1);
    EXPECT_TRUE(lines.Has(Level::Info, "LoadPkgSubSel , tProductSel PL  exist, local or mvr 0"));

    // rec is reused, so this second load shows that an empty select_mvr_ovwrcfg_path clears both
    // the path and the explicit flag set by the first load.
    EXPECT_EQ(Sel("PL", "selected_base_inicfg_type = uart\nselect_mvr_ovwrcfg_path =\n"), 0);
    EXPECT_EQ(rec.package_info.selinfo.select_mvr_ovwrcfg_explicit, 0);
    EXPECT_EQ(rec.package_info.selinfo.select_mvr_ovwrcfg_path, "");
}

TEST_F(ProductSelectTest, BaseIniTypeMustBeUartOrUsb) {
    // A missing selected_base_inicfg_type is refused as well, but only after the package frame has
    // been handled.
    EXPECT_EQ(Sel("PL", ""), ParameterError);
    EXPECT_TRUE(lines.Has(Level::Error,
                          "invalid config, selected_base_inicfg_type  illegal, support uart or usb only"));
    EXPECT_TRUE(args.tMVRPRFrm) << "the package frame was handled before the check";
    // The type is compared case-sensitively, so "UART" is refused.
    EXPECT_EQ(Sel("PL", "selected_base_inicfg_type = UART\n"), ParameterError);
}

TEST_F(ProductSelectTest, ProductInNoFrameIsNoError) {
    // A product that is in neither frame only gives a warning: the load returns 0 and
    // select_product_finded stays 0.
    EXPECT_EQ(Sel("NOPE", "selected_base_inicfg_type = uart\n"), 0);
    EXPECT_EQ(rec.package_info.selinfo.select_product_finded, 0);
    EXPECT_TRUE(lines.Has(Level::Warning, "LoadPkgSubSel , tProductSel NOPE not  exist, "));
}

TEST_F(ProductSelectTest, MatchingRecordLoadsThePackageFrame) {
    // With the file's current digest and product PX, the loader keeps the file path in
    // mvr_prmgrcfg_path and loads PX into the package frame; the info line then reports "local or
    // mvr 1".
    EXPECT_EQ(Sel("PX", "selected_base_inicfg_type = uart\nselected_mvr_prmgrcfg_rec = " + Rec("PX", Hash()) + "\n"),
              0);
    EXPECT_EQ(args.mvr_prmgrcfg_path, prmgr);
    EXPECT_TRUE(MvrHas("PX"));
    EXPECT_EQ(rec.package_info.selinfo.select_product_finded, 1);
    EXPECT_TRUE(lines.Has(Level::Info, "LoadPkgSubSel , tProductSel PX  exist, local or mvr 1"));
}

TEST_F(ProductSelectTest, RecordDecisionsByLoadStep) {
    // Cases pair a record with a load step: an empty path and hash succeed as a dummy and load
    // nothing, while a product mismatch passes on an ordinary load and is refused in both
    // generation steps.
    const std::string good = Rec("PX", Hash());
    struct Case {
        std::string record;
        std::string selected;
        int step;
        int result;
        bool loaded; // the package frame holds PX afterwards
        const char* line;
    } cases[] = {
        {"@hash:@SelPrd:", "PX", LdCallParaClass::p2iload_prsel_gen_step, 0, false,
         "LdPkgSubSelMVRRec  selected_mvr_prmgrcfg_rec dummy"},
        {"@hash:@SelPrd:", "PX", LdCallParaClass::p2iload_pkgregen_step, 0, false, ""},
        {Rec("P1", Hash()), "PX", LdCallParaClass::p2iload_invalid_step, 0, false, ""},
        {Rec("P1", Hash()), "PX", LdCallParaClass::p2iload_prsel_gen_step, ParameterError, false,
         "LdPkgSubSelMVRRec P1 PX "},
        {Rec("P1", Hash()), "PX", LdCallParaClass::p2iload_pkgregen_step, ParameterError, false,
         "LdPkgSubSelMVRRec PkgRgLdStep, product not match"},
        {Rec("PX", std::string(64, '0')), "PX", LdCallParaClass::p2iload_invalid_step, 0, true, ""},
        {Rec("PX", std::string(64, '0')), "PX", LdCallParaClass::p2iload_prsel_gen_step, ParameterError, false,
         "LdPkgSubSelMVRRec PrSelGenLdStep,  mvc_prmgr hash not match"},
        {Rec("PX", std::string(64, '0')), "PX", LdCallParaClass::p2iload_pkgregen_step, ParameterError, false,
         "LdPkgSubSelMVRRec PkgRgLdStep, mvc_prmgr hash not match"},
        {prmgr + "@hash:" + [&] {
             // Upper-cases the correct digest; this case expects a refusal, so the hash comparison
             // is case-sensitive.
             std::string h = Hash();
             for (auto& c : h) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             return h;
         }() + "@SelPrd:PX",
         "PX", LdCallParaClass::p2iload_pkgregen_step, ParameterError, false, "mvc_prmgr hash not match"},
        {good, "PX", LdCallParaClass::p2iload_pkgregen_step, 0, true, ""},
        {prmgr + "@SelPrd:PX", "PX", LdCallParaClass::p2iload_invalid_step, ParameterError, false,
         "selected_mvr_prmgrcfg_rec invalid, hash pos -1, selprd pos 0x"},
        {prmgr + "@hash:" + Hash(), "PX", LdCallParaClass::p2iload_invalid_step, ParameterError, false,
         "selprd pos 0x-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record + " step " + std::to_string(c.step));
        // Fresh arguments carry this case's step; resetting the frame makes "loaded" reflect this
        // case alone, and clearing the lines limits Contains to this case's output.
        args = Args(c.step);
        args.tMVRPRFrm.reset();
        lines.Clear();
        conf = Conf("[package_info]\nselected_mvr_prmgrcfg_rec = " + c.record + "\n");
        rec.package_info.selinfo.selected_product = c.selected;
        EXPECT_EQ(SetupArgs::LdPkgSubSelMVRRec(args, conf, rec), c.result);
        // Frame contents are checked only on success, because a refused record must not be judged
        // by its frame.
        if (c.result == 0) {
            EXPECT_EQ(MvrHas("PX"), c.loaded);
        }
        if (!std::string(c.line).empty()) {
            EXPECT_TRUE(lines.Contains(c.line)) << c.line;
        }
    }
}

// The recorded hash is empty and the test's message states that the computed one is too, so the
// record is accepted: the path is kept and the package frame is installed with no products.
TEST_F(ProductSelectTest, RecordOfAVanishedFileWithEmptyHash) {
    const std::string gone = dir.Path("pkg/gone.json");
    conf = Conf("[package_info]\nselected_mvr_prmgrcfg_rec = " + gone + "@hash:@SelPrd:PX\n");
    rec.package_info.selinfo.selected_product = "PX";
    EXPECT_EQ(SetupArgs::LdPkgSubSelMVRRec(args, conf, rec), 0) << "both hashes are empty";
    EXPECT_EQ(args.mvr_prmgrcfg_path, gone);
    EXPECT_TRUE(args.tMVRPRFrm && args.tMVRPRFrm->product_dict.empty());
}

} // namespace
