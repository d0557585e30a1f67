// A command-line option that the configuration load replaces (--baud by
// [config] baud): the run says so once, naming both values, when the two
// differ, and --help says which wins.
#include <gtest/gtest.h>

#include <string>

#include "CmdLineProgram.h"

namespace {

using BurnCore::Testing::CmdLineProgram;

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST_F(CmdLineProgram, ABaudTheConfigurationReplacesIsSaidOnce) {
    const std::string config = tool.Read("config.ini");
    const struct {
        const char* name;
        const char* options;
        const char* baudKey; // added to [config] when given
        const char* says;    // the one line, or nullptr for none
    } cases[] = {
        {"differs from the key", "--baud 9600", "baud = 921600\n",
         "--baud 9600 is replaced by config.ini's baud 921600"},
        {"differs from the key's default", "-b 9600", nullptr,
         "--baud 9600 is replaced by config.ini's baud 115200 (its default: [config] baud is absent)"},
        {"equals the key", "--baud 921600", "baud = 921600\n", nullptr},
        {"not given", "", "baud = 921600\n", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = config;
        if (c.baudKey) text.insert(text.find("[config]\n") + 9, c.baudKey);
        tool.Write("config.ini", text);
        const auto r = Run(std::string(c.options) + " list_com");
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(Count(r.output, "is replaced by"), c.says ? 1u : 0u) << r.output;
        if (c.says) {
            EXPECT_EQ(Count(r.output, c.says), 1u) << c.says << "\n" << r.output;
        }
    }
}

TEST_F(CmdLineProgram, HelpSaysTheConfigurationsBaudWins) {
    const auto r = Run("--help");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("replaced by the configuration file's [config] baud"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("which wins"), std::string::npos) << r.output;
}

} // namespace
