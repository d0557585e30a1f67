#pragma once
// What the loader protocol tests share: a stand-in for the line's manager
// with a manual clock and settable secure state, the component's trace
// switches put back to their load values around every test, and reply
// frames built with their CRC.
#include <gtest/gtest.h>

#include <string>

#include "LoaderCalls/LpcOwner.h"
#include "LoaderCalls/LpcTrace.h"
#include "SharedDefs/Bytes.h"
#include "SharedDefs/FrameCrc.h"
#include "TestSupport/Logging.h"
#include "TestSupport/ManualClock.h"

namespace LoaderCalls::Testing {

using SharedDefs::Bytes;

class FakeOwner final : public LpcOwner {
public:
    const std::string& GetModName() const override { return modName; }
    SharedDefs::Clock& GetClock() override { return clock; }
    int ChkSecDldCfgSup() override {
        asked += "C";
        return cfgSup;
    }
    int ChkSecDldLastNegoSuc() override {
        asked += "N";
        return negoSuc;
    }
    int ChkLastNegoRspSecMd() override {
        asked += "M";
        return secMd;
    }
    std::uint8_t GetSecCIDV() override { return secCid; }
    std::uint8_t GetSecNCIDV() override { return secNcid; }

    std::string modName = "Line7";
    TestSupport::ManualClock clock;
    int cfgSup = 0, negoSuc = 0, secMd = 0;
    std::uint8_t secCid = 0x12, secNcid = 0x34;
    std::string asked; // the secure state questions, in order
};

// Trace switches at their load values before and after each test.
class LpcTest : public ::testing::Test {
protected:
    static void LoadValues() {
        Trace().SetMask(0x30); // TraceCfgRawData and TraceDeltaTimeFlag on
        Trace().SetTestProtocol("");
    }
    void SetUp() override { LoadValues(); }
    void TearDown() override { LoadValues(); }

    FakeOwner owner;
};

// A reply frame: header, data, and the CRC-32 of both (or the given one).
inline Bytes ReplyFrame(std::uint8_t cmd, std::uint8_t seq, std::uint8_t cid, std::uint8_t ncid,
                        std::uint8_t status, const Bytes& data, int lenByte = -1) {
    Bytes f{cmd, seq, cid, ncid, status, static_cast<std::uint8_t>(lenByte < 0 ? data.size() : lenByte)};
    SharedDefs::PutBytes(f, data);
    SharedDefs::PutLe32(f, SharedDefs::crc32(f));
    return f;
}

} // namespace LoaderCalls::Testing
