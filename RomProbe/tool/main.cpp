// romprobe_test: resets a board through its reset port and runs one boot ROM
// detection on the detection port; prints the result, naming the port whose
// step failed, and exits 0 only when the boot ROM was found and established.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "RomProbe/ProbeConsts.h"
#include "RomProbe/RomProbeCls.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/NumberText.h"
#include "SharedDefs/ParaArgs.h"
#include "SharedDefs/SerialPort.h"

namespace {

// Integer option texts: decimal, or 0x, 0o or 0b with their digits.
constexpr SharedDefs::NumberSyntax kAutoBase{.base = 10, .prefixes = "xob", .underscores = true, .leadingZeros = false};

std::optional<std::int64_t> AutoInt(const std::string& text) {
    const auto n = SharedDefs::ParseNumberText(text, kAutoBase);
    if (!n || n->overflow) return std::nullopt;
    return n->Int64();
}

const CLI::Validator kAutoInt(
    [](std::string& text) { return AutoInt(text) ? std::string() : "invalid integer '" + text + "'"; }, "INT");

} // namespace

int main(int argc, char** argv) {
    SharedDefs::ParaArgs args;
#ifdef __linux__
    std::string resetPort; // no default name fits a Linux machine: no reset unless -r names one
#else
    std::string resetPort = RomProbe::RESET_PORT;
#endif
    std::string baud = RomProbe::DEFAULT_BAUD, detect = "2", timeout = "5", prmptime = "20", premptest = "0";

    CLI::App app("Resets a board and detects its boot ROM once", "romprobe_test");
    args.port = RomProbe::DEFAULT_PORT;
    auto* port = app.add_option("-p,--port", args.port, "Serial port device");
#ifdef __linux__
    port->required(); // no default name fits a Linux machine
#else
    port->capture_default_str();
#endif
    app.add_option("-r,--reset-port", resetPort, "Serial port whose DTR line resets the board; empty: no reset")
        ->capture_default_str();
    app.add_option("-b,--baud", baud, "Serial port baud rate used when flashing/reading")
        ->capture_default_str()
        ->check(kAutoInt);
    app.add_option("-d,--detect", detect, "detect mode used for download, 0  no detect, 1 passive , 2 preempt detect")
        ->capture_default_str()
        ->check(kAutoInt);
    app.add_option("-t,--timeout", timeout, "Serial port timeout used when flashing/reading")
        ->capture_default_str()
        ->check(kAutoInt);
    app.add_option("--prmptime", prmptime, "preempt detect time period in milliseconds")
        ->capture_default_str()
        ->check(kAutoInt);
    app.add_option("--premptest", premptest, "preempt detect test mode")->capture_default_str()->check(kAutoInt);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        std::cout << "args exception" << std::endl;
        return code == 0 ? 0 : 2;
    }
    args.baud = *AutoInt(baud);
    args.detect = *AutoInt(detect);
    args.timeout = *AutoInt(timeout);
    args.prmptime = *AutoInt(prmptime);
    args.premptest = *AutoInt(premptest);

    RomProbe::RomProbeCls engine(RomProbe::ModName);
    bool resetFailed = false;
    const int result = engine.BoardDetectTest(args, resetPort, SharedDefs::MakeSerialPort, &resetFailed);
    std::printf("%s on %s: 0x%08x %s\n", resetFailed ? "reset" : "detection",
                (resetFailed ? resetPort : args.port).c_str(), static_cast<unsigned>(result),
                result == 0 ? "boot ROM found" : SharedDefs::GetErrorInfo(result).c_str());
    return result == 0 ? 0 : 1;
}
