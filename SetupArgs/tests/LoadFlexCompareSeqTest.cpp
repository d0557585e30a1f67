// Compare sequences checked against a small file of known bytes.
#include "LoadTestSupport.h"
#include "FlexLoaders.h"
#include "SharedDefs/ErrorCodes.h"

namespace {

using namespace cfgload_test;
using Journal::Level;
using SetupArgs::CompSeqFlxChocFile;
using SharedDefs::FileCheckErr;
using SharedDefs::ParameterError;

struct SeqCase {
    const char* seq;
    int result;
    const char* line; // a line that must be logged, or ""
};

// The file has 8 bytes, so valid positions run from 0 to 7.
class CompareSeqTest : public LoaderTest {
protected:
    // 8 bytes; the last one is 0xFF.
    std::string file = dir.Write("choice.bin", Bytes({0x7F, 0x01, 0x02, 0x03, 0xA5, 0x5A, 0x0D, 0xFF}));
};

TEST_F(CompareSeqTest, Table) {
    // A sequence is made of parts separated by ';', each one "position:hex bytes". The position is
    // hex, with an optional 0x or 0X and spaces around it. 7:FF ends at 8, the file size, and
    // passes; 7:FF00 ends at 9 and is refused. 8: is refused even with no bytes, and 0x10 is read
    // as 16. An empty string or a trailing ';' gives a part with no ':'. A mismatch gives
    // FileCheckErr; a bad format gives ParameterError.
    const SeqCase cases[] = {
        {"0:7F", 0, "CompSeqFlxChocFile success"},
        {"0x4:a55a", 0, ""},
        {" 4 :A55A", 0, ""},
        {"0X4:A55a;0:7f", 0, "CompSeqFlxChocFile part[1] 0:7f compare success"},
        // data that ends exactly at the end of the file can be compared
        {"7:FF", 0, "CompSeqFlxChocFile part[0] 7:FF compare success"},
        {"6:0DFF", 0, ""},
        {"0:7F010203A55A0DFF", 0, ""},
        {"5:", 0, ""},
        {"", ParameterError, "CompSeqFlxChocFile[0] compseq list_pair[] failed,  charater : not found"},
        {"0:7F;", ParameterError, "CompSeqFlxChocFile[1] compseq list_pair[] failed,  charater : not found"},
        {"0:7F:00", ParameterError, "CompSeqFlxChocFile[0] compseq list_pair[0:7F:00] failed,  charater : not found"},
        {"8:", ParameterError, "CompSeqFlxChocFile compseq  8:,  part1 start_pos 8 too large"},
        {"0x10:00", ParameterError, "CompSeqFlxChocFile compseq  0x10:00,  part1 start_pos 16 too large"},
        {"7:FF00", ParameterError, "CompSeqFlxChocFile compseq 7:FF00, compare end pos 9 too large"},
        // a negative position names no byte of the file
        {"-1:7F", ParameterError, "CompSeqFlxChocFile compseq  -1:7F,  part1 start_pos hex string, except"},
        {"-0x2:", ParameterError, ""},
        {"zz:7F", ParameterError, "CompSeqFlxChocFile compseq  zz:7F,  part1 start_pos hex string, except"},
        {":7F", ParameterError, ""},
        {"0:7", ParameterError, "CompSeqFlxChocFile compseq 0:7, unhexlify content except"},
        {"0:7F 01", ParameterError, "CompSeqFlxChocFile compseq 0:7F 01, unhexlify content except"},
        {"0:0x7F", ParameterError, ""},
        {"0:7E", FileCheckErr, "CompSeqFlxChocFile pos 0, b'~', real data b'\\x7f', not match"},
        {"6:0D00", FileCheckErr, "CompSeqFlxChocFile pos 6, b'\\r\\x00', real data b'\\r\\xff', not match"},
    };
    for (const auto& c : cases) {
        lines.Clear();
        EXPECT_EQ(CompSeqFlxChocFile(args, file, c.seq), c.result) << "seq [" << c.seq << "]";
        // An empty line field means only the result is checked for that row.
        if (*c.line) {
            EXPECT_TRUE(lines.Contains(c.line)) << "seq [" << c.seq << "] wants: " << c.line;
        }
        // No failing row may log the overall success line.
        if (c.result != 0) {
            EXPECT_FALSE(lines.Contains("CompSeqFlxChocFile success")) << c.seq;
        }
    }
}

TEST_F(CompareSeqTest, StopsAtTheFirstFailingPart) {
    // Parts are compared in order: part 0 passes, part 1 fails at position 4, and part 2 is never
    // compared.
    EXPECT_EQ(CompSeqFlxChocFile(args, file, "0:7F;4:0000;1:01"), FileCheckErr);
    EXPECT_TRUE(lines.Has(Level::Info, "CompSeqFlxChocFile part[0] 0:7F compare success"));
    EXPECT_TRUE(lines.Has(Level::Error, "CompSeqFlxChocFile pos 4, b'\\x00\\x00', real data b'\\xa5Z', not match"));
    EXPECT_FALSE(lines.Contains("part[2]"));
}

TEST_F(CompareSeqTest, MissingOrEmptyFile) {
    const std::string missing = dir.Path("missing.bin");
    // A file that cannot be opened gives FileCheckErr before any part is parsed, so "zz" causes no
    // format error and nothing is logged at error level.
    EXPECT_EQ(CompSeqFlxChocFile(args, missing, "zz"), FileCheckErr) << "no part is examined";
    EXPECT_TRUE(lines.Has(Level::Info, "CompSeqFlxChocFile open " + missing + " fail, file"));
    EXPECT_TRUE(lines.At(Level::Error).empty());

    const std::string empty = dir.Write("empty.bin", "");
    // In an empty file even position 0 is past the end.
    EXPECT_EQ(CompSeqFlxChocFile(args, empty, "0:"), ParameterError);
    EXPECT_TRUE(lines.Contains("start_pos 0 too large"));
}

} // namespace
