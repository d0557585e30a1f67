// The load's own writes (the configuration digest, the package's copies and
// sync records) and the files the package extractor is told to write pass
// the output door as every other output does, checked against the record
// being loaded: a link or a name onto a key, a body or a chip-id choice file
// is refused with a closing line naming the file and its roles, and every
// input keeps its bytes. The same configurations with nothing planted load,
// extract and copy as ever.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CmdLineProgram.h"

namespace {

namespace fs = std::filesystem;
using BurnCore::Testing::CmdLineProgram;
using BurnCore::Testing::Replace;

class LoadWritesDoorCli : public CmdLineProgram {
protected:
    void SetUp() override {
        CmdLineProgram::SetUp();
        ASSERT_EQ(Run("genkey bl_priv.key bl_pub.key").status, 0);
        tool.Write("bootloader.bin", std::string(4096, 'b'));
        tool.Write("c0.bin", std::string(64, '0'));
        tool.Write("c1.bin", std::string(64, '1'));
        WriteDrawPackage();
        // The draw-mode package configuration with the bootloader's keys and a
        // flex section of two chip-id choice files.
        package = tool.Read("config.ini") + kSecurity + kFlex;
        headOnly = std::string("[config]\nlinenum = 1\n") + kSecurity +
                   "[bootloader]\nblpath = bootloader.bin\nburnaddr = 0x800000\n"
                   "[storage_cfg]\nopt_storage_list = ap_flash\n";
    }

    // The bytes of every input the cases plant links onto or name.
    std::map<std::string, std::string> Inputs() const {
        std::map<std::string, std::string> bytes;
        for (const char* name : {"bl_priv.key", "bl_pub.key", "bootloader.bin", "c0.bin", "c1.bin", "fw.pkg"})
            bytes[name] = tool.Read(name);
        return bytes;
    }

