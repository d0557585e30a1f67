// The one rule for a file a command writes: refused on the configuration in
// use, on every input the configuration names or the run noted, and on the
// command's own inputs; a configured key or head the command is there to
// make anew is passed over as that entry only, never as the body, a command
// input or a file the command reads that shares its name.
#include "SharedDefs/RunFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SharedDefs/FileCause.h"
#include "TestSupport/TempDir.h"

namespace {

TEST(CommandOutputRule, OnlyTheConfiguredFileTheCommandRemakesIsPassedOver) {
    TestSupport::TempDir dir;
    SharedDefs::ParaArgs args;
    args.cfgfile = dir.Write("config.ini", "[config]\n");
    args.sys_biname = dir.Write("system.bin", "body");
    args.syshead_biname = dir.Write("sys_head.bin", "head");
    args.pubkeyfile = dir.Path("pub.key"); // not made yet
    // A head configured onto its own body.
    SharedDefs::ParaArgs onBody = args;
    onBody.syshead_biname = args.sys_biname;
    const std::string added = dir.Write("added.bin", "a host's image");
    const std::string input = dir.Write("in.bin", "a command's input");
    SharedDefs::NoteConfigFiles(args, {added});
    SharedDefs::NoteCommandInputs({input});
    const struct {
        const char* what;
        const SharedDefs::ParaArgs& args;
        std::string output;
        std::vector<std::string> reads, remakes;
        std::string says; // "" when clear
    } cases[] = {
        {"the body", args, args.sys_biname, {}, {}, " is the input " + args.sys_biname},
        {"the head", args, args.syshead_biname, {}, {}, " is the input " + args.syshead_biname},
        {"the head, remade", args, args.syshead_biname, {}, {args.syshead_biname}, ""},
        {"a key not there yet", args, args.pubkeyfile, {}, {}, " is the input " + args.pubkeyfile},
        {"a key not there yet, made", args, args.pubkeyfile, {}, {args.pubkeyfile}, ""},
        {"a head named as the body, remade", onBody, args.sys_biname, {}, {args.sys_biname},
         " is the input " + args.sys_biname},
        {"a noted image", args, added, {}, {}, " is the input " + added},
        {"a noted image the command reads, remade", args, added, {added}, {added}, " is the input " + added},
        {"a command's input, remade", args, input, {}, {input}, " is the input " + input},
        {"the configuration, remade", args, args.cfgfile, {}, {args.cfgfile}, " is the configuration in use"},
        {"a file of its own", args, dir.Path("out.c"), {}, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string clash = SharedDefs::ClaimCommandOutput(c.output, c.args, c.reads, c.remakes);
        const SharedDefs::FileCauseNote cause = SharedDefs::TakeFileCause();
        if (c.says.empty()) {
            EXPECT_EQ(clash, "");
            EXPECT_EQ(cause.kind, SharedDefs::FileCause::None);
            EXPECT_NE(SharedDefs::OutputOverRunFile(c.output), "") << "no log output lands in a command's file";
            continue;
        }
        EXPECT_EQ(clash.rfind(c.output + c.says, 0), 0u) << clash;
        EXPECT_EQ(cause.kind, SharedDefs::FileCause::NamesAnInput);
        EXPECT_EQ(cause.text, clash);
    }
}

} // namespace
