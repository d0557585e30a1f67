// The command line: parser, set-up steps, subcommand dispatch and exit status.
#include "BurnCore/CmdLine.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <vector>

#include "setup/ArgCopies.h"
#include "front/BreakSignal.h"
#include "front/OfflineTools.h"
#include "front/PackageRun.h"
#include "setup/ParaLoadFront.h"
#include "setup/PortList.h"
#include "setup/Startup.h"
#include "setup/ToolState.h"
#include "setup/Utilities.h"
#include "front/CommandFiles.h"
#include "front/Commands.h"
#include "front/FailureNote.h"
#include "BurnCore/DoMain.h"
#include "Journal/ExceptionHook.h"
#include "Journal/LogMgr.h"
#include "SharedDefs/AtomicFile.h"
#include "SharedDefs/ConfigRefusal.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/InputFile.h"
#include "SharedDefs/NumberText.h"
#include "SharedDefs/RunFiles.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/UserBreak.h"
#include "SetupArgs/IniFile.h"

namespace BurnCore {

using SharedDefs::ParaArgs;
using SharedDefs::StrFormat;

namespace {

// A decimal integer: blanks around, an optional sign, digits with single
// underscores between them.
std::int64_t DecimalInt(const std::string& text) {
    static const SharedDefs::NumberSyntax decimal{
        .base = 10, .prefixes = "", .underscores = true, .leadingZeros = true, .blanks = " \t"};
    const auto n = SharedDefs::ParseNumberText(text, decimal);
    const auto value = n ? n->Int64() : std::nullopt;
    if (!value) throw std::invalid_argument("invalid decimal integer: " + text);
    return *value;
}

using Converter = std::function<std::int64_t(const std::string&)>;

// Refuses, as a usage error, a value its conversion refuses.
CLI::Validator Converts(Converter conv) {
    return CLI::Validator(
        [conv](std::string& value) -> std::string {
            try {
                conv(value);
                return {};
            } catch (const std::exception& e) {
                return e.what();
            }
        },
        "");
}

// The offline subcommands, by name; the parser's other six are the device
// commands below.
using Operation = std::function<int(ParaArgs&)>;

const Operation& OfflineOperation(const std::string& name) {
    static const std::map<std::string, Operation> operations{
        {"list_com",
         [](ParaArgs&) {
             list_com(StartupPortList());
             return 0;
         }},
        {"genkey",
         [](ParaArgs& a) {
             // Only two key file names come from the command line: a
             // key-union configuration writes its one file under the first.
             if (a.use_key_union == 1) a.gkeyfile = a.gprivkeyfile;
             return BurnCore::genkey(a);
         }},
        {"otpbuilder", [](ParaArgs& a) { return otpbuilder(a); }},
        {"genimghd", [](ParaArgs& a) { return genimghd(a); }},
        {"genkeycsrc", [](ParaArgs& a) { return genkeycsrc(a); }},
        {"pkg2img", [](ParaArgs& a) { return PackageRunFromCli(a); }},
    };
    return operations.at(name);
}

// The single-board subcommands: each runs as the host command of the same
// name on the line of --lineid, through the same per-line frame, with the
// command line's per-call fields.
const char* const DeviceCommands[] = {"burn", "burnone", "burnag", "flasherase", "efuseburn", "efuseread"};

bool IsDeviceCommand(const std::string& name) {
    for (const char* d : DeviceCommands)
        if (name == d) return true;
    return false;
}

SharedDefs::CmdArgs DeviceCmdArgs(const ParaArgs& a, const std::string& name) {
    SharedDefs::CmdArgs c;
    c.lineid = a.lineid;
    c.cli_flag = 1;
    // Only a port named on the command line replaces the line's own.
    c.cli_port = a.cli_port;
    c.skipconnect = a.skipconnect;
    if (name == "burnone") c.imgtype = a.imgtype;
    if (name == "flasherase") {
        c.memaddr = a.memaddr;
        c.memlen = a.memlen;
    }
    if (name == "efuseburn") c.efusebin = a.efusebin;
    if (name == "efuseread") c.efuserbf = a.efuserbf;
    return c;
}

struct CliValues {
    std::string baud = DEFAULT_BAUD;
    std::string verbose = "0", skipconnect = "0", lineid = "0";
    std::string memaddr, memlen;
};

// Holds the file outputs (Journal::HoldFileOutputs) until the run has noted
// its files and releases them; a run that ends before that (no configuration
// could be set, a failure on the way) shuts them: its lines went to the
// console only.
struct HeldFileOutputs {
    HeldFileOutputs() { Journal::HoldFileOutputs(); }
    ~HeldFileOutputs() {
        if (released) Journal::ReleaseFileOutputs();
        else Journal::ShutFileOutputs();
    }
    HeldFileOutputs(const HeldFileOutputs&) = delete;
    HeldFileOutputs& operator=(const HeldFileOutputs&) = delete;
    bool released = false;
};

// The call the subcommand makes, as far as the table of the files a call
// names (CommandFiles.h) reads it.
SharedDefs::CmdArgs CallOf(const CliParse& parsed) {
    const ParaArgs& a = parsed.args;
    SharedDefs::CmdArgs c = DeviceCmdArgs(a, parsed.operation);
    if (parsed.operation == "genkey") {
        c.privkeyfile = a.gprivkeyfile;
        c.pubkeyfile = a.gpubkeyfile;
    }
    if (parsed.operation == "genkeycsrc") {
        c.input = a.input;
        c.output = a.output;
    }
    if (parsed.operation == "otpbuilder") {
        c.xmlfile = a.xmlfile;
        c.xsdfile = a.xsdfile;
        c.outfile = a.outfile;
    }
    return c;
}

CLI::App* AddSub(CLI::App& app, const char* name, const char* help) {
    return app.add_subcommand(name, help)->group("Run BurnCore <subcommand> -h for additional help");
}

// The options the configuration load replaces, each said once when the
// command line asked for another value.
void SayReplacedOptions(const CliParse& parsed, const ParaArgs& loaded) {
    if (!parsed.cliBaud || *parsed.cliBaud == loaded.baud) return;
    std::string file = std::filesystem::path(ToolState::Instance().Config()->GetTopCfgFile()).filename().string();
    if (file.empty()) file = "config.ini";
    const bool keyGiven = loaded.cur_conf_parsed && loaded.cur_conf_parsed->HasOption("config", "baud");
    Log().logWarn(StrFormat("--baud %lld is replaced by %s's baud %lld%s", static_cast<long long>(*parsed.cliBaud),
                            file.c_str(), static_cast<long long>(loaded.baud),
                            keyGiven ? "" : " (its default: [config] baud is absent)"));
}

} // namespace

CliParse ParseCommandLine(int argc, const char* const argv[]) {
    CliParse out;
    ParaArgs& a = out.args;
    CliValues v;

    CLI::App app("BurnCore", "BurnCore");
    const auto autoInt = Converts(arg_auto_int);
    const auto decimal = Converts(DecimalInt);
    // Addresses and lengths: hexadecimal, refused when negative or above 32 bits.
    const auto hexWord = Converts(StringToAddrLen);

    a.port = DEFAULT_PORT;
    auto* portOpt = app.add_option("-p,--port", a.port, "Serial port device")->capture_default_str();
    // The configuration load replaces it (the load order is fixed): the help
    // says which wins, and a run says so when the two differ.
    auto* baudOpt = app.add_option("-b,--baud", v.baud,
                                   "Serial port baud rate used when flashing/reading; replaced by the configuration "
                                   "file's [config] baud (115200 when that key is absent), which wins")
        ->capture_default_str()
        ->type_name("INT")
        ->check(autoInt);
    app.add_option("-v,--verbose", v.verbose, "verbose mode")->capture_default_str()->type_name("INT")->check(decimal);
    app.add_option("--cfgfile", a.cfgfile, "the file set as cfg file");
    app.add_option("--skipconnect", v.skipconnect, "skip agentboot download, forward to command")
        ->capture_default_str()
        ->type_name("INT")
        ->check(decimal);
    app.add_option("--lineid", v.lineid, "specify line number to download")
        ->capture_default_str()
        ->type_name("INT")
        ->check(decimal);
    app.require_subcommand(0, 1);
    // The subcommands made below inherit this: a global option is taken
    // after the subcommand too ("burn --port /dev/ttyUSB1").
    app.fallthrough();

    AddSub(app, "list_com", "list all useful com ports.");
    auto* erase = AddSub(app, "flasherase", "erase flash data by specify erase addr and size");
    erase->add_option("memaddr", v.memaddr, "mem erase address")->required()->type_name("HEX")->check(hexWord);
    erase->add_option("memlen", v.memlen, "mem erase len")->required()->type_name("HEX")->check(hexWord);
    AddSub(app, "burn",
           "burn the binary files \"bootloader\", \"bootld2\", \"system\" and \"cp_system\" to flash memory");
    AddSub(app, "burnone", "burn one binary file (\"system\", \"flexfile0\", ...) to flash memory")
        ->add_option("imgtype", a.imgtype, "burn type of image")
        ->required();
    AddSub(app, "burnag", "download the agentboot file to sram");
    auto* genkeySub = AddSub(app, "genkey", "gen security key file ");
    genkeySub->add_option("gprivkeyfile", a.gprivkeyfile, "Generate security private key for image sign ")
        ->required();
    genkeySub->add_option("gpubkeyfile", a.gpubkeyfile, "Generate security public key for image verify")
        ->required();
    auto* otp = AddSub(app, "otpbuilder", "efuse config file check and generate bin");
    otp->add_option("-s,--xsdfile", a.xsdfile, "input xsdfile for schema check")->capture_default_str();
    otp->add_option("-m,--xmlfile", a.xmlfile, "input xmlfile to be checked and gen bin data")
        ->capture_default_str();
    otp->add_option("-o,--outfile", a.outfile, "output: bin data generated from xmlfile")->capture_default_str();
    AddSub(app, "efuseburn", "burn the efuse bits")->add_option("efusebin", a.efusebin, "efuse bin file")->required();
    AddSub(app, "efuseread", "read the efuse bits")
        ->add_option("--efuserbf", a.efuserbf, "efuse bin file readback")
        ->capture_default_str();
    AddSub(app, "genimghd", "generate image head bin file from bootloader.bin or system.bin")
        ->add_option("imgtype", a.imgtype, "type of image used to generate image head")
        ->required();
    auto* csrc = AddSub(app, "genkeycsrc", "generate key c source file from keyfile");
    csrc->add_option("--input", a.input, "input security key pem file");
    csrc->add_option("--output", a.output, "output key c source file")->capture_default_str();
    AddSub(app, "pkg2img", "generate image file from package");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        out.exitStatus = app.exit(e);
        return out;
    } catch (const CLI::CallForAllHelp& e) {
        out.exitStatus = app.exit(e);
        return out;
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        out.exitStatus = 2;
        return out;
    }

