// ProbePortFree and a port object's hold: free ports answer free, held ports
// busy without being opened, what is no port says why, and a probe never gets
// in the way of a port object opening.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "SharedDefs/SerialPort.h"
#include "TestSupport/PtyPair.h"
#include "TestSupport/TempDir.h"

using SharedDefs::MakeSerialPort;
using SharedDefs::ProbePortFree;

namespace {

TEST(SerialPortProbe, FreePortIsFreeAndStaysUsable) {
    TestSupport::PtyPair pty;
    EXPECT_TRUE(ProbePortFree(pty.SlavePath()));
    auto port = MakeSerialPort(pty.SlavePath());
    EXPECT_NO_THROW(port->Open());
}

TEST(SerialPortProbe, PortHeldByAPortObjectIsBusyUntilClosed) {
    TestSupport::PtyPair pty;
    auto port = MakeSerialPort(pty.SlavePath());
    port->Open();
    EXPECT_FALSE(ProbePortFree(pty.SlavePath()));
    EXPECT_TRUE(port->IsOpen());
    port->Close();
    EXPECT_TRUE(ProbePortFree(pty.SlavePath()));
}

// Counts the opens of a device node, through inotify.
class OpenWatch {
public:
    explicit OpenWatch(const std::string& path) {
        fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd < 0 || inotify_add_watch(fd, path.c_str(), IN_OPEN) < 0)
            throw std::runtime_error("inotify unavailable");
    }
    ~OpenWatch() { ::close(fd); }
    // Opens seen since the last call.
    int Opens() {
        int n = 0;
        alignas(inotify_event) char buf[4096];
        for (ssize_t r; (r = ::read(fd, buf, sizeof buf)) > 0;)
            for (char* p = buf; p < buf + r; p += sizeof(inotify_event) +
                                                   reinterpret_cast<inotify_event*>(p)->len)
                ++n;
        return n;
    }

private:
    int fd;
};

// Opening a held port would raise its modem lines under the holder's feet:
// neither a probe nor a second port object may open it.
TEST(SerialPortProbe, HeldPortIsNeverOpenedAgain) {
    TestSupport::PtyPair pty;
    OpenWatch watch(pty.SlavePath());
    EXPECT_TRUE(ProbePortFree(pty.SlavePath()));
    EXPECT_EQ(watch.Opens(), 1); // a free port is tried

    auto line = MakeSerialPort(pty.SlavePath());
    line->Open();
    EXPECT_EQ(watch.Opens(), 1);
    EXPECT_FALSE(ProbePortFree(pty.SlavePath()));
    EXPECT_EQ(watch.Opens(), 0);
    EXPECT_THROW(MakeSerialPort(pty.SlavePath())->Open(), SharedDefs::SerialPortError);
    EXPECT_EQ(watch.Opens(), 0);
    line->Close();

    // Locked by another process of this tool.
    int other = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    watch.Opens();
    EXPECT_FALSE(ProbePortFree(pty.SlavePath()));
    EXPECT_THROW(MakeSerialPort(pty.SlavePath())->Open(), SharedDefs::SerialPortError);
    EXPECT_EQ(watch.Opens(), 0);
    ::close(other);
}

TEST(SerialPortProbe, PortLockedByAnotherOpenerIsBusy) {
    TestSupport::PtyPair pty;
    int other = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(ProbePortFree(pty.SlavePath()));
    ::close(other);
    EXPECT_TRUE(ProbePortFree(pty.SlavePath()));
}

TEST(SerialPortProbe, WhatIsNoPortIsBusy) {
    TestSupport::TempDir dir;
    const std::string regular = dir.Write("regular_file", "");
    for (const std::string& name : {std::string(), std::string("/dev/no-such-tty"), regular})
        EXPECT_FALSE(ProbePortFree(name)) << name;
}

// The hold taken before a reset tells why an open would fail, naming the
// port, without opening a held one; an object open on its port passes.
TEST(SerialPortProbe, HoldNamesThePortAndWhy) {
    TestSupport::TempDir dir;
    TestSupport::PtyPair pty;
    OpenWatch watch(pty.SlavePath());
    auto holder = MakeSerialPort(pty.SlavePath());
    holder->Open();
    watch.Opens();
    const std::string regular = dir.Write("regular_file", "");
    struct Case {
        std::string port;
        const char* why;
    };
    const Case cases[] = {
        {"/dev/no-such-tty", "No such file or directory"},
        {regular, "not a terminal device"},
        {"/dev/null", "not a terminal device"},
        {pty.SlavePath(), "port is busy"},
    };
    for (const auto& c : cases) {
        try {
            MakeSerialPort(c.port)->Hold();
            ADD_FAILURE() << c.port << " passed";
        } catch (const SharedDefs::SerialPortError& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find(c.port), std::string::npos) << text;
            EXPECT_NE(text.find(c.why), std::string::npos) << text;
        }
    }
    EXPECT_EQ(watch.Opens(), 0) << "the held port was opened by the check";
    EXPECT_NE(holder->Hold(), nullptr);
    holder->Close();
    EXPECT_NE(MakeSerialPort(pty.SlavePath())->Hold(), nullptr);
}

// A listing that runs while a line opens and closes its port must never make
// that open fail.
TEST(SerialPortProbeConcurrency, ProbingNeverMakesAnOpenFail) {
    TestSupport::PtyPair pty;
    std::atomic<bool> done{false};
    std::thread lister([&] {
        while (!done) ProbePortFree(pty.SlavePath());
    });
    int failures = 0;
    auto port = MakeSerialPort(pty.SlavePath());
    for (int i = 0; i < 3000; ++i) {
        try {
            port->Open();
        } catch (const SharedDefs::SerialPortError&) {
            ++failures;
        }
        port->Close();
    }
    done = true;
    lister.join();
    EXPECT_EQ(failures, 0);
}

} // namespace
