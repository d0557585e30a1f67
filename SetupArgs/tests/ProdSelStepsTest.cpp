// The steps of product selection generation on documents in memory: the
// base ini change check, section clearing and the overwrite ini.
#include "LoaderUtil.h"
#include "ProductDeck/ProductDeckClass.h"
#include "TestSupport/ToolDir.h"
#include "RegenTestSupport.h"
#include "SharedDefs/ErrorCodes.h"
#include "prodsel/OvwrBaseIni.h"
#include "prodsel/ProdSel.h"

namespace {

using namespace regen_test;
using Journal::Level;
using SetupArgs::IniFile;

// Uses GenTest's fixture as it is; a, ctl, args and lines come from there.
class ProdSelSteps : public GenTest {};

// PrSelChkBsIniCfgChg returns 1 when the base ini counts as changed and 0 when it does not. The
// record has the form path@hash:digest. A change is reported for an empty record, a record without
// a digest, an extra trailing "@hash:", a current path that differs even by a trailing slash, a
// digest that differs only in case, and a recorded file that no longer exists.
TEST_F(ProdSelSteps, BaseIniChangeCheck) {
    const std::string base = dir.Write("base.ini", "[config]\n");
    const std::string hash = SetupArgs::loaders::FileDigestHex(base);
    std::string capitals = hash;
    // The upper-case copy shows that digests are compared by exact case.
    for (char& c : capitals) c = static_cast<char>(std::toupper(c));
    struct Case {
        std::string rec;
        std::string cur;
        int result;
        std::string line; // debug line, "" for none
    };
    const Case cases[] = {
        {"", base, 1, "PrSelChkBsIniCfgChg True, selected_base_inicfg_rec empty"},
        {base, base, 1, ""},
        {base + "@hash:" + hash + "@hash:", base, 1, ""},
        {base + "@hash:" + hash, base + "/", 1, "PrSelChkBsIniCfgChg True, select_base_inicfg_cur " + base + "/ udpate "},
        {base + "@hash:" + hash, base, 0, ""},
        {base + "@hash:" + capitals, base, 1,
         "PrSelChkBsIniCfgChg True, hash chg, rec(" + hash + "), calc (" + capitals + ") "},
        {"base.ini@hash:" + hash, "base.ini", 0, ""}, // relative to the tool folder
        {dir.Path("gone.ini") + "@hash:" + hash, dir.Path("gone.ini"), 1,
         "PrSelChkBsIniCfgChg True, selected_base_inicfg_abspath(" + dir.Path("gone.ini") + ") not exist"},
    };
    // The relative "base.ini" case resolves against the tool folder, so the tool folder must be
    // the test folder.
    const TestSupport::ToolDirScope tool(dir.Path());
    for (const Case& c : cases) {
        Asso().selected_base_inicfg_rec = c.rec;
        lines.Clear();
        EXPECT_EQ(SetupArgs::PrSelChkBsIniCfgChg(a, c.cur), c.result) << c.rec;
        const auto debug = lines.Debug();
        if (c.line.empty()) EXPECT_TRUE(debug.empty()) << c.rec;
        else EXPECT_EQ(debug, std::vector<std::string>{c.line});
    }
}

TEST_F(ProdSelSteps, SectionClearing) {
    IniFile cf = Conf("[a]\n[b]\n[flexfile0]\n[flexfile1]\n[flexfile2]\n[flexfile20]\n[flexfile05]\n");
    EXPECT_EQ(SetupArgs::PrSelGenClrCmnSects(a, cf, {}), 0);
    EXPECT_EQ(ctl.changed, 0);
    // Removal goes in list order and stops at the first missing section: "a" is gone and
    // ctl.changed is 1 before the error, while "b" stays.
    EXPECT_EQ(SetupArgs::PrSelGenClrCmnSects(a, cf, {"a", "x", "b"}), SharedDefs::ParameterError);
    EXPECT_TRUE(lines.Has(Level::Error, "PrSelGenClrCmnSects x error"));
    EXPECT_EQ(ctl.changed, 1);
    EXPECT_EQ(cf.Sections().front(), "b") << "removed up to the missing one";

    ctl.changed = 0;
    EXPECT_EQ(SetupArgs::PrSelGenClearFlexs(a, cf, {"flexfile1"}), 0);
    // With flexfile1 kept, map 0x5 sets bits 0 and 2, for the flexfile0 and flexfile2 removed;
    // flexfile20 and flexfile05 are left in place.
    EXPECT_TRUE(lines.Has(Level::Debug, "PrSelGenClearFlexs flexs bits map 0x5 "));
    EXPECT_EQ(cf.Sections(), (std::vector<std::string>{"b", "flexfile1", "flexfile20", "flexfile05"}));
    ctl.changed = 0;
    EXPECT_EQ(SetupArgs::PrSelGenClearFlexs(a, cf, {"flexfile1"}), 0);
    EXPECT_TRUE(lines.Has(Level::Debug, "PrSelGenClearFlexs flexs bits map 0x0 "));
    EXPECT_EQ(ctl.changed, 0);
}

TEST_F(ProdSelSteps, OverwriteIni) {
    const std::string ovwr = dir.Write("o.ini", "[package_info]\nselected_product = X\n[config]\nagbaud = 9\n"
                                               "[new]\nk1 = a\nk2 = b\n[test]\ntest_protocol = x\n");
    const IniFile before = Conf("[config]\nagbaud = 9\n");
    // A disabled overwrite (en 0), a missing file and an empty path all leave the document
    // untouched and log no warnings.
    for (const auto& [en, path] : {std::pair{0, ovwr}, std::pair{1, dir.Path("none.ini")}, std::pair{1, std::string()}}) {
        IniFile cf = before;
        lines.Clear();
        SetupArgs::OvwrBaseIniPara(en, path).ProcOvwrItems(a, cf);
        EXPECT_EQ(cf.WriteString(), before.WriteString());
        EXPECT_TRUE(lines.Warn().empty());
    }
    IniFile cf = before;
    SetupArgs::OvwrBaseIniPara(1, ovwr).ProcOvwrItems(a, cf);
    // package_info is skipped, agbaud = 9 already matches, and test_protocol is kept from the
    // configuration, so only the new section is added.
    EXPECT_EQ(cf.WriteString(), "[config]\nagbaud = 9\n\n[new]\nk1 = a\nk2 = b\n\n");
    EXPECT_EQ(ctl.changed, 1);
    EXPECT_EQ(lines.Warn(), (std::vector<std::string>{
                                "ProcOvwrItems start", "ProcOvwrItems section 'package_info' ignored",
                                "ProcOvwrItems test[test_protocol] of a package ini not taken, the configuration keeps its own"}));
    EXPECT_TRUE(lines.Has(Level::Debug, "ProcOvwrItems new[k2]=b update"));
}

TEST_F(ProdSelSteps, StorageFromTheProduct) {
    // Builds a product deck holding a single product with the given name and format path.
    auto frame = [](const char* name, const char* fmt) {
        auto f = std::make_shared<ProductDeck::ProductDeckClass>();
        auto p = std::make_shared<ProductDeck::ProductClass>();
        p->name = name;
        p->specific_info.format_path_val = fmt;
        f->product_dict[name] = p;
        return f;
    };
    args.tMVRPRFrm = frame("P", "/pkg/fmt.bin");
    args.tProductDeck = frame("P", "/local/fmt.bin");
    Asso().select_product_support = 1;
    const SetupArgs::SelGenBaseCfgPara state("P", 0, 0);
    IniFile cf = Conf("[config]\n");
    EXPECT_EQ(SetupArgs::PrSelGenFrPrMgr(a, cf, state), 0);
    // Without select_ovwr_storcfg, storage keys are not taken from the product.
    EXPECT_EQ(cf.WriteString(), "[config]\n") << "storage not taken from the product";

    Asso().select_ovwr_storcfg = 1;
    EXPECT_EQ(SetupArgs::PrSelGenFrPrMgr(a, cf, state), 0);
    EXPECT_EQ(cf.Get("storage_cfg", "format_path"), "/pkg/fmt.bin") << "the package frame first";
    ctl.changed = 0;
    // Writing the same format path again leaves ctl.changed at 0.
    EXPECT_EQ(SetupArgs::PrSelGenFrPrMgr(a, cf, state), 0);
    EXPECT_EQ(ctl.changed, 0);

    args.tMVRPRFrm = nullptr;
    // With no package frame, the local product deck supplies the format path.
    EXPECT_EQ(SetupArgs::PrSelGenFrPrMgr(a, cf, state), 0);
    EXPECT_EQ(cf.Get("storage_cfg", "format_path"), "/local/fmt.bin");
    EXPECT_EQ(SetupArgs::PrSelGenFrPrMgr(a, cf, SetupArgs::SelGenBaseCfgPara("Q", 0, 0)), SharedDefs::ParameterError);
    EXPECT_TRUE(lines.Has(Level::Warning, "PrSelGenStorageCfg, tProductSel Q not  exist, "));

    Asso().select_product_support = 0;
    // With product selection support off, the step returns ParameterError.
    EXPECT_EQ(SetupArgs::PrSelGenFrPrMgr(a, cf, state), SharedDefs::ParameterError);
}

} // namespace
