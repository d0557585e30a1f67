// The digest gate: cfg.digest, the time rule and the logger mute, with file
// times set by the test and an injected clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "LoadTestSupport.h"
#include "CfgDigest.h"

using namespace SetupArgs;
using namespace cfgload_test;

namespace {

constexpr double kNow = 1700000000.25;
// File times are set and compared in whole seconds.
constexpr double kNowSec = 1700000000;

class LoadDigestGate : public ::testing::Test {
protected:
    TempDir dir;
    std::string cfg = dir.Write("config.ini", "[config]\nbaud = 115200\n");
    std::string digestFile = dir.Path("cfg.digest");
    double now = kNow;
    CfgDigestGate gate{[this] { return digestFile; }, [this] { return now; }};
    void TearDown() override { Para().setOn(); }
};

TEST_F(LoadDigestGate, FirstLoadCreatesDigestFileAndLogsInFull) {
    ParaCapture cap;
    Para().setOff();
    const std::string cur = gate.Run(cfg);
    EXPECT_EQ(cur.size(), 32u);
    EXPECT_EQ(ReadString(digestFile), cur);
    EXPECT_EQ(Para().getOff(), 0);
    EXPECT_EQ(cur, CfgDigestGate::GetCurDigest(cfg));
}

struct AgeCase {
    double age;
    int logOff;
    const char* line;
    bool timesRefreshed;
};

class LoadDigestGateAge : public LoadDigestGate, public ::testing::WithParamInterface<AgeCase> {};

TEST_P(LoadDigestGateAge, FirstUnchangedLoadAsksTheTimeRule) {
    const AgeCase& c = GetParam();
    WriteFile(digestFile, CfgDigestGate::GetCurDigest(cfg));
    SetMtime(digestFile, kNowSec - c.age);
    ParaCapture cap;
    gate.Run(cfg);
    EXPECT_EQ(Para().getOff(), c.logOff);
    EXPECT_TRUE(cap.Has(Journal::Level::Info, c.line) || c.logOff == 1);
    if (c.timesRefreshed)
        EXPECT_DOUBLE_EQ(Mtime(digestFile), kNow);
    else
        EXPECT_DOUBLE_EQ(Mtime(digestFile), kNowSec - c.age);
    EXPECT_TRUE(gate.HisDigestSet());
}

INSTANTIATE_TEST_SUITE_P(Ages, LoadDigestGateAge,
                         ::testing::Values(AgeCase{5, 1, "Log para no need", false},
                                           AgeCase{50, 1, "Log para no need", true},
                                           AgeCase{150, 0, "Log para need", true}));

TEST_F(LoadDigestGate, NoNeedLineIsWrittenBeforeTheMute) {
    WriteFile(digestFile, CfgDigestGate::GetCurDigest(cfg));
    SetMtime(digestFile, kNow - 5);
    ParaCapture cap;
    gate.Run(cfg);
    EXPECT_TRUE(cap.Has(Journal::Level::Info, "Log para no need"));
}

TEST_F(LoadDigestGate, LaterUnchangedLoadsAreQuietWithoutTheTimeRule) {
    gate.Run(cfg);  // changed: writes the digest file
    SetMtime(digestFile, kNowSec - 500);
    gate.Run(cfg);  // first unchanged: asks the rule, full log
    EXPECT_EQ(Para().getOff(), 0);
    SetMtime(digestFile, kNowSec - 500);
    gate.Run(cfg);  // later unchanged: quiet, times untouched
    EXPECT_EQ(Para().getOff(), 1);
    EXPECT_DOUBLE_EQ(Mtime(digestFile), kNowSec - 500);
}

TEST_F(LoadDigestGate, ForeignDigestFileCountsAsChangedAndIsRewritten) {
    for (const std::string& junk : {std::string(), std::string("abc\n"),
                                   CfgDigestGate::GetCurDigest(cfg) + "\n"}) {
        WriteFile(digestFile, junk);
        Para().setOff();
        const std::string cur = gate.Run(cfg);
        EXPECT_EQ(ReadString(digestFile), cur);
        EXPECT_EQ(Para().getOff(), 0);
    }
}

TEST_F(LoadDigestGate, ChangedFilesAreAlwaysLoggedInFull) {
    gate.Run(cfg);
    gate.Run(cfg);  // sets the remembered digest
    const std::string other = dir.Write("other.ini", "[config]\nbaud = 9600\n");
    Para().setOff();
    EXPECT_EQ(gate.Run(other), CfgDigestGate::GetCurDigest(other));
    EXPECT_EQ(Para().getOff(), 0);
    EXPECT_EQ(ReadString(digestFile), CfgDigestGate::GetCurDigest(other));
}

TEST_F(LoadDigestGate, UnreadableConfigurationGivesFixedDigest) {
    EXPECT_EQ(CfgDigestGate::GetCurDigest(dir.Path("missing.ini")), "12345678");
    EXPECT_EQ(CfgDigestGate::GetCurDigest(dir.Path()), "12345678");
}

// The digest file is shared by every process of the tool folder: it is
// replaced whole, so a reader that opened it before sees the old bytes in full
// (never a truncated file), and no temporary file is left behind.
TEST_F(LoadDigestGate, DigestFileIsReplacedWholeNotRewrittenInPlace) {
    WriteFile(digestFile, "old digest bytes");
    std::ifstream held(digestFile, std::ios::binary);
    const std::string cur = gate.Run(cfg);
    EXPECT_EQ(ReadString(digestFile), cur);
    const std::string seen((std::istreambuf_iterator<char>(held)), std::istreambuf_iterator<char>());
    EXPECT_EQ(seen, "old digest bytes");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.Path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"cfg.digest", "config.ini"}));
}

TEST_F(LoadDigestGate, FailedDigestWriteIsLoggedAndTheLoadLogsInFull) {
    digestFile = dir.Path("no-such-folder/cfg.digest");
    ParaCapture cap;
    gate.Run(cfg);
    EXPECT_TRUE(cap.Has(Journal::Level::Info, "UpdateNewDigest fail,  file :" + digestFile));
    EXPECT_EQ(Para().getOff(), 0);
}

} // namespace
