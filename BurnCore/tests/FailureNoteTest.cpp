// The closing line of a failed device command: the parts it names, the cause
// a step found taking the place of the code's text and hint, and a file cause
// left by a step that did not end the command staying out of it. The command
// line's closing line for other failures: a configuration value the load
// refused as its cause.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "front/FailureNote.h"
#include "SharedDefs/ConfigRefusal.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FileCause.h"

namespace {

using BurnCore::ClosingLine;
using SharedDefs::FileCause;

// Each case starts from a cleared note, lets `before` record a cause or none, and compares the
// whole line `ClosingLine` builds. A recorded cause replaces the code's text and hint only when it
// fits the ending: `SetFailureCause(0x1010, …)` shows under ret 0x1010, but under 0x70 the line
// falls back to "preamble no response" and its own hint. A file cause left under 0x70 stays out in
// the same way.
TEST(FailureNote, TheClosingLineSaysTheCauseAStepFoundElseTheCodesOwnWords) {
    // `name` labels the trace, `before` records what a step would have found, `ending` is the
    // failed command's outcome, and `line` is the exact text expected.
    struct Case {
        const char* name;
        std::function<void()> before;
        BurnCore::Ending ending;
        std::string line;
    };
    // Ending fields, in order, are command, line number, port, step, raw ret and result code. An
    // empty port drops the "port …" part. When ret and result differ (1 against `LPCmdNackErr`),
    // the line prints both, and the text and hint follow the result.
    const Case cases[] = {
        {"the code's own text and hint", [] {}, {"burn", 0, "/dev/ttyUSB0", "port open", 0x1010, 0x1010},
         "burn failed: line 0, port /dev/ttyUSB0, step port open, ret=0x1010 (com open fail); the port cannot be "
         "opened: check its name against `BurnCore list_com`, that no other program holds it, and that you may use "
         "it (group dialout)"},
        {"a line without a port names none", [] {}, {"burnag", 3, "", "line check", 0x2004, 0x2004},
         "burnag failed: line 3, step line check, ret=0x2004 (line except); the line broke off (the lines above say "
         "where): check that the port is still there, then power-cycle the board and start again"},
        {"a raw value under its named code", [] {}, {"MemRead", 0, "p", "MemRead", 1, SharedDefs::LPCmdNackErr},
         "MemRead failed: line 0, port p, step MemRead, ret=0x1, result 0x2201 (loader command refused by the agent "
         "(NACK)); the agent refused the command: check the address and length against the board's flash, and that "
         "agentboot.bin fits the chip"},
        {"a folder", [] { SharedDefs::NoteInputProblem("/x/sys.bin", "is a folder"); },
         {"burn", 0, "p", "image check", 0x1000, 0x1000},
         "burn failed: line 0, port p, step image check, ret=0x1000 (/x/sys.bin is a folder); name the file itself, "
         "not a folder"},
        {"a FIFO", [] { SharedDefs::NoteInputProblem("/x/f", "is a FIFO"); },
         {"burn", 0, "p", "image check", 0x1001, 0x1001},
         "burn failed: line 0, port p, step image check, ret=0x1001 (/x/f is a FIFO); name a regular file: a FIFO, "
         "device or socket is never read in its place"},
        {"unreadable", [] { SharedDefs::NoteInputProblem("/x/k", "cannot be read (Permission denied)"); },
         {"burn", 0, "p", "image check", 0x1000, 0x1000},
         "burn failed: line 0, port p, step image check, ret=0x1000 (/x/k cannot be read (Permission denied)); make "
         "the file readable for the user who runs the tool"},
        // Out of descriptors the file is not at fault: the limit is.
        {"this process's limit of open files",
         [] { SharedDefs::NoteInputProblem("/x/k", SharedDefs::FileLimitProblem(EMFILE)); },
         {"burn", 0, "p", "image check", 0x1000, 0x1000},
         "burn failed: line 0, port p, step image check, ret=0x1000 (/x/k cannot be opened: the tool's process "
         "reached its own limit of open files (Too many open files)); raise that limit (ulimit -n) in the shell or "
         "service that starts the tool or its host program"},
        {"the system's table of open files",
         [] { SharedDefs::NoteInputProblem("/x/k", SharedDefs::FileLimitProblem(ENFILE)); },
         {"burn", 0, "p", "image check", 0x1000, 0x1000},
         "burn failed: line 0, port p, step image check, ret=0x1000 (/x/k cannot be opened: the system's table of "
         "open files is full (Too many open files in system)); try again once other programs have closed files"},
        {"an output naming an input",
         [] { SharedDefs::NoteFileCause(FileCause::NamesAnInput, "line0_c.ini is the input /x/line0_c.ini"); },
         {"EfuseRead", 0, "p", "EfuseRead", 2, 2},
         "EfuseRead failed: line 0, port p, step EfuseRead, ret=0x2 (line0_c.ini is the input /x/line0_c.ini); name "
         "another file: this one is an input of the run and is never overwritten"},
        {"a file cause under a code of another kind stays out",
         [] { SharedDefs::NoteInputProblem("/x/sys.bin", "is a folder"); },
         {"burn", 0, "p", "boot detection", 0x70, 0x70},
         "burn failed: line 0, port p, step boot detection, ret=0x70 (preamble no response); the board does "
         "not answer: check its power and serial wiring, that it starts in its boot ROM (boot mode), and the reset "
         "way (reset and externreset under [control])"},
        {"a step's own cause", [] { BurnCore::SetFailureCause("line 1 has no port", "set line_1_com"); },
         {"burn", 1, "", "line check", 0x2002, 0x2002}, "burn failed: line 1, step line check, ret=0x2002 (line 1 has no port); set line_1_com"},
        {"a cause for the code the command fails with",
         [] { BurnCore::SetFailureCause(0x1010, "could not open port p: port is busy", "wait for it"); },
         {"burn", 0, "p", "board reset", 0x1010, 0x1010},
         "burn failed: line 0, port p, step board reset, ret=0x1010 (could not open port p: port is busy); wait for it"},
        {"a cause for another code stays out (a step tried again, the command failing later)",
         [] { BurnCore::SetFailureCause(0x1010, "could not open port p: port is busy", "wait for it"); },
         {"burn", 0, "p", "boot detection", 0x70, 0x70},
         "burn failed: line 0, port p, step boot detection, ret=0x70 (preamble no response); the board does "
         "not answer: check its power and serial wiring, that it starts in its boot ROM (boot mode), and the reset "
         "way (reset and externreset under [control])"},
    };
    // The cases run one after another in a single test, so the note that one case leaves must
    // never reach the next.
    for (const auto& c : cases) {
        // Failures report the case's name, since every case checks through the same expectations.
        SCOPED_TRACE(c.name);
        // A cause still pending from the previous case would otherwise replace this case's
        // expected text.
        BurnCore::ClearFailureNote();
        // An empty lambda records nothing, so the code's own text and hint are expected.
        c.before();
        // The first call takes the cause out of the note, which the check after it depends on.
        EXPECT_EQ(ClosingLine(c.ending), c.line);
        // Taken: the next closing line starts afresh.
        EXPECT_EQ(ClosingLine(c.ending).find(" is a folder"), std::string::npos);
    }
}

// Covers the command line's closing line outside a device command: `FinishedLine` takes only the
// result code, and a refused configuration value or a file cause noted for that code replaces the
// code's text and adds its hint after a semicolon.
TEST(FailureNote, TheCommandLinesClosingLineSaysTheValueTheLoadRefused) {
    // Shared by two cases: one expects the text to appear and one expects it to stay out.
    const std::string refused = "invalid config, section[system] option[burnaddr] value \"0xzz\" is not a "
                                "hexadecimal number";
    // `result` is the only thing `FinishedLine` is given; the note supplies everything else.
    struct Case {
        const char* name;
        // `before` records a refusal or a file cause, or nothing.
        std::function<void()> before;
        int result;
        std::string line;
    };
    // Here ret is printed with eight hex digits, e.g. `ParameterError` gives ret=0x00000002.
    // `NoteConfigRefusal` is given 2, the value that prints, and so its text shows under
    // `ParameterError` but not under `FileNotExistErr` (0x00001000).
    const Case cases[] = {
        {"the code's own text", [] {}, SharedDefs::ParameterError,
         "command line finished, ret=0x00000002 (parameter error)"},
        {"a refused value",
         [&] { SharedDefs::NoteConfigRefusal(refused, "write [system] burnaddr as a hexadecimal number", 2); },
         SharedDefs::ParameterError,
         "command line finished, ret=0x00000002 (" + refused + "); write [system] burnaddr as a hexadecimal number"},
        {"a refused value under another code stays out",
         [&] { SharedDefs::NoteConfigRefusal(refused, "write [system] burnaddr as a hexadecimal number", 2); },
         SharedDefs::FileNotExistErr, "command line finished, ret=0x00001000 (file not exist)"},
        {"a missing file named to the command",
         [] {
             // The path base names the folder that relative names were looked up from, so the hint
             // can say "/w" and warn that config.ini's folder is not used.
             SharedDefs::NoteFileCause(FileCause::Missing, "nothere.key does not exist",
                                       {SharedDefs::PathBase::CurrentFolder, "/w"});
         },
         SharedDefs::FileNotExistErr,
         "command line finished, ret=0x00001000 (nothere.key does not exist); check the path: a relative name "
         "given to the command is looked up from the current folder /w (not from config.ini's folder)"},
        // There, but no file to find: the code's "file not exist" would send
        // the operator looking for it.
        {"a link loop named to the command",
         [] { SharedDefs::NoteFileCause(FileCause::LinkLoop, "cfgfile(l.ini) is a link loop"); },
         SharedDefs::FileNotExistErr,
         "command line finished, ret=0x00001000 (cfgfile(l.ini) is a link loop); point the symbolic link (or the "
         "name given) at the file itself"},
    };
    // Same pattern as the device command's cases: clear, record, compare, then check that the
    // cause was taken.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared first, so a refusal noted by an earlier case cannot stand in for this case's
        // code text.
        BurnCore::ClearFailureNote();
        c.before();
        // Only a noted cause adds "; hint"; the code's own texts here carry no semicolon, so the
        // check after this call tells whether the cause was consumed.
        EXPECT_EQ(BurnCore::FinishedLine(c.result), c.line);
        // Taken: the next closing line starts afresh.
        EXPECT_EQ(BurnCore::FinishedLine(c.result).find(';'), std::string::npos);
    }
}

} // namespace
