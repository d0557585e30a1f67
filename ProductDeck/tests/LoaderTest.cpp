/*
 * Tests ProductDeckClass::LoadPrMgrCfg on fixture files, with the test data folder set as the tool
 * folder. For each faulty file they check the return code, the products left in the frame and a
 * log line. They also check the refusal TakeConfigRefusal hands out: its code, text beginning with
 * the file path, and a remedy hint. Further tests cover missing paths and folders, the fields of
 * fully loaded products, duplicate keys, loads adding to a filled frame, and the texts
 * ParseHexText accepts and refuses.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "HexText.h"
#include "ProductDeck/ProductDeckClass.h"
#include "SharedDefs/ConfigRefusal.h"
#include "SharedDefs/ErrorCodes.h"
#include "TestSupport.h"

using namespace ProductDeck;
using namespace ProductDeckTest;

namespace {

class LoaderTest : public ::testing::Test {
protected:
    ToolDirScope tool{BURN_TEST_DATA};

    // The loader takes its path from prmgrcfg_path_para. Products go into the frame member, which
    // keeps them across calls until reset.
    int Load(const std::string& path) {
        SharedDefs::ParaArgs args;
        args.prmgrcfg_path_para = path;
        return frame.LoadPrMgrCfg(args);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& kv : frame.product_dict) out.push_back(kv.first);
        return out;
    }

    ProductDeckClass frame;
};

struct FileCase {
    const char* file;
    int ret;
    std::vector<std::string> products; // what stays in the frame
    const char* log;                   // a line the refusal must write
};

TEST_F(LoaderTest, FileLevelResults) {
    using namespace SharedDefs;
    // Products loaded before a fault stay in the frame. dup_product keeps A and B, and no_specific
    // keeps A, while faults in a file's first product leave nothing.
    const FileCase cases[] = {
        {"empty_sets.json", 0, {}, nullptr},
        {"no_sets.json", ParameterError, {}, "LoadPrMgrCfg product_sets not exist"},
        {"syntax_error.json", FileCheckErr, {}, "LoadPrMgrCfg except, path "},
        {"bom.json", FileCheckErr, {}, "byte-order mark"},
        {"top_array.json", FileCheckErr, {}, "LoadPrMgrCfg except, path "},
        {"bad_utf8.json", FileCheckErr, {}, "UTF-8"},
        {"nul_then_second.json", FileCheckErr, {}, "a NUL byte at byte 20"},
        {"after_document.json", FileCheckErr, {}, "bytes after the JSON value, from byte 21"},
        {"dup_product.json", ParameterError, {"A", "B"}, "LoadPrMgrCfg LoadProdItem duplicated product A"},
        {"no_specific.json", ParameterError, {"A"}, "LoadProdItem specific_info not exist"},
        {"no_uart.json", ParameterError, {}, "LoadProdItem key base_uart_config_file not exist"},
        {"no_usb.json", ParameterError, {}, "LoadProdItem key base_usb_config_file not exist"},
        {"key_case.json", ParameterError, {}, "LoadProdItem prod_name key not exist "},
        {"empty_base_ini.json", ParameterError, {}, "LoadBaseIniCfg failed, base_cfg_file_path() not exist"},
        {"basedir_off.json", ParameterError, {}, "/data/local.ini) not exist"},
        {"ef_names.json", 0, {"A"}, nullptr},
        {"ef_name_16.json", ParameterError, {}, "LoadStorageItem EF stor name len large then 15, nameEF0123456789abcd"},
        {"hex_number.json", ParameterError, {}, "LoadStorageItem except, storage  AP "},
        {"hex_bad.json", ParameterError, {}, "\n A fatal error occurred: "},
        {"stor_no_name.json", ParameterError, {}, "LoadStorageItem NAME not exist, keys "},
        {"stor_no_size.json", ParameterError, {}, "LoadStorageItem BASE_SIZE not exist"},
        {"dup_storage.json", ParameterError, {}, "LoadProdItem duplicated storage EF"},
        {"storage_not_array.json", FileCheckErr, {}, "LoadPrMgrCfg except"},
        {"name_not_text.json", FileCheckErr, {}, "LoadPrMgrCfg except"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Loads add to the frame, so each case starts from an empty one.
        frame.reset();
        LogCapture cap;
        EXPECT_EQ(Load(FixturePath(c.file)), c.ret);
        EXPECT_EQ(Names(), c.products);
        if (c.log) {
            EXPECT_TRUE(cap.Has(c.log)) << cap.Text();
        }
        // A caught thrown error adds a critical line with its own text.
        const bool thrown = c.ret == FileCheckErr || std::string(c.file).rfind("hex_", 0) == 0;
        EXPECT_EQ(cap.Has(Journal::Level::Critical, "\n A fatal error occurred: "), thrown) << cap.Text();
    }
}

// A file the read gives up on, or whose content it refuses, leaves its fault
// and what to write for the command's closing line: the file named, the
// product and place in it, the key standing where one is missing, the remedy.
TEST_F(LoaderTest, AFaultyFileLeavesItsFaultAndWhatToWrite) {
    // Each case checks four things: the refusal's code equals the return, its text starts with the
    // fixture path, the text contains the fault, and the hint contains the remedy.
    const struct {
        const char* file;
        int ret;
        std::string text, hint;
    } cases[] = {
        {"sets_number.json", SharedDefs::FileCheckErr, "\"product_sets\" is not an array",
         "write \"product_sets\" as an array of objects: [{...}, ...], or [] for none"},
        {"no_sets.json", SharedDefs::ParameterError, "has no \"product_sets\"", "give the file \"product_sets\""},
        {"name_not_text.json", SharedDefs::FileCheckErr, "\"prod_name\" is not a text",
         "write \"prod_name\" as a text in double quotes"},
        {"storage_not_array.json", SharedDefs::FileCheckErr, "\"storage_info\" is not an array",
         "write \"storage_info\" as an array"},
        {"top_array.json", SharedDefs::FileCheckErr, "top level of the file is not an object",
         "write the file as one JSON object"},
        {"bom.json", SharedDefs::FileCheckErr, "byte-order mark", "without a byte-order mark"},
        {"syntax_error.json", SharedDefs::FileCheckErr, "parse error", "mend the JSON at the place named"},
        // The parser would stop at the NUL and load the first document.
        {"nul_then_second.json", SharedDefs::FileCheckErr, ": a NUL byte at byte 20", "remove the NUL byte"},
        {"after_document.json", SharedDefs::FileCheckErr, ": bytes after the JSON value, from byte 21",
         "remove what follows the JSON value from byte 21"},
        {"key_case.json", SharedDefs::ParameterError,
         ": the product at position 1 of \"product_sets\": no \"prod_name\" (\"Prod_Name\" stands there: a typo?)",
         "rename \"Prod_Name\" to \"prod_name\" (keys match with their case)"},
        {"no_specific.json", SharedDefs::ParameterError, ": product \"B\": no \"specific_info\"",
         "give the product \"specific_info\": an object, {} when it sets nothing"},
        {"no_uart.json", SharedDefs::ParameterError, ": product \"A\": no \"base_uart_config_file\"",
         "give the product \"base_uart_config_file\": the path of its base configuration file"},
        {"empty_base_ini.json", SharedDefs::ParameterError, ": product \"A\": \"base_uart_config_file\" is empty",
         "give the product \"base_uart_config_file\""},
        {"basedir_off.json", SharedDefs::ParameterError, "/data/local.ini, which does not exist",
         "check the path: a relative one starts at the tool folder"},
        {"dup_product.json", SharedDefs::ParameterError, ": product \"A\" is given twice",
         "give each product a \"prod_name\" of its own"},
        {"dup_storage.json", SharedDefs::ParameterError, ": product \"A\": storage \"EF\" is given twice",
         "give each storage of a product once"},
        {"stor_no_name.json", SharedDefs::ParameterError,
         ": product \"A\": a storage item: no \"NAME\" (\"name\" stands there: a typo?)",
         "rename \"name\" to \"NAME\""},
        {"stor_no_size.json", SharedDefs::ParameterError, ": product \"A\": storage \"AP\": no \"BASE_SIZE\"",
         "give each storage item \"NAME\", \"BASE_LNA\" and \"BASE_SIZE\""},
        {"ef_name_16.json", SharedDefs::ParameterError,
         ": product \"A\": storage name \"EF0123456789abcd\" is longer than 15 characters",
         "at most 15 characters"},
        {"hex_bad.json", SharedDefs::ParameterError,
         ": product \"A\": storage \"AP\": invalid literal for hex text: '0x40_0000'", "as hexadecimal numbers"},
        {"hex_number.json", SharedDefs::ParameterError, ": product \"A\": storage \"AP\": \"BASE_LNA\" is not a text",
         "write \"BASE_LNA\" as a text in double quotes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Discards any refusal left from before, so the later take sees this load's.
        SharedDefs::TakeConfigRefusal();
        frame.reset();
        EXPECT_EQ(Load(FixturePath(c.file)), c.ret);
        const SharedDefs::ConfigRefusal refused = SharedDefs::TakeConfigRefusal();
        EXPECT_EQ(refused.code, c.ret);
        EXPECT_EQ(refused.text.rfind(FixturePath(c.file), 0), 0u) << refused.text;
        EXPECT_NE(refused.text.find(c.text), std::string::npos) << refused.text;
        EXPECT_NE(refused.hint.find(c.hint), std::string::npos) << refused.hint;
    }
}

// A missing file and a folder both return FileNotExistErr, each with its own warning. A default
// ParaArgs with no path returns the same.
TEST_F(LoaderTest, MissingOrFolderPathIsNotOpened) {
    LogCapture cap;
    EXPECT_EQ(Load(FixturePath("absent.json")), SharedDefs::FileNotExistErr);
    EXPECT_EQ(Load(DataPath("prmgr")), SharedDefs::FileNotExistErr);
    EXPECT_TRUE(cap.Has(Journal::Level::Warning, "LoadPrMgrCfg fail,  " + DataPath("prmgr") + " is a folder"));
    EXPECT_TRUE(cap.Has(Journal::Level::Warning, "LoadPrMgrCfg fail,  " + FixturePath("absent.json") + " not exist"));
    EXPECT_EQ(frame.LoadPrMgrCfg(SharedDefs::ParaArgs{}), SharedDefs::FileNotExistErr) << "no path given";
}

// The bom.json bytes load once the three-byte mark is cut off, so the mark alone caused the
// refusal.
TEST_F(LoaderTest, WithoutByteOrderMarkTheSameBytesLoad) {
    TempDir tmp;
    const std::string bytes = ReadString(FixturePath("bom.json"));
    ASSERT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(Load(tmp.Write("plain.json", bytes.substr(3))), 0);
}

// Relative paths resolve against the product file's prmgr folder for keys listed in
// file_basedir_keys_list, and against the tool folder otherwise. For P1, base_uart_config_file is
// listed and gives prmgr/local.ini. base_usb_config_file is not listed and gives the tool folder's
// ini/usb.ini.
TEST_F(LoaderTest, FullProductRecords) {
    ASSERT_EQ(Load(FixturePath("full.json")), 0);
    ASSERT_EQ(Names(), (std::vector<std::string>{"P1", "P2", "P3", "P4"}));
    const std::string prmgrDir = DataPath("prmgr");
    const std::string tool = BURN_TEST_DATA;

    auto p1 = frame.GetSelProd("P1");
    EXPECT_EQ(p1->GetPrMgrCfgFile(), FixturePath("full.json"));
    EXPECT_EQ(p1->file_basedir_keys_list, (std::vector<std::string>{"base_uart_config_file", "format_path"}));
    EXPECT_EQ(p1->storage_dict.keys(), (std::vector<std::string>{"AP", "EF", "CP", "EFID01"}));
    EXPECT_EQ(p1->GetOptStor("ap_flash")->GetBaseLNA(), 0x800000);
    EXPECT_EQ(p1->GetOptStor("ap_flash")->GetSize(), 0x400000);
    EXPECT_EQ(p1->GetOptStor("EF")->GetSize(), 0x1000);
    EXPECT_EQ(p1->GetOptStor("cp_flash")->GetBaseLNA(), 0x8800000);
    EXPECT_EQ(p1->GetOptStor("cp_flash")->GetSize(), 0x100000);
    EXPECT_EQ(p1->GetOptStor("EFID01")->GetBaseLNA(), 0x20000000);
    EXPECT_EQ(p1->GetApSpecImg(), "bootloader  system") << "kept uncut";
    EXPECT_EQ(p1->GetCpSpecImg(), "cp_system");
    EXPECT_EQ(p1->GetFmtPath(), prmgrDir + "/fmt/dir");
    EXPECT_EQ(p1->GetBaseUartCfgPath(), prmgrDir + "/local.ini");
    EXPECT_EQ(p1->GetBaseUsbCfgPath(), tool + "/ini/usb.ini");

    auto p2 = frame.GetSelProd("P2");
    EXPECT_TRUE(p2->storage_dict.empty());
    EXPECT_EQ(p2->GetFmtPath(), "/opt/fmt/../fmt") << "an absolute path is used as written";
    EXPECT_EQ(p2->GetBaseUsbCfgPath(), tool + "/ini") << "a folder passes";

    auto p3 = frame.GetSelProd("P3");
    EXPECT_EQ(p3->file_basedir_keys_list, (std::vector<std::string>{"base_uart_config_file", " format_path"}));
    EXPECT_EQ(p3->GetBaseUartCfgPath(), prmgrDir + "/local.ini");
    EXPECT_EQ(p3->GetFmtPath(), tool + "/fmt") << "\" format_path\" names no key";

    auto p4 = frame.GetSelProd("P4");
    // P4 gives no format path or AP image, so both read as empty and its key list is empty.
    EXPECT_EQ(p4->GetFmtPath(), "");
    EXPECT_EQ(p4->GetApSpecImg(), "");
    EXPECT_TRUE(p4->file_basedir_keys_list.empty());

    // Product lookup matches names with their case.
    EXPECT_EQ(frame.GetSelProd("p1"), nullptr);
    EXPECT_EQ(frame.GetLoadStat(), 0) << "the loader leaves the bookkeeping alone";
    EXPECT_EQ(frame.GetPrMgrCfgFile(), "");
}

// In dup_keys.json the last value of a repeated key wins. Only product "last" remains, and its EF
// base is 0x30. In ef_names.json, EF0123456789abc is 15 characters and passes. The other two names
// are longer but pass because they do not start with upper-case EF. ef_name_16's 16-character EF
// name is refused.
TEST_F(LoaderTest, LastDuplicateKeyWinsAndNamesKeepTheirLimits) {
    ASSERT_EQ(Load(FixturePath("dup_keys.json")), 0);
    ASSERT_EQ(Names(), std::vector<std::string>{"last"});
    EXPECT_EQ(frame.GetSelProd("last")->GetOptStor("EF")->GetBaseLNA(), 0x30);

    frame.reset();
    ASSERT_EQ(Load(FixturePath("ef_names.json")), 0);
    EXPECT_EQ(frame.GetSelProd("A")->storage_dict.keys(),
              (std::vector<std::string>{"EF0123456789abc", "NOT_EF_0123456789ab", "ef0123456789abcdefgh"}));
}

// A second load of the same file finds "last" already present and is refused as a duplicate,
// leaving one entry.
TEST_F(LoaderTest, LoadAddsToWhatTheFrameHolds) {
    ASSERT_EQ(Load(FixturePath("dup_keys.json")), 0);
    EXPECT_EQ(Load(FixturePath("dup_keys.json")), SharedDefs::ParameterError) << "a name already loaded repeats";
    EXPECT_EQ(Names(), std::vector<std::string>{"last"});
}

// ParseHexText reads hexadecimal with or without 0x or 0X, around whitespace, with a sign before
// the prefix, up to INT64_MAX. These throw: empty or blank text, a bare prefix, inner spaces,
// letters past f, underscores, doubled or misplaced signs, and 8000000000000000, which is one
// above INT64_MAX.
TEST(HexText, AcceptedAndRefusedTexts) {
    const std::pair<const char*, std::int64_t> good[] = {
        {"0x800000", 0x800000}, {"800000", 0x800000}, {" 0X800000 ", 0x800000}, {"\t0xaBcD\n", 0xABCD},
        {"-0x10", -16},         {"+10", 16},          {"0", 0},                  {"0x7fffffffffffffff", INT64_MAX},
    };
    for (const auto& [text, value] : good) EXPECT_EQ(ParseHexText(text), value) << text;
    for (const char* bad : {"", "  ", "0x", "x10", "0x 10", "1 0", "12g", "0x40_0000", "--1", "0x-1", "8000000000000000"})
        EXPECT_ANY_THROW(ParseHexText(bad)) << '"' << bad << '"';
}

} // namespace
