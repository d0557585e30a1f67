// The "logging.conf" reader: what it accepts and each fault it names.
#include "LogConfigParser.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace Journal;

// "/cfg" is the folder that relative file names are joined to, as "logs/burn.strftime.log"
// becoming "/cfg/logs/burn.strftime.log" shows.
LogConfig Parse(const std::string& text) {
    std::istringstream in(text);
    return ParseLogConfig(in, "/cfg");
}

// The key "Level" is accepted in this spelling, and spaces around the commas of the handlers list
// are trimmed. Outputs come in the order of that list, not of their sections, and a section the
// list never names ("unused") is left out.
TEST(LogConfigParser, ReadsRootAndOutputsAsPlainData) {
    const LogConfig cfg = Parse("; comment\n# comment\n[root]\nLevel = DEBUG\nhandlers = file ,console\n\n"
                                "[handler_console]\nkind = console\n"
                                "[handler_file]\nkind=file\nfilename = logs/burn.strftime.log\nmode = w+\n"
                                "delay = 1\nlevel = INFO\nformat = %(asctime)s ; $(rm -rf) %(message)s\n"
                                "[handler_unused]\nkind = console\n");
    EXPECT_EQ(cfg.rootLevel, Level::Debug);
    ASSERT_EQ(cfg.outputs.size(), 2u);
    const OutputSpec& f = cfg.outputs[0];
    EXPECT_EQ(f.kind, "file");
    EXPECT_EQ(f.filename, "/cfg/logs/burn.strftime.log");
    EXPECT_EQ(f.mode, "w+");
    EXPECT_TRUE(f.delay);
    EXPECT_EQ(f.level, Level::Info);
    // The ";" and "$(rm -rf)" in the value stay as plain text: a comment only starts a line, and
    // the format is kept unaltered.
    EXPECT_EQ(f.format, "%(asctime)s ; $(rm -rf) %(message)s");
    EXPECT_EQ(cfg.outputs[1].kind, "console");
    // With no level key the output's level stays empty, rather than taking a default.
    EXPECT_FALSE(cfg.outputs[1].level.has_value());

    // With no handlers key in [root], no outputs are built even though a handler section exists,
    // and with no level key the root level is empty.
    const LogConfig bare = Parse("[root]\n[handler_f]\nkind = file\nfilename = /abs/x.log\n");
    EXPECT_FALSE(bare.rootLevel.has_value());
    EXPECT_TRUE(bare.outputs.empty());
}

// Editors save a byte-order mark unasked; the configuration's ini reader
// skips one at the start, and so does this reader. Only there: on a later
// line the bytes are a fault of that line.
TEST(LogConfigParser, SkipsAByteOrderMarkAtTheStartOnly) {
    const LogConfig cfg = Parse("\xEF\xBB\xBF[root]\nlevel = INFO\nhandlers = c\n[handler_c]\nkind = console\n");
    EXPECT_EQ(cfg.rootLevel, Level::Info);
    ASSERT_EQ(cfg.outputs.size(), 1u);
    EXPECT_EQ(cfg.outputs[0].kind, "console");

    try {
        Parse("[root]\n\xEF\xBB\xBF[handler_c]\nkind = console\n");
        ADD_FAILURE() << "a mark on line 2 accepted";
    } catch (const LogConfigError& e) {
        EXPECT_EQ(std::string(e.what()), "line 2: expected key = value");
    }
}

// The expected text shows where each fault is placed. A missing section or a duplicate name points
// at the handlers line, a missing kind or filename points at the section header, and a bad value
// points at its own line. Empty input has no line to name. Level names must be upper case, so
// "debug" is refused.
TEST(LogConfigParser, NamesEachFault) {
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"", "no [root] section"},
        {"level = DEBUG\n", "line 1: key outside a section"},
        {"[root\n", "line 1: section header without ']'"},
        {"[formatters]\n", "line 1: unknown section [formatters]"},
        {"[handler_]\n", "line 1: unknown section [handler_]"},
        {"[root]\n[root]\n", "line 2: section [root] given twice"},
        {"[root]\nhandlers\n", "line 2: expected key = value"},
        {"[root]\n= x\n", "line 2: empty key"},
        {"[root]\nlevel = INFO\nlevel = DEBUG\n", "line 3: key \"level\" given twice"},
        {"[root]\nlevel = debug\n", "line 2: unknown level \"debug\""},
        {"[root]\ncolour = red\n", "line 2: unknown key \"colour\" in [root]"},
        {"[root]\nhandlers = a\n", "line 2: no section [handler_a]"},
        {"[root]\nhandlers = a, a\n[handler_a]\nkind = console\n", "line 2: handler \"a\" listed twice"},
        {"[root]\nhandlers = a\n[handler_a]\nlevel = INFO\n", "line 3: [handler_a] has no kind"},
        {"[root]\nhandlers = a\n[handler_a]\nkind = syslog\n", "line 4: unknown kind \"syslog\""},
        {"[root]\nhandlers = a\n[handler_a]\nkind = console\nfilename = x\n",
         "line 5: unknown key \"filename\" in [handler_a]"},
        {"[root]\nhandlers = a\n[handler_a]\nkind = file\n", "line 3: [handler_a] has no filename"},
        {"[root]\nhandlers = a\n[handler_a]\nkind = file\nfilename = x\nmode = r\n", "line 6: unsupported mode \"r\""},
        {"[root]\nhandlers = a\n[handler_a]\nkind = file\nfilename = x\ndelay = yes\n", "line 6: delay must be 0 or 1"},
        {"[root]\nhandlers = a\n[handler_a]\nkind = console\nformat = %(user)s\n",
         "line 5: unknown placeholder %(user) in format \"%(user)s\""},
    };
    // Each text must throw a LogConfigError; one parsed without a fault is reported with its text.
    for (const auto& c : cases) {
        try {
            Parse(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const LogConfigError& e) {
            EXPECT_EQ(std::string(e.what()), c.reason) << c.text;
        }
    }
}

} // namespace
