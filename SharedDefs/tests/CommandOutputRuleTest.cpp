// The output door: a file a command writes is refused on the configuration
// in use, on every input the configuration names or the run noted, and on
// the command's own inputs. A write a command is there to make onto a file
// of the run (its section's configured head, a configured key of its kind
// not there yet, the configuration a regeneration rewrites) is let through
// by the pair of roles and the file, never by the text of a name, and never
// where another role reads the same file.
#include "SharedDefs/OutputDoor.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CreateSeam.h"
#include "SharedDefs/FileCause.h"
#include "SharedDefs/InputFile.h"
#include "SharedDefs/RunFiles.h"
#include "SharedDefs/ToolFolder.h"
#include "TestSupport/TempDir.h"

namespace {

using SharedDefs::InputRole;
using SharedDefs::OutputRole;

TEST(OutputDoor, OnlyTheRolesTheTableAllowsWriteOntoAFileOfTheRun) {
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
    const std::string choice = dir.Write("c1.bin", "a choice file");
    SharedDefs::NoteConfigFiles(args, {added, {choice, InputRole::ChoiceFile, "flexfile1"}});
    SharedDefs::NoteCommandInputs({input});
    // The same file as a choice file, by another name.
    std::filesystem::create_hard_link(choice, dir.Path("c1-link.bin"));
    SharedDefs::ParaArgs headOnChoice = args;
    headOnChoice.syshead_biname = dir.Path("c1-link.bin");
    // Links onto files of the run, and one that reaches none yet.
    std::filesystem::create_symlink(args.sys_biname, dir.Path("body.lnk"));
    std::filesystem::create_symlink(args.syshead_biname, dir.Path("head.lnk"));
    std::filesystem::create_symlink(args.pubkeyfile, dir.Path("pub.lnk"));
    // A file the run read through the one reader, named by no role.
    const std::string read = dir.Write("read.bin", "read by the run");
    (void)SharedDefs::ReadInputText(read, 1024);
    // An external reset command: the shell that runs it and the script it
    // is given, quoted or not.
    SharedDefs::ParaArgs withReset = args;
    const std::string script = dir.Write("reset.sh", "echo reset\n");
    withReset.externreset = "/bin/sh '" + script + "' --hard";
    const struct {
        const char* what;
        const SharedDefs::ParaArgs& args;
        SharedDefs::OutputClaim output;
        std::vector<SharedDefs::RunInput> reads;
        std::string says; // "" when clear
    } cases[] = {
        {"the body", args, {args.sys_biname, OutputRole::KeySource, ""}, {}, " is the input " + args.sys_biname},
        {"the head", args, {args.syshead_biname, OutputRole::KeySource, ""}, {}, " is the input " + args.syshead_biname},
        {"the head, its own section's", args, {args.syshead_biname, OutputRole::Head, "system"}, {}, ""},
        {"the head, another section's", args, {args.syshead_biname, OutputRole::Head, "bootloader"}, {},
         " is the input " + args.syshead_biname + ", the head file of [system]"},
        {"the head, made by a burn", args, {args.syshead_biname, OutputRole::BurnHead, "system"}, {},
         " is the input " + args.syshead_biname},
        {"a key not there yet", args, {args.pubkeyfile, OutputRole::EfuseImage, ""}, {},
         " is the input " + args.pubkeyfile},
        {"a key not there yet, made", args, {args.pubkeyfile, OutputRole::Key, "public"}, {}, ""},
        {"a key not there yet, made of another kind", args, {args.pubkeyfile, OutputRole::Key, "private"}, {},
         " is the input " + args.pubkeyfile},
        {"a head named as the body, remade", onBody, {args.sys_biname, OutputRole::Head, "system"}, {},
         " is the input " + args.sys_biname + ", the image file of [system]"},
        {"a head named as a choice file, remade", headOnChoice, {headOnChoice.syshead_biname, OutputRole::Head,
                                                                 "system"},
         {}, " is the input " + choice + ", a chip-id choice file of [flexfile1]"},
        {"a noted image", args, {added, OutputRole::EfuseImage, ""}, {}, " is the input " + added},
        {"a noted image of no told role, as a head", args, {added, OutputRole::Head, "system"}, {},
         " is the input " + added},
        {"a file the command reads, as a head", args, {added, OutputRole::Head, "system"},
         {{added, InputRole::CommandInput}}, " is the input " + added},
        {"a command's input", args, {input, OutputRole::Key, "public"}, {}, " is the input " + input},
        {"the configuration, as a head", args, {args.cfgfile, OutputRole::Head, "system"}, {},
         " is the configuration in use"},
        {"the configuration, rewritten", args, {args.cfgfile, OutputRole::ConfigRewrite, ""}, {}, ""},
        {"a link onto the body", args, {dir.Path("body.lnk"), OutputRole::KeySource, ""}, {},
         " is the input " + args.sys_biname + ", the image file of [system]"},
        {"a link onto the body, as its own section's head", args, {dir.Path("body.lnk"), OutputRole::Head, "system"},
         {}, " is the input " + args.sys_biname + ", the image file of [system]"},
        {"a link onto the head, its own section's", args, {dir.Path("head.lnk"), OutputRole::Head, "system"}, {}, ""},
        {"a link onto the head, made by a burn", args, {dir.Path("head.lnk"), OutputRole::BurnHead, "system"}, {},
         " is the input " + args.syshead_biname + ", the head file of [system]"},
        {"a link onto a key not there yet", args, {dir.Path("pub.lnk"), OutputRole::EfuseImage, ""}, {},
         " is the input " + args.pubkeyfile},
        {"a file the run has read", args, {read, OutputRole::EfuseImage, ""}, {},
         " is the input " + read + ", a file this run has read"},
        {"a file the run has read, as a head of a section naming it", args, {read, OutputRole::Head, "system"},
         {{read, InputRole::ImageHead, "system"}}, ""},
        // The load's own writes: against the record being loaded, not the
        // configuration it replaces.
        {"a package copy onto the record's body", args, {args.sys_biname, OutputRole::PackageCopy, "system"}, {}, ""},
        {"a package copy onto another section's body", args, {args.sys_biname, OutputRole::PackageCopy, "flexfile0"},
         {}, " is the input " + args.sys_biname + ", the image file of [system]: the package's image copy for "
             "[flexfile0] never replaces it"},
        {"a package copy onto the record's body that is another section's too", args,
         {args.sys_biname, OutputRole::PackageCopy, "system"}, {{args.sys_biname, InputRole::ImageBody, "flexfile0"}},
         " is the input " + args.sys_biname + ", the image file of [flexfile0]"},
        {"a package copy onto a file only the configuration before named", args,
         {added, OutputRole::PackageCopy, ""}, {}, ""},
        {"a package copy onto the record's body that is a choice file too", args,
         {args.sys_biname, OutputRole::PackageCopy, "system"}, {{args.sys_biname, InputRole::ChoiceFile, "flexfile1"}},
         " is the input " + args.sys_biname + ", a chip-id choice file of [flexfile1]"},
        {"the extractor's image-info file onto a key", args, {args.syshead_biname, OutputRole::ExtractorInfo, ""}, {},
         " is the input " + args.syshead_biname + ", the head file of [system]"},
        {"a file of its own", args, {dir.Path("out.c"), OutputRole::KeySource, ""}, {}, ""},
        {"the reset command's script", withReset, {script, OutputRole::KeySource, ""}, {},
         " is the input " + script + ", a file the external reset command runs ([control] externreset)"},
        {"the shell the reset command runs", withReset, {"/bin/sh", OutputRole::EfuseImage, ""}, {},
         " is the input /bin/sh, a file the external reset command runs"},
        // An empty name reaches no file to judge: a child may take it as its
        // current folder.
        {"an empty name", args, {"", OutputRole::KeySource, ""}, {}, "the key's C source has an empty name"},
        {"an empty folder for the extractor", args, {"", OutputRole::ExtractorFolder, ""}, {},
         "the folder the package extractor fills has an empty name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SharedDefs::OutputClaim claim = c.output;
        claim.record = &c.args;
        claim.inputs = c.reads;
        const std::string clash = SharedDefs::ClaimOutput(claim);
        const SharedDefs::FileCauseNote cause = SharedDefs::TakeFileCause();
        if (c.says.empty()) {
            EXPECT_EQ(clash, "");
            EXPECT_EQ(cause.kind, SharedDefs::FileCause::None);
            EXPECT_NE(SharedDefs::OutputRefusal({c.output.path, OutputRole::LogOutput}), "")
                << "no log output lands in a command's file";
            continue;
        }
        EXPECT_EQ(clash.rfind(c.output.path + c.says, 0), 0u) << clash;
        EXPECT_EQ(cause.kind, SharedDefs::FileCause::NamesAnInput);
        EXPECT_EQ(cause.text, clash);
    }
}

// The door is the last guard of every write: a write whose claim lands on a
// file of the run is refused as it opens, whatever checked before, and the
// file keeps its bytes.
TEST(OutputDoor, EveryWriteAsksTheDoorAsItOpens) {
    TestSupport::TempDir dir;
    SharedDefs::ParaArgs args;
    const std::string body = dir.Write("bl.bin", "bootloader body");
    SharedDefs::NoteConfigFiles(args, {{body, InputRole::ImageBody, "bootloader"}});
    const SharedDefs::OutputClaim head{body, OutputRole::BurnHead, "system"};
    const auto refused = [&](auto&& write) {
        try {
            write();
        } catch (const SharedDefs::FileWriteError& e) {
            return e.step() == SharedDefs::FileWriteError::Step::Refused &&
                   std::string(e.what()).find("the head the burn makes for [system]") != std::string::npos;
        }
        return false;
    };
    EXPECT_TRUE(refused([&] { SharedDefs::WriteOutput(head, std::string_view("272 bytes")); }));
    EXPECT_TRUE(refused([&] { SharedDefs::StageOutput(head, std::vector<std::uint8_t>{1}).Commit(); }));
    EXPECT_TRUE(refused([&] { SharedDefs::CopyOutput(head, dir.Write("src.bin", "x")); }));
    EXPECT_TRUE(refused([&] { SharedDefs::OpenOutput(head, O_WRONLY | O_APPEND); }));
    EXPECT_EQ(dir.Read("bl.bin"), "bootloader body");
    SharedDefs::WriteOutput({dir.Path("system_head.bin"), OutputRole::BurnHead, "system"}, std::string_view("h"));
    EXPECT_EQ(dir.Read("system_head.bin"), "h");
    (void)SharedDefs::TakeFileCause();
}

// In a folder that takes no new file the write goes into the file itself,
// checked on the file that open reached: a link put in the name's place
// after the door's first look, onto a file of the run, is refused there and
// that file keeps its bytes.
TEST(OutputDoor, AWriteInPlaceIsCheckedOnTheFileItOpens) {
    TestSupport::TempDir dir;
    const std::string key = dir.Write("bl_priv.key", "private key");
    SharedDefs::NoteConfigFiles(SharedDefs::ParaArgs{}, {{key, InputRole::Key, "private"}});
    const std::string out = dir.Write("ro/rb.bin", "old read-back");
    const SharedDefs::OutputClaim readBack{out, OutputRole::ReadBack};
    {
        CreateSeam::RefuseNextCreate takesNoFile(dir.Path("ro"), [] {});
        SharedDefs::WriteOutput(readBack, std::string_view("new"));
        EXPECT_TRUE(takesNoFile.Done());
    }
    EXPECT_EQ(dir.Read("ro/rb.bin"), "new");

    bool swapped = false;
    CreateSeam::RefuseNextCreate swap(dir.Path("ro"), [&] {
        swapped = ::unlink(out.c_str()) == 0 && ::symlink(key.c_str(), out.c_str()) == 0;
    });
    try {
        SharedDefs::WriteOutput(readBack, std::string_view("read-back bytes"));
        ADD_FAILURE() << "written through the link";
    } catch (const SharedDefs::FileWriteError& e) {
        EXPECT_EQ(e.step(), SharedDefs::FileWriteError::Step::Refused) << e.what();
    }
    EXPECT_TRUE(swapped);
    EXPECT_EQ(dir.Read("bl_priv.key"), "private key");
    (void)SharedDefs::TakeFileCause();
}

// A folder a child is told to fill is looked through before the child starts,
// up to 100,000 entries counted over every folder in it: one of more is
// refused, as a folder not known to hold no file of the run.
TEST(OutputDoor, AFolderOfMoreEntriesThanAreLookedThroughIsRefused) {
    TestSupport::TempDir dir;
    SharedDefs::NoteConfigFiles(SharedDefs::ParaArgs{}, {});
    const SharedDefs::ParaArgs record;
    const SharedDefs::OutputClaim claim{dir.Path("ext"), OutputRole::ExtractorFolder, "", &record};
    // Ten folders of 9,999 names: 100,000 entries with the folders. Each
    // folder's names are of one empty file, which costs the least to make.
    for (int f = 0; f < 10; ++f) {
        const std::string file = dir.Write("ext/" + std::to_string(f) + "/0", "");
        for (int n = 1; n < 9999; ++n) {
            const std::string name = dir.Path("ext/" + std::to_string(f) + "/" + std::to_string(n));
            ASSERT_EQ(::link(file.c_str(), name.c_str()), 0) << name;
        }
    }
    EXPECT_EQ(SharedDefs::OutputRefusal(claim), "") << "as many as are looked through";
    dir.Write("ext/9/one-more", "");
    EXPECT_EQ(SharedDefs::OutputRefusal(claim),
              dir.Path("ext") + " holds more than 100000 entries, more than are looked through: the folder the "
                                "package extractor fills is not known to hold no file of the run");
}

// The tool's record of the configuration's digest is one of its own files:
// only the digest writes it.
TEST(OutputDoor, TheDigestIsWrittenOnlyAsTheDigest) {
    TestSupport::TempDir tool;
    const std::optional<std::string> saved = SharedDefs::GetToolDirOverride();
    SharedDefs::SetToolDir(tool.Path());
    const std::string digest = tool.Write("cfg.digest", std::string(32, 'd'));
    SharedDefs::NoteConfigFiles(SharedDefs::ParaArgs{}, {});
    const SharedDefs::ParaArgs record;
    EXPECT_EQ(SharedDefs::OutputRefusal({digest, OutputRole::LogOutput}),
              digest + " is the configuration digest " + digest);
    EXPECT_EQ(SharedDefs::OutputRefusal({digest, OutputRole::Digest, "", &record}), "");
    EXPECT_NE(SharedDefs::OutputRefusal({digest, OutputRole::Digest, ""}), "") << "a load's write has its record";
    SharedDefs::SetToolDir(saved);
}

// A configuration whose names a failed load could not all list holds every
// file output back until a load of that same file, by whatever name, gets
// through: a load of another configuration does not lift it.
TEST(OutputDoor, AnUnlistedConfigurationHoldsOutputsUntilALoadOfItGetsThrough) {
    TestSupport::TempDir dir;
    SharedDefs::ParaArgs failed, other, again;
    failed.cfgfile = dir.Write("failed.ini", "[config]\n");
    other.cfgfile = dir.Write("other.ini", "[config]\n");
    std::filesystem::create_symlink(failed.cfgfile, dir.Path("again.ini"));
    again.cfgfile = dir.Path("again.ini");
    const SharedDefs::OutputClaim log{dir.Path("run.log"), OutputRole::LogOutput};
    // Each way the failed file comes back: by another name, or saved anew
    // (a new file renamed over it, as editors and sed -i save).
    const struct {
        const char* what;
        std::function<void()> repair;
    } repairs[] = {
        {"by a link to it", [] {}},
        {"saved anew by a rename", [&] {
             dir.Write("failed.ini.new", "[config]\nlinenum = 1\n");
             std::filesystem::rename(dir.Path("failed.ini.new"), failed.cfgfile);
         }},
    };
    for (const auto& r : repairs) {
        SCOPED_TRACE(r.what);
        SharedDefs::NoteConfigFiles(failed, {}, "its names lie in more folders than are looked in");
        EXPECT_NE(SharedDefs::OutputRefusal(log), "");
        EXPECT_EQ(SharedDefs::RunFilesUnlistedFile(), failed.cfgfile);
        SharedDefs::NoteConfigFiles(other, {});
        EXPECT_NE(SharedDefs::OutputRefusal(log), "") << "another configuration's load gives nothing back";
        EXPECT_TRUE(SharedDefs::RunFilesAwaitListing());
        r.repair();
        SharedDefs::NoteConfigFiles(again, {});
        EXPECT_EQ(SharedDefs::OutputRefusal(log), "");
        EXPECT_FALSE(SharedDefs::RunFilesAwaitListing());
    }
}

// A file read is known by more than its number: once it is removed and a
// new file takes the freed number behind a link that once reached it, the
// new file is not the one read, and may be written. The file read, changed
// in place, still is.
TEST(OutputDoor, ANumberGivenAgainIsNotTheFileRead) {
    TestSupport::TempDir dir;
    std::filesystem::create_directories(dir.Path("a"));
    std::filesystem::create_directories(dir.Path("b"));
    const std::string link = dir.Path("image.lnk");
    const auto ino = [](const std::string& path) {
        struct stat st{};
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    bool reused = false;
    for (int attempt = 0; attempt < 100 && !reused; ++attempt) {
        const std::string first = dir.Write("a/image.bin", "read by the run");
        std::filesystem::remove(link);
        std::filesystem::create_symlink(first, link);
        (void)SharedDefs::ReadInputText(link, 1024);
        const ino_t number = ino(first);
        EXPECT_NE(SharedDefs::OutputRefusal({link, OutputRole::EfuseImage, ""}), "");
        dir.Write("a/image.bin", "changed in place");
        EXPECT_NE(SharedDefs::OutputRefusal({link, OutputRole::EfuseImage, ""}), "") << "still the file read";
        std::filesystem::remove(first);
        const std::string second = dir.Write("b/image.bin", "a new file");
        std::filesystem::remove(link);
        std::filesystem::create_symlink(second, link);
        reused = ino(second) == number;
        if (reused) {
            EXPECT_EQ(SharedDefs::OutputRefusal({link, OutputRole::EfuseImage, ""}), "");
        }
        std::filesystem::remove(second);
    }
    if (!reused) GTEST_SKIP() << "this file system gave no number again";
}

} // namespace