    const auto chosen = app.get_subcommands();
    if (chosen.empty()) {
        std::cout << app.help();
        out.exitStatus = 1;
        return out;
    }
    out.operation = chosen.front()->get_name();
    a.cli_flag = 1;
    if (portOpt->count() > 0) a.cli_port = a.port;
    // The checks above accepted every text, so the conversions succeed.
    a.baud = arg_auto_int(v.baud);
    if (baudOpt->count() > 0) out.cliBaud = a.baud;
    a.verbose = DecimalInt(v.verbose);
    a.skipconnect = DecimalInt(v.skipconnect);
    a.lineid = DecimalInt(v.lineid);
    if (!v.memaddr.empty()) a.memaddr = StringToAddrLen(v.memaddr);
    if (!v.memlen.empty()) a.memlen = StringToAddrLen(v.memlen);
    return out;
}

int main(int argc, const char* const argv[]) {
    CliParse parsed = ParseCommandLine(argc, argv);
    if (parsed.exitStatus) throw CliExit{*parsed.exitStatus};
    // The log files wait until the run knows which files it reads (those the
    // command line names, those its configuration names), so that no line
    // lands in one of them.
    HeldFileOutputs heldLogs;
    const SharedDefs::CmdArgs call = CallOf(parsed);
    std::vector<std::string> inputs = CommandInputs(parsed.operation, call);
    inputs.push_back(parsed.args.cfgfile);
    SharedDefs::NoteCommandInputs(inputs);
    SharedDefs::NoteCommandOutputs(CommandOutputs(parsed.operation, call));
    // Only now: a help text or a usage error logs nothing, so its run leaves
    // no log file behind.
    EnsureStarted();

    auto args = std::make_shared<ParaArgs>(std::move(parsed.args));
    if (!args->cfgfile.empty()) {
        if (const int ret = SetTopCfgFile(args->cfgfile)) return ret;
    }
    Journal::LogMgr::SetEmbedExeFormat(args->verbose);
    // Loads the configuration onto the record (the run carries its own
    // load-step record) and builds the image set from it.
    GetCopyFromLdCallArgs(*args, SharedDefs::CmdArgs{});
    const int loaded = LoadParaToArgs(args);
    heldLogs.released = true;
    // A load that failed once a stop was seen failed by it.
    if (loaded != 0) return StoppedResult(loaded);
    SayReplacedOptions(parsed, *args);
    // A stop that came while the run set up ends it before its command.
    if (SharedDefs::TakeUserBreak()) return SharedDefs::DownloadBreakError;

    if (IsDeviceCommand(parsed.operation)) {
        SharedDefs::CmdArgs cmdargs = DeviceCmdArgs(*args, parsed.operation);
        return do_main(parsed.operation, cmdargs);
    }
    // The loaded record stays as loaded; the operation runs on a copy.
    ParaArgs opArgs = *args;
    if (opArgs.skipconnect != 0) opArgs.agskip = opArgs.skipconnect;
    return OfflineOperation(parsed.operation)(opArgs);
}

