/*
 * Exercises the external-storage helpers of CBundleWarden: reducing a primary bind type to a
 * storage name, looking a storage type up among those registered in a ParaArgs, and checking and
 * converting image addresses against one registered window. Each case also pins the exact log
 * lines, captured per case by a fresh LogCapture, so the message text is part of what is checked.
 * The window tests register one "EF" storage at base B of size S through AddExtStor before each
 * test.
 */
#include <string>

#include "BundleTest.h"

using namespace BundleTest;

namespace {

TEST(ExtStorBind, BindTypesReduceToStorageNames) {
    // Each case gives the input bind type, the reduced name it must yield ("" when refused) and
    // the error line it must log.
    struct Case {
        const char* bind;
        const char* name;
        const char* error; // the error line, or "" for none
    };
    const Case cases[] = {
        {"EF", "EF", ""},
        {"EFAPP0", "EF", ""},
        {"EFI", "EF", ""},
        {"EF0", "", "ConvPrimBindToEFIdOnly fail, EFAPP0 legal is unlegal, but EF0 unlegal"},
        {"EFID01", "EFID01", ""},
        {"EFID01X_rest", "EFID01", ""},
        {"EFID001", "", "ConvPrimBindToEFIdOnly fail, EFID01 is legal, but EFID001 unlegal"},
        {"EFIDX1", "", ""},
        {"EFID1", "", ""},
        {"EFID", "", ""},
        {"E", "", "ConvPrimBindToEFIdOnly fail, prim_bindtype too short"},
        {"", "", "ConvPrimBindToEFIdOnly fail, prim_bindtype too short"},
        {"XF01", "", "ConvPrimBindToEFIdOnly fail, prim_bindtype not startwith EF"},
        {"ef", "", "ConvPrimBindToEFIdOnly fail, prim_bindtype not startwith EF"},
    };
    BundleWarden::CBundleWarden bw;
    // A new capture per case compares each case's error lines alone; "EFIDX1", "EFID1" and "EFID"
    // are refused with no error line at all.
    for (const Case& k : cases) {
        TestSupport::LogCapture log;
        EXPECT_EQ(bw.ConvPrimBindToEFIdOnly(k.bind), k.name) << k.bind;
        // Testing the first character of k.error turns an empty error text into an expected empty
        // list.
        const std::vector<std::string> expected =
            *k.error ? std::vector<std::string>{kPre + k.error} : std::vector<std::string>{};
        EXPECT_EQ(log.At(Level::Error), expected) << k.bind;
    }
}

class ExtStorWindow : public ::testing::Test {
protected:
    // The window runs from B up to B + S, printed in the log lines as 20000000 and 20100000.
    static constexpr int64_t B = 0x20000000;
    static constexpr int64_t S = 0x100000;
    ExtStorWindow() { AddExtStor(args, "EF", B, S); }

