/*
 * Exercises the product and frame records directly. Storage lookup maps "ap_flash" and "cp_flash"
 * to the "AP" and "CP" alias entries before trying the name itself, and the external storage map
 * holds every other entry in insertion order. A frame keeps its configuration file as an absolute
 * normalized path, with a size, a digest, a load state and two levels of reset. Products live
 * behind shared pointers that outlive the frame, while DeepCopy duplicates every product and
 * storage record.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "ProductDeck/ProductDeckClass.h"
#include "TestSupport.h"

using namespace ProductDeck;
using namespace ProductDeckTest;

namespace {

// Builds a storage record whose name is also the key it is stored under.
std::shared_ptr<SharedDefs::StorResClass> Stor(const std::string& name, std::int64_t lna = 0, std::int64_t size = 0) {
    auto s = std::make_shared<SharedDefs::StorResClass>();
    s->name = name;
    s->base_lna = lna;
    s->base_size = size;
    return s;
}

// Gives the storages base_lna values 1, 2, 3 in the order listed, so the first one, e.g. "AP" in
// {"AP", "EF"}, has base_lna 1.
ProductClass ProductWith(std::initializer_list<const char*> names) {
    ProductClass p;
    std::int64_t i = 0;
    for (const char* n : names) p.storage_dict.insert_or_assign(n, Stor(n, ++i));
    return p;
}

TEST(ProductRecords, NewProductDefaults) {
    ProductClass p;
    EXPECT_EQ(p.ap_stor_alias_key, "AP");
    EXPECT_EQ(p.cp_stor_alias_key, "CP");
    EXPECT_EQ(p.name, "");
    EXPECT_EQ(p.GetPrMgrCfgFile(), "");
    EXPECT_TRUE(p.storage_dict.empty());
    EXPECT_TRUE(p.file_basedir_keys_list.empty());
    EXPECT_EQ(p.GetApSpecImg(), "");
    EXPECT_EQ(p.GetFmtPath(), "");
    EXPECT_EQ(p.GetBaseUartCfgPath(), "");
    EXPECT_NE(&p.tBaseUartIniCfg, &p.tBaseUsbIniCfg);
}

TEST(ProductRecords, GetOptStorPrefersAliasThenName) {
    struct Case {
        std::initializer_list<const char*> storages;
        const char* select;
        const char* expect; // nullptr: absent
    };
    // The alias wins: with both "AP" and "ap_flash" present, "ap_flash" yields "AP". Matching is
    // exact, so "ap" misses "AP", and "cp_flash" misses when neither "CP" nor "cp_flash" exists.
    const Case cases[] = {
        {{"AP", "ap_flash"}, "ap_flash", "AP"},
        {{"ap_flash"}, "ap_flash", "ap_flash"},
        {{"EF"}, "ap_flash", nullptr},
        {{"AP", "EF"}, "cp_flash", nullptr},
        {{"CP", "cp_flash"}, "cp_flash", "CP"},
        {{"AP", "EF"}, "EF", "EF"},
        {{"AP", "EF"}, "AP", "AP"},
        {{"AP"}, "ap", nullptr},
    };
    for (const auto& c : cases) {
        ProductClass p = ProductWith(c.storages);
        auto found = p.GetOptStor(c.select);
        if (!c.expect) {
            EXPECT_EQ(found, nullptr) << c.select;
        } else {
            ASSERT_NE(found, nullptr) << c.select;
            EXPECT_EQ(found->name, c.expect);
            EXPECT_EQ(found.get(), p.storage_dict.find(c.expect)->get()) << "the product's own record";
        }
    }
}

TEST(ProductRecords, ExtStorDictSkipsOnlyAliasKeysInOrder) {
    ProductClass p = ProductWith({"AP", "EF", "CP", "EFID01", "ap_flash"});
    ExtStorDict ext = p.GetExtStorDict();
    // Only the exact keys "AP" and "CP" are dropped; "ap_flash" stays, and the rest keep their
    // insertion order.
    EXPECT_EQ(ext.keys(), (std::vector<std::string>{"EF", "EFID01", "ap_flash"}));
    EXPECT_EQ(ext.find("EF")->get(), p.storage_dict.find("EF")->get());

    // Clearing the result leaves all five product entries, though the entries it held point at the
    // same storage records.
    ext.clear();
    EXPECT_EQ(p.storage_dict.size(), 5u) << "the returned map is a new one";
    EXPECT_TRUE(ProductWith({"AP", "CP"}).GetExtStorDict().empty());
}

TEST(ProductRecords, SetPrMgrCfgFileIsAbsoluteAgainstWorkingFolder) {
    TempDir tmp;
    CwdScope cwd(tmp.Path());
    const std::string here = std::filesystem::current_path().string();
    ProductClass p;
    p.SetPrMgrCfgFile("a.json");
    EXPECT_EQ(p.GetPrMgrCfgFile(), here + "/a.json");
    p.SetPrMgrCfgFile("");
    // An empty name resolves to the working folder itself, with no trailing separator.
    EXPECT_EQ(p.GetPrMgrCfgFile(), here);
    ProductDeckClass f;
    // Dot, double-slash and parent segments are collapsed: "./x//../b.json" becomes
    // "<cwd>/b.json".
    f.SetPrMgrCfgFile("./x//../b.json");
    EXPECT_EQ(f.GetPrMgrCfgFile(), here + "/b.json");
}

TEST(FrameRecord, NewAndResetStates) {
    ProductDeckClass f;
    EXPECT_EQ(f.GetLoadStat(), 0);
    EXPECT_EQ(f.GetPrMgrCfgFile(), "");
    EXPECT_TRUE(f.GetPrMgrCfgDigest().empty());
    EXPECT_EQ(f.prmgrcfg_size, -1);
    EXPECT_TRUE(f.product_dict.empty());
    EXPECT_EQ(f.ModName, "ProductDeck");

    auto fill = [](ProductDeckClass& fr) {
        fr.product_dict["X"] = std::make_shared<ProductClass>();
        fr.SetLoadStat(1);
        fr.SetPrMgrCfgFile("/tmp/p.json");
        fr.SetPrMgrCfgDigest(Digest(32, 0xAB));
        fr.prmgrcfg_size = 10;
    };
    fill(f);
    // Only the products go; load state, path, digest and size stay.
    f.ProductDictReset();
    EXPECT_TRUE(f.product_dict.empty());
    EXPECT_EQ(f.GetLoadStat(), 1);
    EXPECT_EQ(f.GetPrMgrCfgFile(), "/tmp/p.json");
    EXPECT_EQ(f.GetPrMgrCfgDigest().size(), 32u);
    EXPECT_EQ(f.prmgrcfg_size, 10);

    fill(f);
    f.ModName = "Other";
    // reset restores a new frame's values (size -1, load state 0) but leaves ModName as set.
    f.reset();
    EXPECT_TRUE(f.product_dict.empty());
    EXPECT_EQ(f.GetLoadStat(), 0);
    EXPECT_EQ(f.GetPrMgrCfgFile(), "");
    EXPECT_TRUE(f.GetPrMgrCfgDigest().empty());
    EXPECT_EQ(f.prmgrcfg_size, -1);
    EXPECT_EQ(f.ModName, "Other");
}

TEST(FrameRecord, UpdPrMgrCfgFileSz) {
    TempDir tmp;
    ProductDeckClass f;
    f.UpdPrMgrCfgFileSz();
    EXPECT_EQ(f.prmgrcfg_size, -1) << "no stored path";
    f.SetPrMgrCfgFile(tmp.Path("missing.json"));
    // A missing file overwrites an earlier size with -1 rather than keeping 5.
    f.prmgrcfg_size = 5;
    f.UpdPrMgrCfgFileSz();
    EXPECT_EQ(f.prmgrcfg_size, -1);
    f.SetPrMgrCfgFile(tmp.Write("empty.json", ""));
    f.UpdPrMgrCfgFileSz();
    EXPECT_EQ(f.prmgrcfg_size, 0);
    f.SetPrMgrCfgFile(tmp.Write("five.json", "12345"));
    f.UpdPrMgrCfgFileSz();
    EXPECT_EQ(f.prmgrcfg_size, 5);
}

TEST(FrameRecord, ChkPrMgrCfgFileChg) {
    TempDir tmp;
    const std::string file = tmp.Write("p.json", "abcd");
    ProductDeckClass f;
    f.SetPrMgrCfgFile(file);
    // A size of -1 gives nothing to compare against, so this counts as changed.
    EXPECT_EQ(f.ChkPrMgrCfgFileChg(file), 1) << "no size recorded yet";
    f.UpdPrMgrCfgFileSz();
    EXPECT_EQ(f.ChkPrMgrCfgFileChg(file), 0);
    {
        CwdScope cwd(tmp.Path());
        // The argument must match the stored path as spelled: the same file reached as "p.json" or
        // through "//" counts as a change.
        EXPECT_EQ(f.ChkPrMgrCfgFileChg("p.json"), 1) << "relative spelling";
    }
    EXPECT_EQ(f.ChkPrMgrCfgFileChg(tmp.Path() + "//p.json"), 1) << "other spelling";
    tmp.Write("p.json", "wxyz");
    EXPECT_EQ(f.ChkPrMgrCfgFileChg(file), 0) << "same size: the digest decides, not this check";
    tmp.Write("p.json", "abcde");
    EXPECT_EQ(f.ChkPrMgrCfgFileChg(file), 1) << "size changed";
    std::filesystem::remove(file);
    EXPECT_EQ(f.ChkPrMgrCfgFileChg(file), 1) << "file removed";
}

TEST(FrameRecord, ProductOutlivesFrameReset) {
    ProductDeckClass f;
    auto p = std::make_shared<ProductClass>(ProductWith({"AP", "EF"}));
    p->name = "X";
    f.product_dict["X"] = p;
    // GetSelProd hands out a shared pointer, so held and ap keep the product and its "AP" storage
    // alive after both p and the frame drop theirs.
    auto held = f.GetSelProd("X");
    auto ap = held->GetOptStor("ap_flash");
    p.reset();
    f.reset();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->name, "X");
    EXPECT_EQ(held->GetOptStor("EF")->name, "EF");
    EXPECT_EQ(ap->base_lna, 1);
    EXPECT_EQ(f.GetSelProd("X"), nullptr);
}

TEST(FrameRecord, DeepCopySharesNothing) {
    ProductDeckClass f;
    auto p = std::make_shared<ProductClass>(ProductWith({"AP", "EF"}));
    p->name = "X";
    p->file_basedir_keys_list = {"format_path"};
    p->specific_info.ap_flash_spec_images = "a b";
    p->tBaseUartIniCfg.base_config_file_path = "/u.ini";
    f.product_dict["X"] = p;
    f.SetLoadStat(1);
    f.SetPrMgrCfgFile("/tmp/p.json");
    f.SetPrMgrCfgDigest(Digest(32, 7));
    f.prmgrcfg_size = 99;

    // DeepCopy carries over load state, path, digest and size, and builds new product and storage
    // objects with equal contents.
    auto copy = f.DeepCopy();
    EXPECT_EQ(copy->GetLoadStat(), 1);
    EXPECT_EQ(copy->GetPrMgrCfgFile(), "/tmp/p.json");
    EXPECT_EQ(copy->GetPrMgrCfgDigest(), Digest(32, 7));
    EXPECT_EQ(copy->prmgrcfg_size, 99);
    const auto& cp = copy->product_dict.at("X");
    EXPECT_NE(cp.get(), p.get());
    EXPECT_EQ(cp->file_basedir_keys_list, p->file_basedir_keys_list);
    EXPECT_EQ(cp->GetApSpecImg(), "a b");
    EXPECT_EQ(cp->GetBaseUartCfgPath(), "/u.ini");
    EXPECT_EQ(cp->storage_dict.keys(), p->storage_dict.keys());

    (*cp->storage_dict.find("AP"))->base_lna = 0x1234;
    // Changing and then erasing the copy's product leaves the original's "AP" storage at base_lna
    // 1 and its spec images at "a b".
    cp->specific_info.ap_flash_spec_images = "changed";
    copy->product_dict.erase("X");
    EXPECT_EQ(f.GetSelProd("X")->GetOptStor("AP")->base_lna, 1);
    EXPECT_EQ(f.GetSelProd("X")->GetApSpecImg(), "a b");
}

} // namespace
