#pragma once
// What the manager's tests share: a line stand-in with settable secure
// state, a manager on a manual clock, a scripted port in the parameter
// record, and the frames the manager must write.
#include <filesystem>
#include <memory>

#include "LoaderCalls/LPCCmd.h"
#include "LoaderCalls/LPCManage.h"
#include "LoaderCalls/MemCells.h"
#include "LpcFixture.h"
#include "TestSupport/ScriptedPort.h"

namespace LoaderCalls::Testing {

// Runs the rest of a scope in another working folder: some read-back names
// are relative by design.
class InFolder {
public:
    explicit InFolder(const std::string& dir) : back(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~InFolder() { std::filesystem::current_path(back); }

private:
    std::filesystem::path back;
};

class FakeLine final : public LpcLineParent {
public:
    const std::string& GetModName() const override { return name; }
    int ChkSecDldCfgSup() override { return cfgSup; }
    int ChkSecDldLastNegoSuc() override { return negoSuc; }
    int ChkLastNegoRspSecMd() override { return secMd; }
    std::uint8_t GetLPCSecCIDV() override { return 0x5A; }
    std::uint8_t GetLPCSecNCIDV() override { return 0xA5; }

    std::string name = "Thread3";
    int cfgSup = 0, negoSuc = 0, secMd = 0;
};

class MgrTest : public LpcTest {
protected:
    MgrTest() {
        port = std::make_shared<TestSupport::ScriptedPort>(clock, "/dev/ttyFAKE0", 115200, SharedDefs::Seconds(1));
        port->Open();
        args.ser = port;
        args.LineId = 3;
    }

    // The frame the manager writes for cmd with this payload.
    Bytes Frame(std::uint8_t cmd, const Bytes& data, std::uint8_t seq = 0) {
        LPCCmd c(mgr);
        c.Reset();
        c.SetCommand(cmd);
        c.Sequence = seq;
        c.Data = data;
        c.Lenth = data.size();
        return c.CmdBytes();
    }
    // An accepted reply to cmd carrying data, with the pair in force.
    Bytes Ack(std::uint8_t cmd, const Bytes& data = {}, std::uint8_t seq = 0) {
        const bool sec = line.cfgSup && line.negoSuc && line.secMd && cmd != LpcSecDldCtxNego;
        return ReplyFrame(cmd, seq, sec ? 0x5A : 0x4C, sec ? 0xA5 : 0xB3, 0, data);
    }
    Bytes Nack(std::uint8_t cmd, std::uint32_t code, std::uint8_t seq = 0) {
        Bytes c;
        SharedDefs::PutLe32(c, code);
        return ReplyFrame(cmd, seq, 0x4C, 0xB3, 1, c);
    }
    // One exchange: the frame, then the reply.
    void Expect(std::uint8_t cmd, const Bytes& data, const Bytes& reply) {
        port->ExpectWrite(Frame(cmd, data));
        port->Reply(reply);
    }
    // A 300-byte read at 0x20000 into path: two pieces, 240 bytes of 1 and
    // then lastLen bytes of 2 where 60 are asked for.
    void ExpectRead300(const std::string& path, std::size_t lastLen) {
        args.memaddr = 0x20000;
        args.memlen = 300;
        args.memrbf = path;
        LPCMemRdCell a, b;
        a.Assign(0x20000, 240);
        b.Assign(0x20000 + 240, 60);
        Expect(LpcMemRead, a.to_bytes(), Ack(LpcMemRead, Bytes(240, 1)));
        Expect(LpcMemRead, b.to_bytes(), Ack(LpcMemRead, Bytes(lastLen, 2)));
    }
    double Now() const { return clock.Now().count(); }

    TestSupport::ManualClock clock;
    FakeLine line;
    LPCManage mgr{line, clock};
    std::shared_ptr<TestSupport::ScriptedPort> port;
    SharedDefs::ParaArgs args;
};

} // namespace LoaderCalls::Testing
