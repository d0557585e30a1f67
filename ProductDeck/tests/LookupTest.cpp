/*
 * Checks how GetSelProdFrLX finds the selected product by exact, case-sensitive name in a package
 * frame and a local frame. Both frames are consulted, and a package hit wins over a local one. On
 * a hit the call returns 1, sets select_product_finded and select_product_loc_or_mvr (1 for the
 * package frame), and points tProductSel at the frame's own record. Each frame that misses adds a
 * debug line naming its configuration file, package frame first, and a miss in both returns 0.
 */
#include <gtest/gtest.h>

#include "ProductDeck/ProductLookup.h"
#include "TestSupport.h"

using namespace ProductDeck;
using namespace ProductDeckTest;

namespace {

// Builds a frame whose products all carry the frame's configuration file; an empty file leaves the
// frame's path unset, as the second test needs.
ProductDeckClass Frame(const std::string& file, std::initializer_list<const char*> names) {
    ProductDeckClass f;
    if (!file.empty()) f.SetPrMgrCfgFile(file);
    for (const char* n : names) {
        auto p = std::make_shared<ProductClass>();
        p->name = n;
        p->SetPrMgrCfgFile(file);
        f.product_dict[n] = p;
    }
    return f;
}

TEST(ProductLookup, PackageFrameFirstThenLocal) {
    const ProductDeckClass mvr = Frame("/pkg/PRMgrCfg.json", {"both", "pkgonly"});
    const ProductDeckClass local = Frame("/tool/PRMgrCfg.json", {"both", "localonly"});
    struct Case {
        const char* name;
        int found;
        const ProductDeckClass* from;
        std::vector<std::string> debugLines;
    };
    const std::string mvrMiss = "GetSelProdFrLX , tMVRFrm.GetPrMgrCfgFile() /pkg/PRMgrCfg.json";
    const std::string localMiss = "GetSelProdFrLX , tLocalFrm.GetPrMgrCfgFile() /tool/PRMgrCfg.json";
    const Case cases[] = {
        {"both", 1, &mvr, {}},
        {"pkgonly", 1, &mvr, {localMiss}},
        {"localonly", 1, &local, {mvrMiss}},
        {"neither", 0, nullptr, {mvrMiss, localMiss}},
        {"Both", 0, nullptr, {mvrMiss, localMiss}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SelPrFrMSFCallPara rec;
        rec.selected_product = c.name;
        LogCapture cap;
        EXPECT_EQ(GetSelProdFrLX(rec, mvr, local), c.found);
        EXPECT_EQ(rec.select_product_finded, c.found);
        if (c.from) {
            EXPECT_EQ(rec.tProductSel, c.from->GetSelProd(c.name)) << "the frame's own record";
            EXPECT_EQ(rec.select_product_loc_or_mvr, c.from == &mvr ? 1 : 0);
        } else {
            EXPECT_EQ(rec.tProductSel, nullptr);
            EXPECT_EQ(rec.select_product_loc_or_mvr, 0);
        }
        const std::string& text = cap.Text();
        std::size_t pos = 0;
        for (const auto& line : c.debugLines) {
            EXPECT_TRUE(cap.Has(Journal::Level::Debug, line));
            // Searching from the previous match's position makes the lines' order part of the
            // check.
            pos = text.find(line, pos);
            EXPECT_NE(pos, std::string::npos) << line << " in order, in:\n" << text;
        }
        // Only a name held by both frames leaves no trace in the log.
        if (c.debugLines.empty()) {
            EXPECT_EQ(text.find("GetSelProdFrLX"), std::string::npos);
        }
    }
}

TEST(ProductLookup, MissKeepsWhatAnEarlierHitLeft) {
    const ProductDeckClass mvr = Frame("/pkg/p.json", {"X"});
    const ProductDeckClass empty;
    SelPrFrMSFCallPara rec;
    rec.selected_product = "X";
    ASSERT_EQ(GetSelProdFrLX(rec, mvr, empty), 1);
    auto hit = rec.tProductSel;
    rec.selected_product = "Y";
    LogCapture cap;
    EXPECT_EQ(GetSelProdFrLX(rec, mvr, empty), 0);
    EXPECT_EQ(rec.select_product_finded, 0);
    // A miss does not clear tProductSel or select_product_loc_or_mvr, so the record still points
    // at the earlier package hit.
    EXPECT_EQ(rec.tProductSel, hit);
    EXPECT_EQ(rec.select_product_loc_or_mvr, 1);
    EXPECT_TRUE(cap.Has("GetSelProdFrLX , tLocalFrm.GetPrMgrCfgFile() \n")) << "an empty frame names no file";
}

} // namespace