namespace {

// The exit status of a run that ended with ret, and, when a stop reached the
// run but the closing line does not say it (the command had failed before
// the stop, or done its work before it looked), a line that says it. A stop
// always gives its own status, so that whoever sent it sees it landed.
int ExitStatus(int ret) {
    const bool byStop = ret != 0 && FailedByStop();
    if (!byStop && !SharedDefs::UserBreakTaken() && !SharedDefs::TakeUserBreak()) return ret == 0 ? 0 : 1;
    if (!byStop) {
        const std::string cause = SharedDefs::BreakCause();
        Log().logError(ret == 0 ? StrFormat("command line stopped by %s after its command had succeeded", cause.c_str())
                                : StrFormat("command line stopped by %s after its command had failed with "
                                            "ret=0x%08x: the line above says why",
                                            cause.c_str(), static_cast<unsigned>(ret)));
    }
    return StopSignalExitStatus();
}

// The closing line of a command that a file it reads or writes failed,
// with the file's own words and what to do.
int FileFailure(int code, const std::string& cause, const std::string& hint) {
    SharedDefs::NoteConfigRefusal(cause, hint, code);
    const int ret = StoppedResult(code);
    Log().logError(FinishedLine(ret));
    return ExitStatus(ret);
}

} // namespace

int _main(int argc, const char* const argv[]) {
    // Before anything else, the load included: from here on a stop ends the
    // run with its closing line and exit status, and no command the run calls
    // drops it as one from before its start.
    SharedDefs::BreakScope run;
    CatchStopSignalsAsBreak();
    try {
        const int ret = main(argc, argv);
        // A failed device command has ended with its own closing line (line,
        // port, step, code and hint); any other failure gets this one.
        if (ret != 0 && !EndedWithNote()) Log().logError(FinishedLine(ret));
        return ExitStatus(ret);
    } catch (const CliExit& e) {
        return e.status;
    } catch (const SharedDefs::FileWriteError& e) {
        // An output the operator named that cannot be written (its folder is
        // not there or takes no file): the operator's to mend, not the tool's.
        return FileFailure(SharedDefs::FileWriteErr, e.what(),
                           "name an output in a folder that is there and takes new files, and run the command again");
    } catch (const SharedDefs::InputFileError& e) {
        return FileFailure(SharedDefs::FileCheckErr, e.what(),
                           "name a regular file the tool can read, and run the command again");
    } catch (const FatalError& e) {
        Log().logCritical(StrFormat("\n A fatal error occurred: %s", e.what()));
        return 2;
    } catch (...) {
        Log().logError(StrFormat("command line except, %s",
                                 Journal::DescribeException(std::current_exception()).c_str()));
        return 1;
    }
}

} // namespace BurnCore