    SharedDefs::ParaArgs args;
    BundleWarden::CBundleWarden bw;
};

TEST_F(ExtStorWindow, KnownStorageTypes) {
    TestSupport::LogCapture log;
    // Only "EF" was registered, so it gives 1; the EFID name and the empty name give 0, each with
    // its own debug line.
    EXPECT_EQ(bw.ChkStorTypeForExtStor(args, "EF"), 1);
    EXPECT_EQ(bw.ChkStorTypeForExtStor(args, "EFID01"), 0);
    EXPECT_EQ(bw.ChkStorTypeForExtStor(args, ""), 0);
    EXPECT_EQ(log.At(Level::Debug), (std::vector<std::string>{kPre + "ChkStorTypeForExtStor 1, stor_type EF",
                                                              kPre + "ChkStorTypeForExtStor 0, stor_type EFID01",
                                                              kPre + "ChkStorTypeForExtStor 0, stor_type "}));
    // A default ParaArgs registers no storage, so even "EF" is unknown.
    SharedDefs::ParaArgs noTree; // no run parameters: no storage at all
    EXPECT_EQ(bw.ChkStorTypeForExtStor(noTree, "EF"), 0);
}

// The area check excludes the window's end; the offset conversion includes it.
TEST_F(ExtStorWindow, AreaCheckAtTheEdgesOfTheWindow) {
    // addr is the image start, maxsz its size limit.
    struct Case {
        int64_t addr;
        int64_t maxsz;
        int expected;
        const char* line;
    };
    // B + S - 1 with size 1 ends at the last byte and passes, while start B + S is refused; B with
    // size S fills the window exactly, size S + 1 overruns it. Size 0 gives file_end B - 1 and is
    // refused. Size 0xFFFFFFFF at the last byte passes, so that value is treated as no limit. The
    // INT64_MAX start is refused on the start alone.
    const Case cases[] = {
        {B + S - 1, 1, 1, "ChkExtStorImgAreaLegal 1"},
        {B + S, 1, 0, "ChkExtStorImgAreaLegal 0,  stor EF (20000000, 20100000), lna_addr 20100000 out of range"},
        {B, S, 1, "ChkExtStorImgAreaLegal 1"},
        {B, S + 1, 0, "ChkExtStorImgAreaLegal 0, stor EF (20000000, 20100000), file_end 20100000 out of range"},
        {B + S - 1, 0xFFFFFFFF, 1, "ChkExtStorImgAreaLegal 1"},
        {B, 0, 0, "ChkExtStorImgAreaLegal 0, stor EF (20000000, 20100000), file_end 1fffffff out of range"},
        {B - 1, 1, 0, "ChkExtStorImgAreaLegal 0,  stor EF (20000000, 20100000), lna_addr 1fffffff out of range"},
        {INT64_MAX, 0xFFFFFFFE, 0, "lna_addr 7fffffffffffffff out of range"},
        {B, INT64_MAX, 0, "file_end 800000001ffffffe out of range"},
    };
    for (const Case& k : cases) {
        TestSupport::LogCapture log;
        EXPECT_EQ(bw.ChkExtStorImgAreaLegal(args, "EF", k.addr, k.maxsz), k.expected) << k.addr << " " << k.maxsz;
        // Contains matches part of a line, so the two INT64_MAX rows check only the tail of their
        // messages.
        EXPECT_TRUE(log.Contains(k.line)) << log.Text();
    }
    TestSupport::LogCapture log;
    // An unregistered storage fails with the bare "ChkExtStorImgAreaLegal 0" error before any
    // range check.
    EXPECT_EQ(bw.ChkExtStorImgAreaLegal(args, "EFID02", B, 1), 0);
    EXPECT_EQ(log.At(Level::Error), std::vector<std::string>{kPre + "ChkExtStorImgAreaLegal 0"});
}

TEST_F(ExtStorWindow, OffsetsAndAddresses) {
    // The end address B + S itself converts to offset S; one past it and one below B give -1.
    const std::pair<int64_t, int64_t> toOffset[] = {{B, 0}, {B + S, S}, {B + S + 1, -1}, {B - 1, -1}};
    for (const auto& [addr, offset] : toOffset) EXPECT_EQ(bw.GetExtStorImgOffstFrLNA(args, "EF", addr), offset);
    // Capturing starts here, so the loop's error lines are not part of the comparison below.
    TestSupport::LogCapture log;
    EXPECT_EQ(bw.GetExtStorImgOffstFrLNA(args, "EF", B - 1), -1);
    EXPECT_EQ(bw.GetExtStorImgOffstFrLNA(args, "EF", B + 0x20), 0x20);
    EXPECT_EQ(bw.GetExtStorImgLNAFrOffst(args, "EF", 0x20), B + 0x20);
    // The reverse conversion does no range check: offsets past S or below zero map to B plus the
    // offset.
    EXPECT_EQ(bw.GetExtStorImgLNAFrOffst(args, "EF", 2 * S), B + 2 * S);
    EXPECT_EQ(bw.GetExtStorImgLNAFrOffst(args, "EF", -0x10), B - 0x10);
    // An unknown storage gives -1 both ways, each with its bare "0" error line, in call order.
    EXPECT_EQ(bw.GetExtStorImgLNAFrOffst(args, "EFID09", 0), -1);
    EXPECT_EQ(bw.GetExtStorImgOffstFrLNA(args, "EFID09", B), -1);
    EXPECT_EQ(log.At(Level::Error),
              (std::vector<std::string>{
                  kPre + "GetExtStorImgOffstFrLNA  stor EF (20000000, 20100000), lna_addr 1fffffff out of range",
                  kPre + "GetExtStorImgLNAFrOffst 0", kPre + "GetExtStorImgOffstFrLNA 0"}));
    // Successful conversions log their result in hex at a level outside the errors compared above.
    EXPECT_TRUE(log.Contains("GetExtStorImgOffstFrLNA 0x20"));
    EXPECT_TRUE(log.Contains("GetExtStorImgLNAFrOffst 0x20000020"));
}

} // namespace
