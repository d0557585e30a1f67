// Chip-id choice lists of a flex section, in both modes, with temporary files.
#include "LoadTestSupport.h"
#include "FlexLoaders.h"
#include "SharedDefs/ErrorCodes.h"

namespace {

using namespace cfgload_test;
using Journal::Level;
using SetupArgs::LoadFlxChoiceInfo;
using SetupArgs::TFleximg;
using SharedDefs::FileCheckErr;
using SharedDefs::ParameterError;
using Entries = std::vector<std::pair<std::string, std::string>>;

// The fixture holds a flex image flexfile0 with chip-id choice switched on. c<i>.bin starts with
// byte 0x10 + i and ends with 0xEE, so compare sequence 0:11 matches c1.bin only; short.bin is one
// byte shorter than the others.
class ChipIdChoiceTest : public LoaderTest {
protected:
    TFleximg img;

    ChipIdChoiceTest() {
        img.flexname = "flexfile0";
        img.choose_path_by_chipid = 1;
        // Four files of 4 bytes told apart by their first byte, one of 3 bytes.
        for (int i = 0; i < 4; ++i) dir.Write(SharedDefs::StrFormat("c%d.bin", i), Bytes({0x10 + i, 0, 0, 0xEE}));
        dir.Write("short.bin", Bytes({1, 2, 3}));
    }
    // Each call rebuilds conf as a [flexfile0] section, but img is kept across calls; tests that
    // reload and then check the entry list call ClrAllChoiceInfo first.
    int Load(const std::string& body) {
        conf = Conf("[flexfile0]\n" + body);
        return LoadFlxChoiceInfo(args, conf, img);
    }
    std::string P(const std::string& rel) const { return dir.Path(rel); }
};

// The mode values are matched exactly: ModeMissingOrUnknown shows that the same words in capitals
// are refused.
const char* const kOrdered = "select_chipid_mode = file_chipid_by_ordered_index\n";
const char* const kCompare = "select_chipid_mode = file_chipid_by_compare_seq\n";

// --- ordered index ---------------------------------------------------------

TEST_F(ChipIdChoiceTest, OrderedSingleEntryResolvedAgainstTheConfigFolder) {
    // A relative path is resolved against the config folder. After an ordered load the single
    // filepath is an empty string and the universal size is the common file size, 4.
    EXPECT_EQ(Load(std::string(kOrdered) + "filepath = c0.bin\nindex0_chipid = 0x1A2B\n"), 0);
    EXPECT_EQ(img.flx_choice_item_list, (Entries{{"0x1A2B", P("c0.bin")}}));
    EXPECT_EQ(img.choice_universal_data_size, 4);
    EXPECT_EQ(img.filepath, std::optional<std::string>(""));
    EXPECT_EQ(img.select_chipid_mode, "file_chipid_by_ordered_index");
    EXPECT_EQ(img.flxchoc_allow_getattr_dbg, 0);
}

// Pairs are filepath or filepath<i> with index<i>_chipid, for i from 0. Seven pairs are written
// but only six are kept, and each kept pair is checked by index.
TEST_F(ChipIdChoiceTest, OrderedSixEntriesAndNoSeventh) {
    std::string body = kOrdered;
    for (int i = 0; i < 7; ++i) {
        const std::string key = i == 0 ? "filepath" : SharedDefs::StrFormat("filepath%d", i);
        body += SharedDefs::StrFormat("%s = c%d.bin\nindex%d_chipid = id%d\n", key.c_str(), i % 4, i, i);
    }
    body += "flxchoc_allow_getattr_dbg = 1\n";
    EXPECT_EQ(Load(body), 0);
    ASSERT_EQ(img.flx_choice_item_list.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(img.flx_choice_item_list[i].first, SharedDefs::StrFormat("id%d", i));
        EXPECT_EQ(img.flx_choice_item_list[i].second, P(SharedDefs::StrFormat("c%d.bin", i % 4)));
    }
    EXPECT_EQ(img.flxchoc_allow_getattr_dbg, 1);
}

// Pair 1 is absent, so pair 2 is never read even though it is complete.
TEST_F(ChipIdChoiceTest, OrderedListEndsAtTheFirstGap) {
    EXPECT_EQ(Load(std::string(kOrdered) +
                   "filepath = c0.bin\nindex0_chipid = A\nfilepath2 = c2.bin\nindex2_chipid = C\n"),
              0);
    EXPECT_EQ(img.flx_choice_item_list, (Entries{{"A", P("c0.bin")}}));
}

// A filepath1 without index1_chipid is refused, and the validity of each key is logged. A lone
// first filepath is refused with its own message.
TEST_F(ChipIdChoiceTest, OrderedUnpairedKeys) {
    EXPECT_EQ(Load(std::string(kOrdered) + "filepath = c0.bin\nindex0_chipid = A\nfilepath1 = c1.bin\n"),
              ParameterError);
    EXPECT_TRUE(lines.Has(Level::Error, "[flexfile0]filepath1, valid(1) "));
    EXPECT_TRUE(lines.Has(Level::Error, "[flexfile0]index1_chipid, valid(0) "));
    EXPECT_TRUE(lines.Has(Level::Error, "[flexfile0]filepath1, [flexfile0]index1_chipid config not paired "));

    img.ClrAllChoiceInfo();
    EXPECT_EQ(Load(std::string(kOrdered) + "filepath = c0.bin\n"), ParameterError);
    EXPECT_TRUE(lines.Has(Level::Error, "flexname [flexfile0],1st choice key, filepath: exist(1), "
                                        "chipid_for_filepath exist(0), config not valid"));
}

// Both files are missing, so the size is 0 and each missing file is logged at error level, yet the
// load returns 0.
TEST_F(ChipIdChoiceTest, OrderedFilesAllMissingGiveSizeZero) {
    EXPECT_EQ(Load(std::string(kOrdered) + "filepath = x0.bin\nindex0_chipid = A\nfilepath1 = x1.bin\n"
                                           "index1_chipid = B\nindex1_compseq = zz\n"),
              0)
        << "the compare sequence of a missing file is not checked";
    EXPECT_EQ(img.flx_choice_item_list, (Entries{{"A", P("x0.bin")}, {"B", P("x1.bin")}}));
    EXPECT_EQ(img.choice_universal_data_size, 0);
    EXPECT_TRUE(lines.Has(Level::Error, "flexname flexfile0,file:" + P("x1.bin") + " not exist"));
}

// entries counts the pairs appended before the refusal. A mix of existing and missing files is
// refused in either order. short.bin has 3 bytes against a universal size of 4. Sequence 0:10
// fails on c1.bin, which starts with 0x11, giving FileCheckErr. Position 9 lies past a 4-byte
// file, giving ParameterError before any pair is kept.
TEST_F(ChipIdChoiceTest, OrderedRefusals) {
    struct Case {
        const char* body;
        int result;
        const char* line;
        std::size_t entries; // appended before the refusal
    } cases[] = {
        {"filepath = c0.bin\nindex0_chipid = A\nfilepath1 = x1.bin\nindex1_chipid = B\n", ParameterError,
         "flexname flexfile0, one file not exist, but the other exist.", 1},
        {"filepath = x0.bin\nindex0_chipid = A\nfilepath1 = c1.bin\nindex1_chipid = B\n", ParameterError,
         "flexname flexfile0, one file not exist, but the other exist.", 1},
        {"filepath = c0.bin\nindex0_chipid = A\nfilepath1 = short.bin\nindex1_chipid = B\n", ParameterError,
         "[flexfile0]filepath1=short.bin,file size not equal to choice universal size", 1},
        {"filepath = c0.bin\nindex0_chipid = A\nfilepath1 = c1.bin\nindex1_chipid =\n", ParameterError,
         "[flexfile0]index1_chipid empty, not valid", 1},
        {"filepath = c0.bin\nindex0_chipid = A\nindex0_compseq = 0:10;3:EE\nfilepath1 = c1.bin\n"
         "index1_chipid = B\nindex1_compseq = 0:10\n",
         FileCheckErr, "[flexfile0]index1_compseq=0:10, CompSeqFlxChocFile failed(0x1001) ", 1},
        {"filepath = c0.bin\nindex0_chipid = A\nindex0_compseq = 9:00\n", ParameterError,
         "[flexfile0]index0_compseq=9:00, CompSeqFlxChocFile failed(0x2) ", 0},
    };
    for (const auto& c : cases) {
        // Both the image and the captured lines are cleared so each row starts alone.
        img.ClrAllChoiceInfo();
        lines.Clear();
        EXPECT_EQ(Load(std::string(kOrdered) + c.body), c.result) << c.body;
        EXPECT_TRUE(lines.Has(Level::Error, c.line)) << c.line;
        EXPECT_EQ(img.flx_choice_item_list.size(), c.entries) << c.body;
    }
}

// --- compare sequence --------------------------------------------------------

TEST_F(ChipIdChoiceTest, CompareSeqTakesTheFirstMatchingPair) {
    // c1.bin starts with 0x11 and ends with 0xEE: pairs 1 and 2 both match.
    EXPECT_EQ(Load(std::string(kCompare) + "filepath = c1.bin\n"
                                           "index0_chipid = A\nindex0_compseq = 0:10\n"
                                           "index1_chipid = B\nindex1_compseq = 0:11\n"
                                           "index2_chipid = C\nindex2_compseq = 3:EE\n"),
              0);
    // The one filepath is checked against the pairs in order. Pair 0 (0x10) fails and pair 1
    // (0x11) matches, so B is kept, although pair 2 (3:EE) would match too.
    EXPECT_EQ(img.flx_choice_item_list, (Entries{{"B", P("c1.bin")}}));
    EXPECT_EQ(img.choice_universal_data_size, 4);
}

// Pair 2 has no compseq, so the pair list ends there with an info line. Pair 3, which would match
// c2.bin's first byte 0x12, is never tried, and pairs 0 and 1 do not match.
TEST_F(ChipIdChoiceTest, CompareSeqPairListEndsAtAnIncompletePair) {
    EXPECT_EQ(Load(std::string(kCompare) + "filepath = c2.bin\n"
                                           "index0_chipid = A\nindex0_compseq = 0:10\n"
                                           "index1_chipid = B\nindex1_compseq = 0:11\n"
                                           "index2_chipid = C\n"
                                           "index3_chipid = D\nindex3_compseq = 0:12\n"),
              ParameterError)
        << "pair 3 lies after the end of the list";
    EXPECT_TRUE(lines.Has(Level::Info, "flexname [flexfile0], idx 2 index_chipid_x_valid(1), "
                                       "index_compseq_x_valid(0), break"));
    EXPECT_TRUE(lines.Has(Level::Error, "flexname flexfile0,file:" + P("c2.bin") + " exist, compseq not found"));
    EXPECT_TRUE(img.flx_choice_item_list.empty());
}

// In compare mode a missing file gets one entry with FlxChocNoChipId and size 0. This value must
// not equal "0", so it cannot be mistaken for a chip id of 0.
TEST_F(ChipIdChoiceTest, CompareSeqMissingFileGetsNoChipId) {
    EXPECT_EQ(Load(std::string(kCompare) + "filepath = gone.bin\nindex0_chipid = A\nindex0_compseq = 0:10\n"), 0);
    ASSERT_EQ(img.flx_choice_item_list.size(), 1u);
    EXPECT_EQ(img.flx_choice_item_list[0].first, SetupArgs::FlxChocNoChipId);
    EXPECT_NE(img.flx_choice_item_list[0].first, "0") << "equals no chip id text";
    EXPECT_EQ(img.flx_choice_item_list[0].second, P("gone.bin"));
    EXPECT_EQ(img.choice_universal_data_size, 0);
}

// In compare mode the first pair must have both keys.
TEST_F(ChipIdChoiceTest, CompareSeqNeedsTheFirstPair) {
    EXPECT_EQ(Load(std::string(kCompare) + "filepath = c0.bin\nindex0_chipid = A\n"), ParameterError);
    EXPECT_TRUE(lines.Has(Level::Error, "flexname [flexfile0],1st index_chipid_x_valid(1), "
                                        "index_compseq_x_valid(0), config not valid"));
}

// --- mode --------------------------------------------------------------------

TEST_F(ChipIdChoiceTest, ModeMissingOrUnknown) {
    // With no mode key the section is refused before any pair is read.
    EXPECT_EQ(Load("filepath = c0.bin\nindex0_chipid = A\n"), ParameterError);
    EXPECT_TRUE(lines.Has(Level::Error, "LoadFlxChoiceInfo flexname flexfile0,select_chipid_mode not exist"));

    EXPECT_EQ(Load("select_chipid_mode = File_ChipId_By_Ordered_Index\nfilepath = c0.bin\nindex0_chipid = A\n"),
              ParameterError);
    EXPECT_TRUE(lines.Has(Level::Error, "LoadFlxChoiceInfo flexname flexfile0,select_chipid_mode "
                                        "File_ChipId_By_Ordered_Index Error, not match"));
    EXPECT_TRUE(lines.Has(Level::Error,
                          "Set select_chipid_mode to file_chipid_by_ordered_index or file_chipid_by_compare_seq"));
    // A refused mode leaves the stored mode empty.
    EXPECT_EQ(img.select_chipid_mode, "");

    conf = Conf("[flexfile0]\nfilepath = c0.bin\n");
    img.select_chipid_mode = SetupArgs::FlxChocModeCompareSeq;
    // The ordered loader, called on its own, checks the mode stored in img and refuses the compare
    // mode.
    EXPECT_EQ(SetupArgs::LoadFlxChocByOrderedIndex(args, conf, img), ParameterError);
    EXPECT_TRUE(lines.Has(Level::Error, "LoadFlxChocByOrderedIndex flexname flexfile0,select_chipid_mode not valid"));
}

} // namespace
