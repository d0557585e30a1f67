// The README's host reads, built against the public headers alone: on a
// simulated board each read-back file holds what the board holds, and the
// README shows the very lines that ran.
#include "PublicHeadersOnly.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "BurnCore/DoMain.h"
#include "HostReads.h"
#include "Journal/Paths.h"
#include "SharedDefs/ParaArgs.h"
#include "TestSupport/SimBoardProcess.h"
#include "TestSupport/TempDir.h"

namespace {

namespace fs = std::filesystem;

// A missing file reads as an empty string, which then fails the comparison.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Bytes(const std::vector<std::uint8_t>& v, std::size_t at, std::size_t len) {
    // A region too short for the range gives "", so the comparison fails instead of reading past
    // the vector.
    if (v.size() < at + len) return "";
    return {v.begin() + static_cast<std::ptrdiff_t>(at), v.begin() + static_cast<std::ptrdiff_t>(at + len)};
}

// The current folder for a scope: the reads write their files there.
class InFolder {
public:
    // The old folder is captured before the switch. ReadLine0 writes mem.bin, uuid.bin and
    // flash.bin by relative name, so they land in the temporary folder.
    explicit InFolder(const std::string& dir) : was_(fs::current_path()) { fs::current_path(dir); }
    ~InFolder() { fs::current_path(was_); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    fs::path was_;
};

TEST(HostReads, TheReadmesCallsReadWhatTheBoardHolds) {
    // The same 16 bytes the board is given in hex on the next line.
    const std::vector<std::uint8_t> uuid = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                            0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    TestSupport::SimBoardProcess board({"--uuid", "00112233445566778899AABBCCDDEEFF"});
    TestSupport::TempDir dir;
    std::string body(0x20000, '\0');
    // 128 KB, matching the block read's length. The i / 251 term breaks the 256-byte period: for
    // example, i = 1 gives 13, and i = 251 gives 3264 mod 256 = 192. A read from the wrong offset
    // therefore shows up.
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 13 + i / 251);
    dir.Write("system.bin", body);
    dir.Write("agentboot.bin", std::string(3000, 'a'));
    dir.Write("PRMgrCfg.json", "{\"product_sets\": []}");
    // The system image is burned at 0x840000, the address every read in ReadLine0 starts from.
    dir.Write("config.ini", "[config]\nlinenum = 1\nline_0_com = " + board.Port() +
                                "\n[bootloader]\nblloadskip = 1\n"
                                "[system]\nsyspath = system.bin\nburnaddr = 0x840000\n"
                                "[control]\nexternreset = dummy\n"
                                "[storage_cfg]\nopt_storage_list = ap_flash\n");
    Journal::SetToolDir(dir.Path());
    {
        // The scope restores the current folder before the tool folder is cleared.
        const InFolder here(dir.Path());
        SharedDefs::CmdArgs cfg;
        cfg.cfgfile = dir.Path("config.ini");
        ASSERT_EQ(BurnCore::do_main("setcfgfile", cfg), 0);
        SharedDefs::CmdArgs load;
        ASSERT_EQ(BurnCore::do_main("loadpara", load), 0);
        SharedDefs::CmdArgs burn;
        burn.lineid = 0;
        // The burn puts the body on the board first, so that the reads have known content to
        // return.
        ASSERT_EQ(BurnCore::do_main("burn", burn), 0);
        EXPECT_EQ(HostReads::ReadLine0(), 0);
    }
    Journal::SetToolDir(std::nullopt);
    board.Stop();
    // gtest evaluates the streamed message only when the expectation fails, so front() is never
    // called on an empty list.
    EXPECT_TRUE(board.Violations().empty()) << board.Violations().front().dump();
    std::size_t blockReads = 0;
    for (const auto& e : board.Events("command")) blockReads += e["cmd"] == "blockread";
    // 0x20000 bytes divided into 0x10000-byte blocks makes two reads.
    EXPECT_EQ(blockReads, 2u) << "128 KB go in two 64 KB blocks";
    const auto flash = board.Region("ap_flash");
    // Region byte 0x40000 is taken as address 0x840000, so the region starts at 0x800000.
    ASSERT_EQ(Bytes(flash, 0x40000, body.size()), body) << "the burn put the body at 0x840000";
    // memread asked for 0x100 bytes from the body's start.
    EXPECT_EQ(Slurp(dir.Path("mem.bin")), body.substr(0, 0x100));
    EXPECT_EQ(Slurp(dir.Path("flash.bin")), body);
    EXPECT_EQ(Slurp(dir.Path("uuid.bin")), std::string(uuid.begin(), uuid.end()));
}

// The README's block is these lines, as a host writes them at the left margin.
TEST(HostReads, TheReadmeShowsTheLinesThatRan) {
    std::istringstream header(Slurp(BURN_HOST_READS_PATH));
    std::string block;
    bool in = false;
    for (std::string line; std::getline(header, line);) {
        if (line.find("README host reads end") != std::string::npos) break;
        // The header's four-space indent is stripped, because the README shows the lines at the
        // left margin.
        if (in) block += (line.rfind("    ", 0) == 0 ? line.substr(4) : line) + "\n";
        if (line.find("README host reads begin") != std::string::npos) in = true;
    }
    ASSERT_FALSE(block.empty());
    // The block must appear whole, inside a cpp code fence.
    EXPECT_NE(Slurp(BURN_README_PATH).find("```cpp\n" + block + "```\n"), std::string::npos)
        << "the README does not show:\n" << block;
}

} // namespace
