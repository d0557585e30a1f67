// The dispatcher: mode choice, failures and the port's read timeout.
#include "ProbeFixture.h"
#include "SharedDefs/ErrorCodes.h"

namespace RomProbeTest {
namespace {

using namespace SharedDefs;

// A 3 s timeout that each test checks is restored after the run.
class Dispatcher : public ProbeLine {
protected:
    Dispatcher() { port->SetTimeout(Seconds(3)); }
};

// Modes 0, 3 and -1 return BootSyncDetFailErr after a single start line and never touch the
// timeout.
TEST_F(Dispatcher, UnknownModesRunNothing) {
    for (int mode : {0, 3, -1}) {
        args.detect = mode;
        logs.clear();
        EXPECT_EQ(engine.RomProbeProc(args), BootSyncDetFailErr);
        EXPECT_EQ(logs.lines().size(), 1u);
        EXPECT_TRUE(logs.Contains("RomProbeProc start "));
        EXPECT_EQ(port->GetTimeout(), Seconds(3));
    }
}

// The closed port makes mode 1 throw. The exception is caught as a failure, and the 3 s timeout is
// put back.
TEST_F(Dispatcher, PortFailureInAModeRestoresTheReadTimeout) {
    args.detect = 1;
    port->Close(); // the watch sets 1.25 s, then fails on the port
    EXPECT_EQ(engine.RomProbeProc(args), BootSyncDetFailErr);
    EXPECT_TRUE(logs.Contains("RomProbeProc except"));
    EXPECT_EQ(port->GetTimeout(), Seconds(3));
}

// A run starts from Reset: the first probe uses 0xC1 despite testbyte_seq 0xD0, and the stale
// recvbuf ends empty.
TEST_F(Dispatcher, RunStartsFromAResetEngineAndRestoresTheTimeout) {
    args.detect = 2;
    engine.testbyte_seq = 0xD0;
    engine.recvbuf = {1, 2};
    port->ExpectWrite(Probe(0xC1)).Reply(Answer(0xC1));
    port->ExpectWrite(kPreamble);
    port->ExpectWrite(kPreamble).Reply(kEstablished);
    EXPECT_EQ(engine.RomProbeProc(args), 0);
    EXPECT_TRUE(engine.recvbuf.empty());
    EXPECT_EQ(port->GetTimeout(), Seconds(3));
}

// A missing port is caught and logged as an exception rather than dereferenced unchecked.
TEST_F(Dispatcher, NoPortIsAFailureNotACrash) {
    args.detect = 2;
    args.ser.reset();
    EXPECT_EQ(engine.RomProbeProc(args), BootSyncDetFailErr);
    EXPECT_TRUE(logs.Contains("RomProbeProc except"));
}

} // namespace
} // namespace RomProbeTest
