// The storage layout from [storage_cfg] and from the selected product.
#include <functional>

#include "CfgGetOpt.h"
#include "LoadTestSupport.h"
#include "ProductDeck/ProductDeckClass.h"
#include "StorageLoaders.h"
#include "SharedDefs/ConfigRefusal.h"
#include "SharedDefs/ErrorCodes.h"

namespace {

using namespace cfgload_test;
using Journal::Level;
using SetupArgs::CfgRecords;
using SharedDefs::LdCallParaClass;
using SharedDefs::ParameterError;
using SharedDefs::UnknownExtStorError;
using Strings = std::vector<std::string>;

class StorCfgTest : public LoaderTest {
protected:
    // conf is stored in the fixture before the call; rec is reused, so each load overwrites the
    // layout left by the previous one.
    int Load(const std::string& text) {
        conf = Conf(text);
        return SetupArgs::LoadStorCfg(args, conf, rec);
    }
    const SetupArgs::StorageCfg& sc() const { return rec.storage_cfg; }
    Strings ExtNames() const {
        Strings out;
        // Names come out in the order of ext_stor_dict, so comparisons also check that order.
        for (const auto& [name, area] : sc().ext_stor_dict) out.push_back(name);
        return out;
    }
};

// --- [storage_cfg] -------------------------------------------------------------

TEST_F(StorCfgTest, EmptySectionGivesTheFileDefaults) {
    // An empty section gives the built-in sizes and addresses, marks the layout as taken from the
    // file (StorFrIniCfgSrc) with result 1, and logs the CP flash size as 0.
    EXPECT_EQ(Load("[storage_cfg]\n"), 0);
    EXPECT_EQ(sc().opt_storage_list, "");
    EXPECT_TRUE(sc().ap_flash_spec_images.empty());
    EXPECT_TRUE(sc().cp_flash_spec_images.empty());
    EXPECT_EQ(sc().format_path, "");
    EXPECT_EQ(sc().ap_flash_size, 0x400000);
    EXPECT_EQ(sc().ap_flash_base_addr, 0x800000);
    EXPECT_EQ(sc().cp_flash_size, 0);
    EXPECT_EQ(sc().cp_flash_base_addr, 0x8800000);
    EXPECT_TRUE(sc().ext_stor_dict.empty());
    EXPECT_EQ(sc().stor_cfg_src, SharedDefs::StorFrIniCfgSrc);
    EXPECT_EQ(sc().stor_cfg_result, 1);
    EXPECT_TRUE(lines.Has(Level::Debug, "LoadStorFrIniCfg cp_flash_size 0"));
}

TEST_F(StorCfgTest, CpFlashPresenceAndImageLists) {
    struct Case {
        const char* keys;
        int64_t cpSize;
        Strings ap, cp;
    } cases[] = {
        {"opt_storage_list = ap_flash cp_flash\n", 0x100000, {}, {"cp_system"}},
        {"opt_storage_list = cp_flash2\ncp_flash_size = 0x200000\n", 0x200000, {}, {"cp_system"}},
        {"opt_storage_list = cp_flash cp_flash\ncp_flash_size = 0x200000\n", 0, {}, {}},
        {"opt_storage_list = cp_flash\ncp_flash_spec_images =\n", 0x100000, {}, {""}},
        {"opt_storage_list = cp_flash\ncp_flash_spec_images = a  b\n", 0x100000, {}, {"a", "", "b"}},
        {"ap_flash_spec_images = bootloader system\ncp_flash_spec_images = cp_system\n", 0, {"bootloader", "system"},
         {"cp_system"}},
        {"ap_flash_spec_images =\n", 0, {""}, {}},
    };
    for (const auto& c : cases) {
        // Pre-set to 77 so each case shows that the load always writes cp_flash_size, with 0 when
        // there is no CP flash.
        rec.storage_cfg.cp_flash_size = 77;
        EXPECT_EQ(Load(std::string("[storage_cfg]\n") + c.keys), 0) << c.keys;
        EXPECT_EQ(sc().cp_flash_size, c.cpSize) << c.keys;
        EXPECT_EQ(sc().ap_flash_spec_images, c.ap) << c.keys;
        EXPECT_EQ(sc().cp_flash_spec_images, c.cp) << c.keys;
    }
}

TEST_F(StorCfgTest, SizesAddressesAndFormatPath) {
    // Sizes are read as hexadecimal, so "100" gives 0x100, and a relative format_path is resolved
    // against the config folder with ".." folded away.
    EXPECT_EQ(Load("[storage_cfg]\nap_flash_size = 100\ncp_flash_base_addr = 0x9000000\nformat_path = fmt/../f.bin\n"),
              0);
    EXPECT_EQ(sc().ap_flash_size, 0x100);
    EXPECT_EQ(sc().cp_flash_base_addr, 0x9000000) << "read without a CP flash too";
    EXPECT_EQ(sc().format_path, dir.Path("f.bin"));
    // This second load leaves ap_flash_size out, so the size returns to the default, while an
    // absolute format_path is kept as written.
    EXPECT_EQ(Load("[storage_cfg]\nformat_path = /abs/f.bin\n"), 0);
    EXPECT_EQ(sc().ap_flash_size, 0x400000);
    EXPECT_EQ(sc().format_path, "/abs/f.bin");
    // A size that is no hexadecimal number is refused, never taken as the default.
    EXPECT_THROW(Load("[storage_cfg]\nap_flash_size = big\n"), SetupArgs::CfgRefusedError);
}

TEST_F(StorCfgTest, ExtStorInfoCases) {
    struct Case {
        const char* value;
        int result;
        Strings names; // in the layout afterwards
        const char* line;
    } cases[] = {
        {"", 0, {}, "ext_stor_cur_item_str[0] empty, ignored"},
        {"NAME:EF,BASE_LNA:0x1000,BASE_SIZE:100;", 0, {"EF"}, "ext_stor_cur_item_str[1] empty, ignored"},
        {"NAME:EFID01,BASE_LNA: 0X20 ,BASE_SIZE:10;;NAME:EF,BASE_LNA:1,BASE_SIZE:1", 0, {"EFID01", "EF"},
         "ext_stor_cur_item_str[1] empty, ignored"},
        {"NAME:EF,BASE_LNA:1,BASE_SIZE:1;NAME:EF,BASE_LNA:2,BASE_SIZE:2", 0, {"EF"}, ""},
        {"NAME:EF,OTHER:x,BASE_LNA:1,BASE_SIZE:1", 0, {"EF"}, ""},
        {"name:EF,BASE_LNA:1,BASE_SIZE:1", UnknownExtStorError, {},
         "ParseIniExtStorItem NAME not exist, keys ['name', 'BASE_LNA', 'BASE_SIZE']"},
        {"NAME:EF, BASE_LNA:1,BASE_SIZE:1", UnknownExtStorError, {}, "ParseIniExtStorItem BASE_LNA not exist"},
        {"NAME:EF,BASE_LNA:1", UnknownExtStorError, {}, "ParseIniExtStorItem BASE_SIZE not exist"},
        {"NAME:EF,BASE_LNA:1:2,BASE_SIZE:1", UnknownExtStorError, {},
         "ParseIniExtStorItem item_pair_str BASE_LNA:1:2, key_and_val_in_list ['BASE_LNA', '1', '2'] invalid"},
        {"NAME:EF,,BASE_SIZE:1", UnknownExtStorError, {}, "ParseIniExtStorItem item_pair_str , key_and_val_in_list [''] invalid"},
        {"NAME:EF,:1", UnknownExtStorError, {}, "ParseIniExtStorItem key_and_val_in_list[0] emtpy"},
        {"NAME:EF,BASE_LNA:1,BASE_SIZE:", UnknownExtStorError, {}, "ParseIniExtStorItem except, storage  EF "},
        {"NAME:EF,BASE_LNA:1,BASE_SIZE:1;NAME:EFID1,BASE_LNA:1,BASE_SIZE:1", UnknownExtStorError, {"EF"},
         "ChkEFStorTypeStrForExtStor tStorage.name EFID1 not unlegal"},
    };
    for (const auto& c : cases) {
        lines.Clear();
        EXPECT_EQ(Load(std::string("[storage_cfg]\next_stor_info = ") + c.value + "\n"), c.result) << c.value;
        EXPECT_EQ(ExtNames(), c.names) << c.value;
        if (*c.line) {
            EXPECT_TRUE(lines.Contains(c.line)) << c.line;
        }
        // Every refusal marks the layout as not loaded, with source 0 and result 0, and logs both
        // error lines.
        if (c.result) {
            EXPECT_TRUE(lines.Has(Level::Error, "invalid config, ParseBsIniExtStorItem failed, return 0x3f"));
            EXPECT_TRUE(lines.Has(Level::Error, "invalid config, storage layout from [storage_cfg] not loaded (storage_config_source 1)"));
            EXPECT_EQ(sc().stor_cfg_src, 0);
            EXPECT_EQ(sc().stor_cfg_result, 0);
        }
    }
}

// The refusal of an item, kept for the command's closing line, says
// section, key and value, which item and what is wrong with it, and how an
// item is written; the code stays the external storage one.
TEST_F(StorCfgTest, AnExtStorInfoRefusalSaysTheValueWhatIsWrongAndHowToWriteIt) {
    const std::string kWhere = "invalid config, section[storage_cfg] option[ext_stor_info] value ";
    const struct {
        const char* value;
        std::string refusal;
    } cases[] = {
        {"NAME:EF01", kWhere + "\"NAME:EF01\": BASE_LNA is missing (keys are matched exactly, case and blanks "
                               "included)"},
        {"NAME:EF01,BASE_LNA:0,BASE_SIZE:10", kWhere + "\"NAME:EF01,BASE_LNA:0,BASE_SIZE:10\": NAME \"EF01\" is "
                                                       "not an external storage name"},
        {"name:EF,BASE_LNA:1,BASE_SIZE:1", kWhere + "\"name:EF,BASE_LNA:1,BASE_SIZE:1\": NAME is missing (keys "
                                                    "are matched exactly, case and blanks included)"},
        {"NAME:EF,BASE_LNA:1:2,BASE_SIZE:1", kWhere + "\"NAME:EF,BASE_LNA:1:2,BASE_SIZE:1\": \"BASE_LNA:1:2\" is "
                                                      "not KEY:VALUE"},
        {"NAME:EF,:1", kWhere + "\"NAME:EF,:1\": \":1\" has no key"},
        {"NAME:EF,BASE_LNA:1,BASE_SIZE:1;;NAME:EFID02,BASE_LNA:1,BASE_SIZE:4K",
         kWhere + "\"NAME:EF,BASE_LNA:1,BASE_SIZE:1;;NAME:EFID02,BASE_LNA:1,BASE_SIZE:4K\": item 3 "
                  "\"NAME:EFID02,BASE_LNA:1,BASE_SIZE:4K\": BASE_SIZE \"4K\" is not a hexadecimal number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Taking the note first clears anything left from an earlier case, so the note read after
        // the load belongs to this value alone.
        SharedDefs::TakeConfigRefusal();
        lines.Clear();
        EXPECT_EQ(Load(std::string("[storage_cfg]\next_stor_info = ") + c.value + "\n"), UnknownExtStorError);
        EXPECT_TRUE(lines.Has(Level::Error, c.refusal));
        const SharedDefs::ConfigRefusal note = SharedDefs::TakeConfigRefusal();
        EXPECT_EQ(note.text, c.refusal);
        EXPECT_EQ(note.code, UnknownExtStorError);
        EXPECT_EQ(note.hint, "write each item of [storage_cfg] ext_stor_info as NAME:<EF, or EFID and two digits>,"
                             "BASE_LNA:<hex>,BASE_SIZE:<hex>, items separated by \";\"");
    }
}

// A name must be EF or EFID followed by exactly two digits, in upper case; an empty name, one
// digit, three digits, a letter in place of a digit, or lower case is refused.
TEST(ParseIniExtStorItemTest, NamesAndNumbers) {
    ParaLines lines;
    const std::pair<const char*, bool> names[] = {{"EF", true},      {"EFID00", true}, {"EFID99", true},
                                                  {"EFID1", false},  {"EFID123", false}, {"EFIDA1", false},
                                                  {"ef", false},     {"", false}};
    for (const auto& [name, ok] : names) {
        SharedDefs::StorResClass s;
        EXPECT_EQ(SetupArgs::ParseIniExtStorItem(std::string("NAME:") + name + ",BASE_LNA:1,BASE_SIZE:1", s),
                  ok ? 0 : ParameterError)
            << name;
    }
    SharedDefs::StorResClass s;
    // Pairs may come in any order, a later pair replaces an earlier one with the same key, and
    // values are trimmed before the hex parse.
    ASSERT_EQ(SetupArgs::ParseIniExtStorItem("BASE_SIZE:0x10,NAME:EF,BASE_LNA: 100 ,BASE_LNA:0x20000000", s), 0);
    EXPECT_EQ(s.name, "EF");
    EXPECT_EQ(s.base_lna, 0x20000000) << "a later pair replaces an earlier one";
    EXPECT_EQ(s.base_size, 0x10);
    EXPECT_TRUE(lines.Has(Level::Debug, "tStorage.name EF, base_lna 0x20000000, base_size 0x10"));

    lines.Clear();
    // An empty BASE_SIZE value is refused with an error line and exactly one Critical line.
    EXPECT_EQ(SetupArgs::ParseIniExtStorItem("NAME:EF,BASE_LNA:1,BASE_SIZE:", s), ParameterError);
    EXPECT_TRUE(lines.Has(Level::Error, "ParseIniExtStorItem except, storage  EF "));
    EXPECT_EQ(lines.At(Level::Critical).size(), 1u);
}

// --- the selected product ------------------------------------------------------------

std::shared_ptr<SharedDefs::StorResClass> Area(const std::string& name, int64_t base, int64_t size) {
    // Builds one storage area with the given name, base address and size.
    auto a = std::make_shared<SharedDefs::StorResClass>();
    a->name = name;
    a->base_lna = base;
    a->base_size = size;
    return a;
}

std::shared_ptr<ProductDeck::ProductClass> Product(const std::string& name) {
    auto p = std::make_shared<ProductDeck::ProductClass>();
    p->name = name;
    return p;
}

std::shared_ptr<const ProductDeck::ProductDeckClass> Frame(std::vector<std::shared_ptr<ProductDeck::ProductClass>> ps) {
    auto f = std::make_shared<ProductDeck::ProductDeckClass>();
    // Products are keyed by name, so a later product with the same name replaces an earlier one.
    for (auto& p : ps) f->product_dict[p->name] = p;
    return f;
}

// Product P has AP, CP and EF areas. Select writes the selection record and rebuilds both frames,
// with the package frame empty and the local frame holding the current prod, so it must run again
// whenever prod is replaced.
class StorFromProductTest : public StorCfgTest {
protected:
    std::shared_ptr<ProductDeck::ProductClass> prod = Product("P");

    StorFromProductTest() {
        prod->storage_dict.insert_or_assign("AP", Area("AP", 0x800000, 0x200000));
        prod->storage_dict.insert_or_assign("CP", Area("CP", 0x9000000, 0x80000));
        prod->storage_dict.insert_or_assign("EF", Area("EF", 0x20000000, 0x1000));
        prod->specific_info.ap_flash_spec_images = "bootloader system";
        prod->specific_info.format_path_val = "/fmt/format.bin";
        Select("P", 1);
    }
    void Select(const std::string& name, int64_t found) {
        auto& s = rec.package_info.selinfo;
        s.select_product_support = 1;
        s.select_ovwr_storcfg = 1;
        s.selected_product = name;
        s.select_product_finded = found;
        args.tMVRPRFrm = Frame({});
        args.tProductDeck = Frame({prod});
    }
};

TEST_F(StorFromProductTest, SourceTable) {
    struct Case {
        const char* what;
        std::function<void()> setup;
        std::string text;
        int result, src, res;
    } cases[] = {
        {"no section", [] {}, "[config]\n", 0, 0, 0},
        {"file source: overwrite off", [&] { rec.package_info.selinfo.select_ovwr_storcfg = 0; }, "[storage_cfg]\n", 0,
         1, 1},
        {"file source: selection off", [&] { rec.package_info.selinfo.select_product_support = 0; }, "[storage_cfg]\n",
         0, 1, 1},
        {"product source", [] {}, "[storage_cfg]\nopt_storage_list = none\n", 0, 2, 1},
        {"not found, ordinary load", [&] { Select("Q", 0); }, "[storage_cfg]\n", 0, 0, 0},
        {"not found, product-selection generation",
         [&] {
             Select("Q", 0);
             args.tLdCallPara = Args(LdCallParaClass::p2iload_prsel_gen_step).tLdCallPara;
         },
         "[storage_cfg]\n", SharedDefs::PkgProdSelectNotFindError, 0, 0},
        {"not found, package regeneration",
         [&] {
             Select("Q", 0);
             args.tLdCallPara = Args(LdCallParaClass::p2iload_pkgregen_step).tLdCallPara;
         },
         "[storage_cfg]\n", SharedDefs::PkgProdSelectNotFindError, 0, 0},
        {"found flag set but product in no frame", [&] { Select("Q", 1); }, "[storage_cfg]\n", ParameterError, 0, 0},
        {"no local frame copy", [&] { args.tProductDeck.reset(); }, "[storage_cfg]\n", ParameterError, 0, 0},
        {"no package frame copy", [&] { args.tMVRPRFrm.reset(); }, "[storage_cfg]\n", ParameterError, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Arguments are rebuilt and P reselected before each setup, so every case differs from the
        // default only in what its lambda changes.
        args = Args();
        Select("P", 1);
        c.setup();
        lines.Clear();
        EXPECT_EQ(Load(c.text), c.result);
        EXPECT_EQ(sc().stor_cfg_src, c.src);
        EXPECT_EQ(sc().stor_cfg_result, c.res);
        if (c.result) {
            EXPECT_TRUE(lines.Has(Level::Error, "invalid config, storage layout from the selected product not loaded (storage_config_source 2)"));
        }
    }
}

TEST_F(StorFromProductTest, ProductLayout) {
    // The product source ignores the file's keys: opt_storage_list becomes cp_flash because P has
    // a CP area, and only the EF area enters the external storage list, not AP or CP.
    ASSERT_EQ(Load("[storage_cfg]\nopt_storage_list = x\nap_flash_size = 1\n"), 0);
    EXPECT_EQ(sc().opt_storage_list, "cp_flash");
    EXPECT_EQ(sc().ap_flash_size, 0x200000);
    EXPECT_EQ(sc().ap_flash_base_addr, 0x800000);
    EXPECT_EQ(sc().cp_flash_size, 0x80000);
    EXPECT_EQ(sc().cp_flash_base_addr, 0x9000000);
    EXPECT_EQ(sc().ap_flash_spec_images, (Strings{"bootloader", "system"}));
    EXPECT_EQ(sc().cp_flash_spec_images, Strings{"cp_system"});
    EXPECT_EQ(ExtNames(), Strings{"EF"});
    EXPECT_EQ(sc().ext_stor_dict.front().second.base_lna, 0x20000000);
    EXPECT_EQ(sc().format_path, "/fmt/format.bin");
    EXPECT_TRUE(lines.Has(Level::Debug, "LoadStorFrPrCfg sel prod P cp flash exist"));
}

// A product of the same name in the package frame replaces the local one entirely, so only its
// EFID02 area is used and, with no AP or CP area, the sizes stay at their defaults.
TEST_F(StorFromProductTest, PackageFrameProductWins) {
    auto pkgProd = Product("P");
    pkgProd->storage_dict.insert_or_assign("EFID02", Area("EFID02", 0, 0x10));
    args.tMVRPRFrm = Frame({pkgProd});
    ASSERT_EQ(Load("[storage_cfg]\n"), 0);
    EXPECT_EQ(ExtNames(), Strings{"EFID02"});
    EXPECT_EQ(sc().opt_storage_list, "");
    EXPECT_EQ(sc().ap_flash_size, 0x400000) << "no AP storage: defaults, unchecked";
}

TEST_F(StorFromProductTest, ApBaseAddressMustBeTheFlashBase) {
    // The AP area must start at 0x800000; the log prints the base in decimal (9437184 for
    // 0x900000), and the refused values stay in the layout while the source is 0.
    prod->storage_dict.insert_or_assign("AP", Area("AP", 0x900000, 0x100000));
    EXPECT_EQ(Load("[storage_cfg]\n"), ParameterError);
    EXPECT_TRUE(lines.Has(Level::Error, "LoadStorFrPrCfg , ap_flash_base_addr 9437184 not equal to 0x800000 "));
    EXPECT_EQ(sc().ap_flash_size, 0x100000);
    EXPECT_EQ(sc().ap_flash_base_addr, 0x900000);
    EXPECT_EQ(sc().stor_cfg_src, 0);
}

TEST_F(StorFromProductTest, ImageListDefaults) {
    struct Case {
        bool cp;
        const char* ap;
        const char* cpText;
        Strings apList, cpList;
    } cases[] = {
        {true, "", "", {}, {"cp_system"}},
        {true, "bootloader cp_system", "", {"bootloader", "cp_system"}, {}},
        {false, "", "", {}, {}},
        {true, "a  b", "x y", {"a", "", "b"}, {"x", "y"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ap) + "|" + c.cpText);
        prod = Product("P");
        if (c.cp) prod->storage_dict.insert_or_assign("CP", Area("CP", 0x8800000, 0x100000));
        prod->specific_info.ap_flash_spec_images = c.ap;
        prod->specific_info.cp_flash_spec_images = c.cpText;
        Select("P", 1);
        ASSERT_EQ(Load("[storage_cfg]\n"), 0);
        EXPECT_EQ(sc().ap_flash_spec_images, c.apList);
        EXPECT_EQ(sc().cp_flash_spec_images, c.cpList);
        EXPECT_EQ(sc().cp_flash_size, c.cp ? 0x100000 : 0);
        // The CP base stays 0x8800000 in every case, and the format path is empty when the product
        // gives none.
        EXPECT_EQ(sc().cp_flash_base_addr, 0x8800000);
        EXPECT_EQ(sc().format_path, "");
    }
}

TEST_F(StorFromProductTest, NotFoundDefaults) {
    // A product that is not found on an ordinary load only warns and falls back to defaults,
    // ignoring the file's cp_flash.
    Select("Q", 0);
    ASSERT_EQ(Load("[storage_cfg]\nopt_storage_list = cp_flash\n"), 0);
    EXPECT_TRUE(lines.Has(Level::Warning,
                          "invalid config, LoadStorFrPrCfg selected_product not exist, load default value "));
    EXPECT_EQ(sc().ap_flash_spec_images, Strings{"cp_system"});
    EXPECT_TRUE(sc().cp_flash_spec_images.empty());
    EXPECT_EQ(sc().opt_storage_list, "");
    EXPECT_EQ(sc().cp_flash_size, 0);
    EXPECT_EQ(sc().ap_flash_size, 0x400000);
}

TEST_F(StorFromProductTest, RelativeFormatPathResolvesAgainstTheConfigFolder) {
    // A relative format path from the product is resolved against the config folder, as file paths
    // are.
    prod->specific_info.format_path_val = "fmt/f.bin";
    ASSERT_EQ(Load("[storage_cfg]\n"), 0);
    EXPECT_EQ(sc().format_path, dir.Path("fmt/f.bin"));
}

} // namespace