    static constexpr const char* kSecurity = "[security]\nprivkeyfilebl = bl_priv.key\npubkeyfilebl = bl_pub.key\n";
    static constexpr const char* kFlex = "[flexfile1]\nburnaddr = 0xb00000\nchoose_path_by_chipid = 1\n"
                                         "select_chipid_mode = file_chipid_by_ordered_index\n"
                                         "filepath = c0.bin\nindex0_chipid = 0000\n"
                                         "filepath1 = c1.bin\nindex1_chipid = 12ab\n";
    std::string package;  // config.ini of a package run
    std::string headOnly; // config.ini of a genimghd run
};

TEST_F(LoadWritesDoorCli, ALoadsOwnWriteOntoAnInputIsRefusedAndTheInputKeepsItsBytes) {
    const std::string key = ", the configured private key";
    const std::string choice = ", a chip-id choice file of [flexfile1]";
    const struct {
        const char* what;
        std::function<void()> plant; // writes config.ini and whatever lies in the write's way
        const char* command;
        std::string output; // the file refused
        std::string input;  // the input it is
        std::string role;   // what that input is to the run
    } cases[] = {
        {"the digest a link to the bootloader",
         [&] {
             tool.Write("config.ini", headOnly);
             fs::remove(File("cfg.digest"));
             fs::create_symlink("bootloader.bin", File("cfg.digest"));
         },
         "genimghd bootloader", File("cfg.digest"), File("bootloader.bin"), ", the image file of [bootloader]"},
        {"the digest a link to the bootloader's key",
         [&] {
             tool.Write("config.ini", headOnly);
             fs::remove(File("cfg.digest"));
             fs::create_symlink("bl_priv.key", File("cfg.digest"));
         },
         "genimghd bootloader", File("cfg.digest"), File("bl_priv.key"), key},
        {"the sync record a hard link of the key",
         [&] {
             tool.Write("config.ini", package);
             fs::create_directory(File("out"));
             fs::create_hard_link(File("bl_priv.key"), File("out/.img.sync.tmp"));
         },
         "pkg2img", File("out/.img.sync.tmp"), File("bl_priv.key"), key},
        {"the sync record a hard link of a choice file",
         [&] {
             tool.Write("config.ini", package);
             fs::create_directory(File("out"));
             fs::create_hard_link(File("c1.bin"), File("out/.img.sync.tmp"));
         },
         "pkg2img", File("out/.img.sync.tmp"), File("c1.bin"), choice},
        {"the copy's target a link to a choice file",
         [&] {
             tool.Write("config.ini", package);
             fs::create_directory(File("out"));
             fs::create_symlink(File("c1.bin"), File("out/bl.bin"));
         },
         "pkg2img", File("out/bl.bin"), File("c1.bin"), choice},
        {"syspath a choice file",
         [&] { tool.Write("config.ini", Replace(package, "syspath = out/sys.bin", "syspath = c1.bin")); }, "pkg2img",
         File("c1.bin"), File("c1.bin"), choice},
        {"the extractor's image-info file the key",
         [&] {
             tool.Write("config.ini", Replace(package, "arg_pkg_path_val = fw.pkg\n",
                                              "arg_pkg_path_val = fw.pkg\narg_info_path_val = bl_priv.key\n"));
         },
         "pkg2img", File("bl_priv.key"), File("bl_priv.key"), key},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.plant();
        const auto before = Inputs();
        const auto r = Run(c.command);
        EXPECT_EQ(r.status, 1) << r.output;
        const std::string closing = LastLine(r.output);
        EXPECT_NE(closing.find(c.output + " is the input " + c.input + c.role), std::string::npos) << r.output;
        EXPECT_EQ(Inputs(), before);
        for (const char* planted : {"cfg.digest", "out/.img.sync.tmp", "out/bl.bin"}) fs::remove(File(planted));
    }
    // Nothing in the way: the digest is written, the package extracted and
    // copied, each input as it was.
    const auto before = Inputs();
    tool.Write("config.ini", headOnly);
    const auto head = Run("genimghd bootloader");
    EXPECT_EQ(head.status, 0) << head.output;
    EXPECT_EQ(fs::file_size(File("cfg.digest")), 32u);
    tool.Write("config.ini", package);
    const auto load = Run("pkg2img");
    EXPECT_EQ(load.status, 0) << load.output;
    EXPECT_EQ(tool.Read("out/bl.bin"), "bootloader bytes");
    EXPECT_TRUE(fs::exists(File("out/.img.sync.tmp")));
    EXPECT_EQ(Inputs(), before);
}

// A file of the run is known by what it is, not by its name or its folder:
// a copy that lands on another section's body (named so, or through a
// link), a folder the extractor is to fill that holds a configured key (at
// any depth, or in a folder a link inside it reaches), is the tool folder
// or is named by no text at all, and a sync record that is a hard link of a
// program of the tool are each refused before anything is written, the
// closing line naming the file (or the key) and its roles; every file keeps
// its bytes.
TEST_F(LoadWritesDoorCli, AFileOfTheRunIsKnownByItsIdentityWhateverNamesIt) {
    tool.Write("flex0.bin", std::string(4096, 'f'));
    const std::string flex0 = "[flexfile0]\nfilepath = flex0.bin\nburnaddr = 0xa00000\n";
    const std::string flexBody = File("flex0.bin") + ", the image file of [flexfile0]";
    const std::string systemCopy = ": the package's image copy for [system] never replaces it";
    const std::string keyed = Replace(package, "arg_pkg_path_val = fw.pkg\n",
                                      "arg_pkg_path_val = keyed.pkg\narg_extract_dir_val = keys\n");
    // The private key configured as key (a copy of it put there), and a
    // package whose extractor writes at file in its folder "keys".
    const auto keyIn = [&](const std::string& key, const std::string& file) {
        fs::create_directories(fs::path(tool.Path(key)).parent_path());
        fs::copy_file(File("bl_priv.key"), tool.Path(key));
        tool.Write("keyed.pkg", Replace(tool.Read("fw.pkg"), "]}",
                                        ", {\"type\": \"MVRGDKEY\", \"file\": \"" + file +
                                            "\", \"data\": \"not a key\"}]}"));
        tool.Write("config.ini", Replace(keyed, "privkeyfilebl = bl_priv.key", "privkeyfilebl = " + key));
    };
    const auto holdsKey = [&](const std::string& entry, const std::string& key) {
        return File("keys") + " holds " + tool.Path(entry) + ", which is the input " + tool.Path(key) +
               ", the configured private key: the folder the package extractor fills holds no file of the run";
    };
    const struct {
        const char* what;
        std::function<void()> plant; // writes config.ini and whatever lies in the write's way
        std::string says;            // in the closing line
    } cases[] = {
        {"syspath another section's body",
         [&] { tool.Write("config.ini", Replace(package, "syspath = out/sys.bin", "syspath = flex0.bin") + flex0); },
         File("flex0.bin") + " is the input " + flexBody + systemCopy},
        {"the system copy's target a link to another section's body",
         [&] {
             tool.Write("config.ini", package + flex0);
             fs::create_directory(File("out"));
             fs::create_symlink(File("flex0.bin"), File("out/sys.bin"));
         },
         File("out/sys.bin") + " is the input " + flexBody + systemCopy},
        {"the extractor's folder the folder of a configured key",
         [&] { keyIn("keys/bl_priv.key", "bl_priv.key"); }, holdsKey("keys/bl_priv.key", "keys/bl_priv.key")},
        {"a configured key two folders down in the extractor's folder",
         [&] { keyIn("keys/a/bl_priv.key", "a/bl_priv.key"); }, holdsKey("keys/a/bl_priv.key", "keys/a/bl_priv.key")},
        {"a configured key five folders down in the extractor's folder",
         [&] { keyIn("keys/a/b/c/d/bl_priv.key", "a/b/c/d/bl_priv.key"); },
         holdsKey("keys/a/b/c/d/bl_priv.key", "keys/a/b/c/d/bl_priv.key")},
        {"a link in the extractor's folder to the folder of a configured key",
         [&] {
             keyIn("vault/bl_priv.key", "vault/bl_priv.key");
             fs::create_directory(File("keys"));
             fs::create_directory_symlink(File("vault"), File("keys/vault"));
         },
         holdsKey("keys/vault/bl_priv.key", "vault/bl_priv.key")},
        {"the extractor's folder a link to the tool folder",
         [&] {
             fs::create_directory_symlink(tool.Path(), File("ext"));
             tool.Write("config.ini", Replace(package, "arg_pkg_path_val = fw.pkg\n",
                                              "arg_pkg_path_val = fw.pkg\narg_extract_dir_val = ext\n"));
         },
         File("ext") + " is the tool folder " + fs::canonical(tool.Path()).string()},
        // An extractor that takes an empty folder as its current one would
        // unpack the package's key over the configured one.
        {"the extractor's folder an empty value",
         [&] {
             tool.Write("keyed.pkg", Replace(tool.Read("fw.pkg"), "]}",
                                             ", {\"type\": \"MVRGDKEY\", \"file\": \"bl_priv.key\", \"data\": "
                                             "\"not a key\"}]}"));
             tool.Write("config.ini", Replace(keyed, "arg_extract_dir_val = keys\n", "arg_extract_dir_val =\n"));
         },
         "option[arg_extract_dir_val] is empty: it names no file); write [package_info] arg_extract_dir_val as a "
         "folder"},
        {"the sync record a hard link of the reaper",
         [&] {
             tool.Write("config.ini", package);
             fs::create_directory(File("out"));
             fs::create_hard_link(File("childreaper"), File("out/.img.sync.tmp"));
         },
         File("out/.img.sync.tmp") + " is a program or library of the tool " + File("childreaper")},
    };
    // The inputs and programs the cases plant names or links onto.
    const auto Kept = [&] {
        std::map<std::string, std::string> bytes = Inputs();
        for (const char* name : {"flex0.bin", "keys/bl_priv.key", "keys/a/bl_priv.key", "keys/a/b/c/d/bl_priv.key",
                                 "vault/bl_priv.key", "childreaper", "BurnCore", "keyed.pkg"})
            bytes[name] = tool.Read(name);
        return bytes;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.plant();
        const auto before = Kept();
        const auto r = Run("pkg2img");
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(LastLine(r.output).find(c.says), std::string::npos) << r.output;
        EXPECT_EQ(Kept(), before);
        for (const char* planted : {"out", "keys", "vault", "ext", "pkg_extract_tmp"}) {
            std::error_code ec;
            if (fs::is_symlink(File(planted))) fs::remove(File(planted));
            else fs::remove_all(File(planted), ec);
        }
    }
    tool.Write("config.ini", package + flex0);
    const auto load = Run("pkg2img");
    EXPECT_EQ(load.status, 0) << load.output;
    EXPECT_EQ(tool.Read("out/sys.bin"), "system bytes");
    EXPECT_EQ(tool.Read("flex0.bin"), std::string(4096, 'f'));
}

// The clean-up before genimghd writes its head removes the leftovers of a
// crashed write beside it, and only those: a configured key named like one,
// as old as a leftover, is a file of the run and stays.
TEST_F(LoadWritesDoorCli, TheCleanUpOfLeftoversKeepsAKeyNamedLikeOne) {
    const std::string named = ".bootloader_head.bin.00000000abcd";
    const std::string leftover = ".bootloader_head.bin.0000000000ff";
    fs::copy_file(File("bl_priv.key"), File(named.c_str()));
    tool.Write(leftover, "a crashed write's bytes");
    for (const std::string& name : {named, leftover})
        fs::last_write_time(File(name.c_str()), fs::file_time_type::clock::now() - std::chrono::minutes(5));
    tool.Write("config.ini", Replace(headOnly, "privkeyfilebl = bl_priv.key", "privkeyfilebl = " + named));
    const auto r = Run("genimghd bootloader");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(tool.Read(named.c_str()), tool.Read("bl_priv.key"));
    EXPECT_FALSE(fs::exists(File(leftover.c_str()))) << "a leftover goes";
    EXPECT_EQ(fs::file_size(File("bootloader_head.bin")), 272u);
}

} // namespace
