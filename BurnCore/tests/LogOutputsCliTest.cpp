// A file output of the logging configuration that names a file of the tool
// (the configuration in use, the product file, logging.conf, the eFuse XML,
// the program, a library) or an input of the command (the image body and the
// key files genimghd reads, a configuration named with --cfgfile), in any
// mode, opened at once or at the first record: the file keeps every byte, the
// refusal is said once with its path, and the run ends as it would without
// that output, writing its other outputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "CmdLineProgram.h"

namespace {

namespace fs = std::filesystem;
using BurnCore::Testing::CmdLineProgram;

std::size_t Occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The first line of text that holds what, or "".
std::string LineWith(const std::string& text, const std::string& what) {
    const auto at = text.find(what);
    if (at == std::string::npos) return "";
    const auto begin = text.rfind('\n', at);
    const auto from = begin == std::string::npos ? 0 : begin + 1;
    return text.substr(from, text.find('\n', at) - from);
}

// The root logger's outputs: the named file in the given mode and opening,
// and a good file beside it that must get the run's lines.
std::string LoggingTo(const std::string& name, const char* mode, bool delay) {
    return "[root]\nlevel = DEBUG\nhandlers = bad, good\n"
           "[handler_bad]\nkind = file\nfilename = " +
           name + "\nmode = " + mode + "\ndelay = " + (delay ? "1" : "0") +
           "\n[handler_good]\nkind = file\nfilename = good.log\nmode = w\ndelay = 1\n";
}

TEST_F(CmdLineProgram, ALogOutputNeverWritesAFileOfTheToolOrAnInput) {
    ASSERT_EQ(Run("genkey priv.key pub.key").status, 0);
    tool.Write("efuse_config.xml", "<efuse-config/>");
    tool.Write("other.ini", tool.Read("config.ini"));
    const struct {
        const char* name;   // the log output's file name, in the tool folder
        const char* mode;
        bool delay;
        const char* args;   // the command run
        const char* is;     // the refusal's words about the file
    } cases[] = {
        {"config.ini", "w", false, "genimghd system", "is the configuration"},
        {"config.ini", "a", true, "genimghd system", "is the configuration in use"},
        {"other.ini", "a", false, "--cfgfile other.ini genimghd system", "is the configuration in use"},
        {"other.ini", "w+", true, "--cfgfile other.ini genimghd system", "is the configuration in use"},
        {"PRMgrCfg.json", "w+", true, "genimghd system", "is the product file"},
        {"logging.conf", "a", false, "genimghd system", "is the logging configuration"},
        {"efuse_config.xml", "a", true, "genimghd system", "is the eFuse XML"},
        {"libOtpBuilder.so", "a", false, "genimghd system", "is a program or library of the tool"},
        {"libBurnCore.so", "w", true, "genimghd system", "is a program or library of the tool"},
        {"BurnCore", "a", true, "genimghd system", "is a program or library of the tool"},
        {"system.bin", "a", false, "genimghd system", "is the input"},
        {"system.bin", "a", true, "genimghd system", "is the input"},
        {"system.bin", "w", false, "genimghd system", "is the input"},
        {"system.bin", "w+", true, "genimghd system", "is the input"},
        {"priv.key", "a", true, "genimghd system", "is the input"},
        {"pub.key", "w", false, "genimghd system", "is the input"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", mode " + c.mode + (c.delay ? ", delayed" : "") + ", " + c.args);
        ASSERT_TRUE(fs::exists(File(c.name)));
        fs::remove(File("system_head.bin"));
        fs::remove(File("good.log"));
        const std::string logging = LoggingTo(c.name, c.mode, c.delay);
        tool.Write("logging.conf", logging);
        const std::string before = tool.Read(c.name);
        const auto r = Run(c.args);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(tool.Read(c.name), before) << "the file changed";
        // Refused as it opens, or closed before its first line when the run
        // learns its files after the output opened: one line either way.
        EXPECT_EQ(Occurrences(r.output, "Logging error"), 1u) << r.output;
        const std::string said = LineWith(r.output, "--- Logging error --- ");
        EXPECT_TRUE(said.find("log file " + File(c.name) + ": it ") != std::string::npos ||
                    said.find("log file " + File(c.name) + " closed: it ") != std::string::npos)
            << said;
        EXPECT_NE(said.find(c.is), std::string::npos) << said;
        EXPECT_NE(tool.Read("good.log").find("GenHeadBin"), std::string::npos) << "the other output goes on";
        EXPECT_TRUE(fs::exists(File("system_head.bin"))) << r.output;
    }
}

// Without such an output the same logging configuration logs to both files:
// the refusals above are the outputs', not the run's.
TEST_F(CmdLineProgram, ALogOutputBesideTheInputsWritesAsBefore) {
    ASSERT_EQ(Run("genkey priv.key pub.key").status, 0);
    for (const char* mode : {"a", "w"}) {
        SCOPED_TRACE(mode);
        fs::remove(File("run.log"));
        tool.Write("logging.conf", LoggingTo("run.log", mode, false));
        const auto r = Run("genimghd system");
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output.find("Logging error"), std::string::npos) << r.output;
        EXPECT_NE(tool.Read("run.log").find("GenHeadBin"), std::string::npos);
        EXPECT_EQ(tool.Read("run.log"), tool.Read("good.log"));
    }
}

} // namespace
