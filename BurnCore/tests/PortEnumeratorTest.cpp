// Hardware id texts and the system listing.
#include <gtest/gtest.h>

#include "setup/PortEnumerator.h"
#include "BurnCore/PortFilter.h"

using namespace BurnCore;

namespace {

TEST(PortHwid, UsbIdsAreFourUpperCaseHexDigits) {
    struct Row {
        int vid, pid;
        std::string serial, hwid;
    } rows[] = {
        {0x6E2F, 0x0001, "", "USB VID:PID=6E2F:0001"},
        {0x0403, 0x6001, "A10K3B", "USB VID:PID=0403:6001 SER=A10K3B"},
        {0xabc, 0xd, "", "USB VID:PID=0ABC:000D"},
    };
    for (const auto& r : rows) EXPECT_EQ(FormatUsbHwid(r.vid, r.pid, r.serial), r.hwid);
    // The ROM USB port's text is what the classifier looks for.
    EXPECT_EQ(IsEmbedCom(FormatUsbHwid(0x6E2F, 0x0001, "0123")), 1);
}

TEST(SystemPortEnumerator, ListsPortsWithHardwareIdTexts) {
    auto ports = MakeSystemPortEnumerator()->ListPorts();
    for (const auto& p : ports) {
        EXPECT_FALSE(p.device.empty());
        EXPECT_FALSE(p.description.empty());
        EXPECT_TRUE(p.hwid == "n/a" || p.hwid.rfind("USB VID:PID=", 0) == 0) << p.hwid;
    }
}

} // namespace
