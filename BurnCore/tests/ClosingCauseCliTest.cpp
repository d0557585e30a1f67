// Refusals whose closing line used to be a bare code, another fault's
// remedy, or one of two wordings: each closes with its cause and what to
// write. A default refused because its key is missing names the key that
// stands in its place; a section spelt in another case is named as the near
// one; a busy port reads the same however it is held; a JSON file with a NUL
// byte or bytes after its document is named with the offset; a key that
// names nothing is said so, not as a file that is not there. An image type
// without a record is named with the section or key it lacks, or the types
// there are; a package copy the output door refuses closes with the door's
// words; the preload says the load's cause. A configuration past the
// reader's cap gives the cap; a key file that is not there is named with the
// key that names it, by genimghd and by a burn alike; a flex section that
// makes no image says why. A key given to genkeycsrc that is no key says
// which kind is read; a key or C source that cannot be made where it is
// named (its folder not there, a FIFO in its place) is named before any key
// is written; an eFuse XML or schema that is not there is named with its
// option; the extractor's folder refused by the output door names the key
// to change, with a remedy for what the folder is; a comment or text past
// the XML parser's bound is named as such, and the file is not said valid
// first. No line shows a memory address, the line before a refused load's
// closing line is the load's own, and no refused run writes a file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "LogHostProgram.h"
#include "SharedDefs/StrFormat.h"
#include "TestSupport/Fifo.h"
#include "TestSupport/Files.h"
#include "TestSupport/FolderSnapshot.h"
#include "TestSupport/PtyPair.h"
#include "TestSupport/TempDir.h"
#include "SharedDefs/UniqueFd.h"

namespace {

using BurnCore::Testing::LogHostProgram;
using BurnCore::Testing::Replace;

// Adds no members of its own; the tests below run with whatever LogHostProgram sets up.
class ClosingCauseCli : public LogHostProgram {};

// The line of output that holds text, "" when none does.
std::string LineWith(const std::string& output, const std::string& text) {
    // Only the first match counts, and its line runs from the newline before it to the newline
    // after it. For output "a\nxPreLoad para fail 1\nz" and text "PreLoad", at is 3 and the
    // newline before it is at 1, so begin is 2 and the result is "xPreLoad para fail 1".
    const std::size_t at = output.find(text);
    // The empty result holds no closing text, so a host row whose preload line is missing fails
    // the check at the end of the loop instead of reading some other line.
    if (at == std::string::npos) return "";
    // The search runs back from at itself. A match that starts a line finds the newline just
    // before it; a match on the first line finds none, and begin falls to 0.
    const std::size_t start = output.rfind('\n', at);
    const std::size_t begin = start == std::string::npos ? 0 : start + 1;
    // With no newline after the match, find gives npos, and npos - begin is longer than what
    // remains, so substr takes the rest of the output.
    return output.substr(begin, output.find('\n', at) - begin);
}

// The line before the last one.
std::string LineBeforeLast(const std::string& output) {
    // Works on a copy, so the caller's output stays as it is.
    std::string text = output;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    // Cuts off the last line from its leading newline on; one-line output has no newline and is
    // emptied whole. For "a\nb\nc\n" the trailing newline is stripped first, giving "a\nb\nc", and
    // erasing from position 3 leaves "a\nb".
    text.erase(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n'));
    // What is left ends with the line before the last: taken from its last newline on, or whole
    // when no newline is left. "a\nb" gives "b"; one-line output gives "".
    return text.substr(text.rfind('\n') + 1);
}

// Each row of the table has a setup that writes the tool folder's files; then the command runs,
// and the output and the folder are checked. All rows share one tool folder, so a setup writes or
// removes whatever an earlier row left that could change its cause.
TEST_F(ClosingCauseCli, EachRefusalClosesWithItsCauseAndWhatToWrite) {
    // The slave path of this pseudo-terminal pair is the board's port for the burn rows and for
    // the busy-port rows.
    TestSupport::PtyPair pty;
    const std::string port = pty.SlavePath();
    // These are pieces the rows join into their config.ini: the AP flash storage list, a
    // [package_info] that names fw.pkg, and one complete product for PRMgrCfg.json.
    const std::string storage = "[storage_cfg]\nopt_storage_list = ap_flash\n";
    const std::string package = "[package_info]\npkgflag = 1\narg_pkg_path_val = fw.pkg\n";
    const std::string product = "{\"prod_name\": \"A\", \"specific_info\": {}, \"base_uart_config_file\": "
                                "\"uart.ini\", \"base_usb_config_file\": \"usb.ini\"}";
    // Absolute paths of the two files the expected lines name in full, so each closing text holds
    // the same path the program prints.
    const std::string cfg = tool.Path("config.ini");
    const std::string prmgr = tool.Path("PRMgrCfg.json");
    // Written once before any row, so the package, the product's base UART and USB files, and the
    // 4096-byte bootloader image exist for every row that does not replace them.
    tool.Write("fw.pkg", "{}");
    tool.Write("uart.ini", "");
    tool.Write("usb.ini", "");
    // keyMissing names this file as blpath when the bootloader is burned too.
    tool.Write("bl.bin", std::string(4096, 'b'));
    // A program without the right to pass another's exclusive open, as an
    // operator's run is: root's programs are let through.
    const std::string unprivileged = ::geteuid() == 0 ? "setpriv --bounding-set=-sys_admin -- " : "";
    // The port held by another program: its exclusive open (TIOCEXCL) or
    // its lock, each as the only hold.
    SharedDefs::UniqueFd other;
    // Returns a setup instead of running it, so each row's hold is taken only when its turn comes.
    // The fd lands in other, declared outside, so it stays open while the command runs; the loop
    // clears it before the next row's setup.
    const auto holdPort = [&](bool exclusive) {
        return [&, exclusive] {
            ConfigureBoardLine(port);
            // O_NOCTTY keeps the port from becoming this test's controlling terminal.
            other = SharedDefs::UniqueFd(::open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
            // An ASSERT inside the lambda returns only from the lambda. The failure is recorded,
            // and the row's command still runs.
            ASSERT_TRUE(other.valid());
            // TIOCEXCL makes later opens of the terminal fail with EBUSY for a program without
            // CAP_SYS_ADMIN. flock with LOCK_NB fails at once, without waiting, while another
            // holds the lock. Each row takes only one of these holds, and both rows expect the
            // same busy line.
            ASSERT_EQ(exclusive ? ::ioctl(other.get(), TIOCEXCL) : ::flock(other.get(), LOCK_EX | LOCK_NB), 0);
        };
    };
    // A package whose extractor writes the image-info file as given.
    const auto infoText = [&](const std::string& json) {
        // Removes any imagedata.json an earlier row left, so only this run's extractor writes the
        // file that is read.
        return [&, json] {
            std::filesystem::remove(tool.Path("imagedata.json"));
            tool.Write("config.ini", package + "pkg_extract_exe = " + PKG_STANDIN + "\n" + storage);
            tool.Write("fw.pkg", nlohmann::json{{"info_text", json}}.dump());
        };
    };
    // The full path the refusal gives for the image-info file.
    const std::string infoFile = tool.Path("imagedata.json");
    // Each NUL row closes with this remedy, after the byte offset of the NUL.
    const std::string nulText = "remove the NUL byte and anything after the JSON value: a JSON file holds no NUL";
    // The offset is that of the first byte after the document that is not whitespace. In
    // "{\"imageinfo\": []} junk" the document takes bytes 0 to 16, the space at 17 is passed over,
    // and the "j" is at 18, the number the row gives.
    const auto afterText = [](int at) {
        return "bytes after the JSON value, from byte " + std::to_string(at) + "); remove what follows the JSON "
               "value from byte " + std::to_string(at) + ": the file holds one JSON value and nothing after it";
    };
    // A configuration with a system image and the storage list; most genimghd rows build on it.
    const std::string withSystem = "[system]\nsyspath = system.bin\n" + storage;
    // A [security] section that names priv.key and pub.key; the genkey rows aim at these files.
    const std::string keys = "[security]\nprivkeyfile = priv.key\npubkeyfile = pub.key\n" + storage;
    // Both busy-port rows expect this one text, ret code 0x1010 and the pointer to list_com
    // included, however the port is held.
    const std::string busy = "burn failed: line 0, port " + port + ", step port open, ret=0x1010 (could not open port " +
                             port + ": port is busy); another run or program holds the port: wait for it to end, or "
                                    "name another port (`BurnCore list_com` shows which are busy)";
    // A package whose copy of the system image lands on the configured
    // private key, or which holds no system image.
    const std::string sysCopy = tool.Path("out/sys.bin");
    // Builds on WriteDrawPackage's files. With keyOnCopy, the configured private key is the copy's
    // target and already holds content, so the copy would overwrite an input. With withAp false,
    // the package is rewritten to hold only BL and CP images.
    const auto drawPackage = [&](bool keyOnCopy, bool withAp) {
        return [&, keyOnCopy, withAp] {
            WriteDrawPackage();
            if (keyOnCopy) {
                tool.Write("config.ini",
                           tool.Read("config.ini") + "[security]\nprivkeyfile = out/sys.bin\npubkeyfile = pub.key\n");
                std::filesystem::create_directories(tool.Path("out"));
                tool.Write("out/sys.bin", "private key");
            }
            // The addresses are decimal because JSON has no hex: 8388608 is 0x800000, the start of
            // the AP flash window named in the burnaddr row. The package has no image of type AP,
            // which the row's closing line says [system] burns.
            if (!withAp)
                tool.Write("fw.pkg", R"({"version": "110", "images": [
                    {"type": "BL", "file": "bl.bin", "addr": 8388608, "data": "bootloader bytes"},
                    {"type": "CP", "file": "cp.bin", "addr": 142606336, "data": "cp bytes"}]})");
        };
    };
    // A flex section whose file is chosen by compare sequence.
    const std::string choiceFile = tool.Path("c.bin");
    // c.bin is 8 bytes, and its first byte 'A' is 0x41, so a sequence 0:41 would hold at offset 0
    // and 0:42 does not. Each row's keys follow the filepath and burnaddr lines in [flexfile0].
    const auto compareSeq = [&](const std::string& keys) {
        return [&, keys] {
            tool.Write("c.bin", "ABCDEFGH");
            tool.Write("config.ini", withSystem + "[flexfile0]\nchoose_path_by_chipid = 1\nfilepath = c.bin\n"
                                                  "burnaddr = 0x880000\n" + keys);
        };
    };
    // The mode line and a chip id for index 0; rows add their own sequence keys after it.
    const std::string seqMode = "select_chipid_mode = file_chipid_by_compare_seq\nindex0_chipid = 01\n";
    // The same section choosing by ordered index, with a second file of 4 bytes.
    const std::string ordMode = "select_chipid_mode = file_chipid_by_ordered_index\n";
    // Reuses compareSeq's file and section with the ordered-index mode, then adds d.bin. Its 4
    // bytes against c.bin's 8 give the "4 bytes" and "8" the row of two sizes expects.
    const auto orderedIndex = [&](const std::string& keys) {
        return [&, keys] {
            compareSeq(ordMode + keys)();
            tool.Write("d.bin", "ABCD");
        };
    };
    // The shipped eFuse schema, with an XML cut short after its hardware
    // trim group (line 50) or one the schema has no root for.
    const std::filesystem::path samples =
        std::filesystem::path(BURN_TEST_DATA).parent_path().parent_path().parent_path() / "config";
    // Each call writes config.ini, the shipped schema as e.xsd, and an e.xml. With cut, e.xml is
    // the sample up to and including the first "</hw-trim>\n", so the root never closes; without
    // it, e.xml's only element is an empty efuse-config.
    const auto efuseXml = [&](bool cut) {
        return [&, cut] {
            tool.Write("config.ini", withSystem);
            // The shipped schema is copied into the tool folder, so the rows can name it as e.xsd.
            tool.Write("e.xsd", TestSupport::ReadString((samples / "efuse_config.xsd").string()));
            const std::string sample = TestSupport::ReadString((samples / "efuse_config.xml").string());
            // The cut keeps the newline, so the parser meets the end of data on the next line, 51
            // in the expected text.
            const std::string end = "</hw-trim>\n";
            tool.Write("e.xml", cut ? sample.substr(0, sample.find(end) + end.size())
                                    : "<?xml version=\"1.0\"?>\n<efuse-config/>\n");
        };
    };
    // Made canonical so it matches the path the program prints, with any symbolic link in the
    // temporary folder's path resolved. The rows expect relative command-line names to be looked
    // up from this folder.
    const std::string here = std::filesystem::canonical(tool.Path()).string();
    // The tail of the closing line for a key or C source whose folder is missing. It closes both
    // brackets that the row's own text opens.
    const std::string noFolder = "(looked up from the current folder " + here + ")); name a file in a folder that "
                                 "is there, or make the folder first";
    // The tail for a name that is a FIFO; it closes the bracket the row's text opens.
    const std::string notRegular = "is a FIFO, not a regular file); name a new file in a folder that is there: "
                                   "nothing is written into a FIFO, device, socket or folder";
    // One FIFO in the tool folder, made by keyCommand the first time and kept for the later rows.
    const std::string fifo = tool.Path("fifo");
    // The configuration for the key commands, with a FIFO and no key of the
    // names they make; with a key pair genkey made, for those that read one.
    const auto keyCommand = [&](const std::string& security, bool pair) {
        // Builds on withSystem. The FIFO is made only when absent, because the rows share it.
        return [&, security, pair] {
            tool.Write("config.ini", withSystem + security);
            if (!std::filesystem::exists(fifo)) TestSupport::MakeFifo(fifo);
            // Removes the key names the rows make, so the snapshot taken after setup shows any key
            // that a refused run writes.
            for (const char* key : {"new_priv.key", "new_pub.key", "made_priv.key", "made_pub.key"})
                std::filesystem::remove(tool.Path(key));
            // The pair is made during setup, before the snapshot, so it counts as an input and not
            // as a write of the refused run.
            if (pair) {
                // If genkey fails here, the failure is recorded in the setup, before the row's own
                // command runs.
                ASSERT_EQ(Run("genkey made_priv.key made_pub.key").status, 0);
            }
        };
    };
    // A burn whose key file is not there: the [security] keys given, the
    // bootloader burned too where bootloader keys are named.
    const auto keyMissing = [&](const std::string& security, bool bootloader) {
        // Builds on the configuration ConfigureBoardLine leaves. Both real key files exist and
        // nosuch.key does not, so the one option the row points at nosuch.key is the only cause.
        return [&, security, bootloader] {
            ConfigureBoardLine(port);
            std::filesystem::remove(tool.Path("nosuch.key"));
            tool.Write("priv.key", "private");
            tool.Write("pub.key", "public");
            const std::string cfg = tool.Read("config.ini");
            // With bootloader, the line blloadskip = 1 gives way to bl.bin at 0x800000, so the
            // bootloader is burned and its own key options are read. Otherwise the configured
            // images stay as they are.
            const std::string images =
                bootloader ? Replace(cfg, "blloadskip = 1\n", "blpath = bl.bin\nburnaddr = 0x800000\n") : cfg;
            // The row's keys close the file under a [security] section of their own.
            tool.Write("config.ini", images + "[security]\n" + security);
        };
    };
    // Every missing-key burn closes with this line, which differs only in the option named. The
    // key's path and the folder of config.ini are both in the tool folder.
    const auto keyClosing = [&](const char* key) {
        return "step image check, ret=0x1000 (key file " + tool.Path("nosuch.key") + " (section[security] option[" +
               key + "]) does not exist); check the path: relative paths in config.ini are looked up from its folder " +
               tool.Path();
    };
    // The extractor told to fill folder, with the package at pkg.
    const auto extractInto = [&](const std::string& folder, const std::string& pkg) {
        // Makes the package's folder first, for a pkg such as ex/fw.pkg; for fw.pkg the parent is
        // the tool folder, which exists.
        return [&, folder, pkg] {
            std::filesystem::create_directories(std::filesystem::path(tool.Path(pkg)).parent_path());
            tool.Write(pkg, "{}");
            tool.Write("config.ini", "[package_info]\npkgflag = 1\narg_pkg_path_val = " + pkg + "\npkg_extract_exe = " +
                                         PKG_STANDIN + "\narg_extract_dir_val = " + folder + "\n" + storage);
        };
    };
    // The shipped eFuse XML with a comment or text past the parser's bound of
    // 10,000,000 bytes, at the line the parser meets it.
    const std::string bigText(10'500'000, ' ');
    // Read once, both for the line counts and insertion points and as the text pastBound writes
    // back with the oversize part spliced in.
    const std::string xmlSample = TestSupport::ReadString((samples / "efuse_config.xml").string());
    // Gives the 1-based line of byte at: the newlines before it, plus one. For "a\nb" and at 2 it
    // gives "2".
    const auto lineAt = [](const std::string& text, std::size_t at) {
        return std::to_string(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1);
    };
    // Just past the '>' that ends the efuse-config start tag, so text inserted there is a text
    // node of the root.
    const std::size_t rootEnd = xmlSample.find('>', xmlSample.find("<efuse-config")) + 1;
    // Starts from the cut-XML setup for config.ini and e.xsd, then writes the whole sample with
    // inserted spliced in at byte at. e.bin is removed first, so the folder holds no eFuse image
    // before the run.
    const auto pastBound = [&](std::size_t at, const std::string& inserted) {
        return [&, at, inserted] {
            efuseXml(true)();
            std::filesystem::remove(tool.Path("e.bin"));
            tool.Write("e.xml", xmlSample.substr(0, at) + inserted + xmlSample.substr(at));
        };
    };
    // Both oversize rows close with this tail, after their own "a comment" or "a text node" part.
    const std::string shorten = " longer than 10000000 bytes, the most the XML parser reads in one); shorten it: the "
                                "eFuse XML needs no comment, text or attribute value that long; then run the command "
                                "again";
    // What the stand-in extractor writes (its record of calls included), and
    // what a draw of a package without the system image copies before it
    // finds the image missing.
    const std::set<std::string> extracted = {"fw.pkg.calls", "imagedata.json", "pkg_extract_tmp/bl.bin",
                                             "pkg_extract_tmp/cp.bin", "pkg_extract_tmp/sys.bin"};
    // A refused draw still leaves the extractor's files and the copies made before the missing
    // image is found, so its row allows these as well.
    std::set<std::string> drawn = extracted;
    drawn.insert({"out/.img.sync.tmp", "out/bl.bin", "out/cp.bin"});
    // Rows are positional aggregates. The fields after closing keep their defaults unless a row
    // gives every field before the one it sets, as the rows that allow writes or forbid text give
    // launcher, host and previous.
    struct Row {
        const char* name;
        // Runs before the folder snapshot, so the files it writes are not counted against the run.
        std::function<void()> setup;
        // The command line after the program; for host rows, what loghost runs.
        std::string args;
        std::string closing; // the last line's text, from this on
        // Put before the program, such as an env assignment, or setpriv when run as root.
        std::string launcher = "";
        bool host = false;     // loghost runs args; its preload's answer is the closing line
        std::string previous = ""; // what the line before the closing line holds
        std::string never = "";    // what no line of the output holds
        std::set<std::string> writes = {}; // the files the run may write besides its records
    };
    // Each closing is matched as the end of the last line, not as the whole line. A row may give
    // only the tail, as the row of the mistyped package key does.
    const Row rows[] = {
        {"the extractor's default, its key absent", [&] { tool.Write("config.ini", package + storage); }, "pkg2img",
         "command line finished, ret=0x00001000 (PkgPreExtProc: the package extractor " + tool.Path("unpackr.exe") +
             " does not exist (section[package_info] option[pkg_extract_exe], the tool folder's extractor when not "
             "given)); give the path of the package extractor as [package_info] pkg_extract_exe"},
        {"the extractor's key mistyped",
         [&] { tool.Write("config.ini", package + "pkg_extract_ex = /bin/true\n" + storage); }, "pkg2img",
         "command line finished, ret=0x00001000 (PkgPreExtProc: the package extractor " + tool.Path("unpackr.exe") +
             " does not exist (section[package_info] option[pkg_extract_exe], the tool folder's extractor when not "
             "given; pkg_extract_ex stands there: a typo?)); rename pkg_extract_ex to pkg_extract_exe under "
             "[package_info]"},
        {"the extractor given where there is none",
         [&] { tool.Write("config.ini", package + "pkg_extract_exe = bin/unpack\n" + storage); }, "pkg2img",
         "command line finished, ret=0x00001000 (PkgPreExtProc: the package extractor " + tool.Path("bin/unpack") +
             " does not exist (section[package_info] option[pkg_extract_exe])); check the path given as "
             "[package_info] pkg_extract_exe (a relative one starts at the tool folder)"},
        {"the package's key mistyped",
         [&] {
             tool.Write("config.ini", "[package_info]\npkgflag = 1\narg_pkg_path_vl = fw.pkg\npkg_extract_exe = " +
                                          std::string(PKG_STANDIN) + "\n" + storage);
         },
         "pkg2img",
         "(section[package_info] option[arg_pkg_path_val], none when not given; arg_pkg_path_vl stands there: a "
         "typo?)); rename arg_pkg_path_vl to arg_pkg_path_val under [package_info]"},
        {"a product without prod_name, another case standing there",
         [&] {
             tool.Write("config.ini", "[system]\nsyspath = system.bin\n" + storage);
             // The product's key differs from prod_name only in case, and the refusal names it as
             // the near key. The position in the expected line is counted from 1.
             tool.Write("PRMgrCfg.json", "{\"product_sets\": [{\"Prod_Name\": \"A\", \"specific_info\": {}}]}");
         },
         "genimghd system",
         "command line finished, ret=0x00000002 (" + prmgr +
             ": the product at position 1 of \"product_sets\": no \"prod_name\" (\"Prod_Name\" stands there: a "
             "typo?)); rename \"Prod_Name\" to \"prod_name\" (keys match with their case)"},
        {"a product without specific_info",
         [&] {
             tool.Write("config.ini", "[system]\nsyspath = system.bin\n" + storage);
             // The first product is complete, so the refusal is for B, the second, which lacks
             // specific_info.
             tool.Write("PRMgrCfg.json", "{\"product_sets\": [" + product + ", {\"prod_name\": \"B\"}]}");
         },
         "genimghd system",
         "command line finished, ret=0x00000002 (" + prmgr +
             ": product \"B\": no \"specific_info\"); give the product \"specific_info\": an object, {} when it "
             "sets nothing"},
        {"burnaddr mistyped",
         [&] {
             ConfigureBoardLine(port);
             // burnadr counts as no burnaddr, so the address falls to 0, outside the AP flash
             // window 0x800000-0xc00000. The burn is refused at image check, and the typo is
             // named.
             tool.Write("config.ini", "[config]\nlinenum = 1\nline_0_com = " + port +
                                          "\n[bootloader]\nblloadskip = 1\n[system]\nsyspath = system.bin\n"
                                          "burnadr = 0x840000\n[control]\nexternreset = dummy\n" + storage);
         },
         "burn",
         "step image check, ret=0x2 (system image: burn address 0x0 (section[system] option[burnaddr], 0 when not "
         "given; burnadr stands there: a typo?) lies outside every flash window (AP flash window "
         "0x800000-0xc00000): the image would not be burned into flash); rename burnadr to burnaddr under [system]"},
        {"a section in another case",
         [&] { tool.Write("config.ini", "[Bootloader]\nblpath = bl.bin\n" + storage); }, "genimghd bootloader",
         "command line finished, ret=0x00001000 (genimghd bootloader: no image file is configured: " + cfg +
             " has no [bootloader] ([Bootloader] stands there: a typo?)); rename [Bootloader] to [bootloader]"},
        {"genkey onto the configured key, which exists",
         [&] {
             // Both configured key files exist, so genkey is refused before it writes anything.
             tool.Write("config.ini", keys);
             tool.Write("priv.key", "private");
             tool.Write("pub.key", "public");
         },
         "genkey priv.key pub.key",
         "command line finished, ret=0x00001001 (priv.key and pub.key exist: genkey never writes over a key file); "
         "name key files that do not exist yet, or move the existing ones away first to make a new key in their "
         "place"},
        {"genkey with one name for both keys", [&] { tool.Write("config.ini", keys); }, "genkey k.key k.key",
         "command line finished, ret=0x00000002 (the private and the public key file are both k.key: the private "
         "key would be published as the public one); name two files: genkey <private key file> <public key file>"},
        {"an image-info file with a NUL byte after its document", infoText(std::string("{\"imageinfo\": []}\0{}", 19)),
         "pkg2img",
         "command line finished, ret=0x00001001 (image-info file " + infoFile +
             " cannot be used: a NUL byte at byte 17); " + nulText,
         "", false, "", "", extracted},
        {"an image-info file with bytes after its document", infoText("{\"imageinfo\": []} junk"), "pkg2img",
         "command line finished, ret=0x00001001 (image-info file " + infoFile + " cannot be used: " + afterText(18),
         "", false, "", "", extracted},
        {"a product file with a NUL byte and a second document",
         [&] {
             tool.Write("config.ini", withSystem);
             // The explicit length keeps the NUL and the second document: 20 bytes of document,
             // the NUL at byte 20, then 20 bytes more, 41 in all. A string built from the plain
             // literal would end at the NUL.
             tool.Write("PRMgrCfg.json", std::string("{\"product_sets\": []}\0{\"product_sets\": []}", 41));
         },
         "genimghd system", "command line finished, ret=0x00001001 (" + prmgr + ": a NUL byte at byte 20); " + nulText},
        {"a product file with bytes after its document",
         [&] {
             tool.Write("config.ini", withSystem);
             // The document is bytes 0 to 19; the space at 20 is passed over, and "junk" starts at
             // 21.
             tool.Write("PRMgrCfg.json", "{\"product_sets\": []} junk");
         },
         "genimghd system", "command line finished, ret=0x00001001 (" + prmgr + ": " + afterText(21)},
        {"a flex section's burnaddr mistyped",
         [&] {
             ConfigureBoardLine(port);
             tool.Write("flex.bin", std::string(512, 'f'));
             // The system section is valid at 0x840000, so only the flex section's burnadr keeps
             // flexfile0 from being an image to burn.
             tool.Write("config.ini", "[config]\nlinenum = 1\nline_0_com = " + port +
                                          "\n[bootloader]\nblloadskip = 1\n[system]\nsyspath = system.bin\n"
                                          "burnaddr = 0x840000\n[flexfile0]\nfilepath = flex.bin\n"
                                          "burnadr = 0x880000\n[control]\nexternreset = dummy\n" + storage);
         },
         "burnone flexfile0",
         "step image check, ret=0x98 (no image of type \"flexfile0\" is configured ([flexfile0] has no burnaddr; "
         "burnadr stands there: a typo?)); rename burnadr to burnaddr under [flexfile0]"},
        {"no package named",
         [&] {
             // Unlike the mistyped-key row, arg_pkg_path_val is absent altogether, so the closing
             // says no package is named and suggests no typo.
             tool.Write("config.ini", "[package_info]\npkgflag = 1\npkg_extract_exe = " + std::string(PKG_STANDIN) +
                                          "\n" + storage);
         },
         "pkg2img",
         "command line finished, ret=0x00001101 (PkgPreExtProc: no package is named (section[package_info] "
         "option[arg_pkg_path_val], none when not given)); give the path of the package as [package_info] "
         "arg_pkg_path_val"},
        {"a package that is not there",
         [&] {
             // none.pkg is never written. The closing gives its path joined to the configuration's
             // folder.
             tool.Write("config.ini", "[package_info]\npkgflag = 1\narg_pkg_path_val = none.pkg\npkg_extract_exe = " +
                                          std::string(PKG_STANDIN) + "\n" + storage);
         },
         "pkg2img",
         "command line finished, ret=0x00001101 (PkgPreExtProc: the package " + tool.Path("none.pkg") +
             " does not exist (section[package_info] option[arg_pkg_path_val])); check the path given as "
             "[package_info] arg_pkg_path_val (a relative one starts at the configuration's folder)"},
        {"the extractor's key given empty",
         [&] { tool.Write("config.ini", package + "pkg_extract_exe =\n" + storage); }, "pkg2img",
         "command line finished, ret=0x00001000 (PkgPreExtProc: no package extractor is named "
         "(section[package_info] option[pkg_extract_exe] is empty)); give the path of the package extractor as "
         "[package_info] pkg_extract_exe, or leave the key out for the tool folder's extractor"},
        // The break comes from the extractor, which then holds: the program
        // is BURN_PID, set by the shell that becomes it.
        {"pkg2img broken off",
         [&] {
             // Sends SIGINT to the program, then execs sleep so the extractor does not end; the
             // break has to be what ends the run.
             const std::string script = tool.Write("break.sh", "#!/bin/sh\nkill -INT \"$BURN_PID\"\nexec sleep 300\n");
             // owner_all replaces the mode with owner read, write and execute, so the script can
             // run as the extractor.
             std::filesystem::permissions(script, std::filesystem::perms::owner_all);
             tool.Write("config.ini", package + "pkg_extract_exe = " + script + "\n" + storage);
         },
         "pkg2img",
         "command line finished, ret=0x00000099 (download break); the run was broken off: start it again",
         "env BURN_PID=$$ "},
        {"a port another program opened exclusively", holdPort(true), "burn", busy, unprivileged},
        {"a port another program locked", holdPort(false), "burn", busy, unprivileged},
        {"genimghd of the CP system image, its key empty",
         [&] { tool.Write("config.ini", withSystem + "ap_flash_spec_images = cp_system\n[cp_system]\ncp_syspath =\n"); },
         "genimghd cp_system",
         "command line finished, ret=0x00000098 (genimghd cp_system: no image of type \"cp_system\" is configured "
         "([cp_system] cp_syspath is empty)); give [cp_system] cp_syspath the path of the image file"},
        {"a CP system image in no storage list", [&] { tool.Write("config.ini", withSystem + "[cp_system]\n"); },
         "genimghd cp_system",
         "command line finished, ret=0x00000002 (the CP system image is burned (cp_sysloadskip under [cp_system] is "
         "not 1), and [storage_cfg] lists cp_system in neither ap_flash_spec_images nor cp_flash_spec_images); add "
         "cp_system to [storage_cfg] ap_flash_spec_images, or to cp_flash_spec_images with cp_flash in "
         "opt_storage_list; or set cp_sysloadskip = 1 under [cp_system]"},
        {"the CP system image in the CP flash, and another name in the AP flash's list",
         [&] {
             tool.Write("cp.bin", std::string(4096, 'c'));
             // cp_flash_spec_images places cp_system in the CP flash while ap_flash_spec_images
             // still lists system. The expected line names this pairing, not either list alone.
             tool.Write("config.ini", "[system]\nsyspath = system.bin\n[storage_cfg]\nopt_storage_list = ap_flash "
                                      "cp_flash\ncp_flash_spec_images = cp_system\nap_flash_spec_images = system\n"
                                      "[cp_system]\ncp_syspath = cp.bin\n");
         },
         "genimghd system",
         "command line finished, ret=0x00000002 ([storage_cfg] cp_flash_spec_images places cp_system in the CP flash, "
         "and ap_flash_spec_images lists \"system\" beside it); leave [storage_cfg] ap_flash_spec_images empty while "
         "cp_flash_spec_images lists cp_system"},
        {"genimghd of a type the configuration does not have", [&] { tool.Write("config.ini", withSystem); },
         "genimghd nosuch",
         "command line finished, ret=0x00000098 (genimghd nosuch: no image of type \"nosuch\" is configured (the "
         "configuration's image types are agentboot, bootloader, system)); name one of these image types"},
        {"genimghd of a type near one the configuration has", [&] { tool.Write("config.ini", withSystem); },
         "genimghd sytem",
         "command line finished, ret=0x00000098 (genimghd sytem: no image of type \"sytem\" is configured (the "
         "configuration has system: a typo?)); name the image type system"},
        {"burnone of the second bootloader without its section", [&] { ConfigureBoardLine(port); }, "burnone bootld2",
         "step image options, ret=0x98 (no image of type \"bootld2\" is configured (" + cfg +
             " has no [bootld2])); write blpath = <the image file> under [bootld2] in " + cfg +
             ", and bootloader2_support = 1 under [control]"},
        {"burnone of a flex section spelt in another case",
         [&] {
             ConfigureBoardLine(port);
             tool.Write("flex.bin", std::string(512, 'f'));
             // Appends to ConfigureBoardLine's configuration, so the burn setup is whole and only
             // the case of [Flexfile0] keeps flexfile0 from being found.
             tool.Write("config.ini", tool.Read("config.ini") + "[Flexfile0]\nfilepath = flex.bin\nburnaddr = 0x880000\n");
         },
         "burnone flexfile0",
         "step image check, ret=0x98 (no image of type \"flexfile0\" is configured (" + cfg +
             " has no [flexfile0] ([Flexfile0] stands there: a typo?))); rename [Flexfile0] to [flexfile0]"},
        {"a package copy onto the configured key", drawPackage(true, true), "pkg2img",
         "command line finished, ret=0x00000002 (" + sysCopy + " is the input " + sysCopy +
             ", the configured private key: the package's image copy for [system] never replaces it); name another "
             "file: this one is an input of the run and is never overwritten",
         "", false, "", "", extracted},
        {"a package without the system image", drawPackage(false, false), "pkg2img",
         "command line finished, ret=0x00001001 (the package " + tool.Path("fw.pkg") +
             " holds no AP image (type \"AP\"), which [system] burns); give a package that holds it, or set "
             "sysloadskip = 1 under [system] to burn without it",
         "", false, "", "", drawn},
        {"the preload without its configuration", [&] { std::filesystem::remove(cfg); },
         "--before preload= config.ini",
         "PreLoad para fail 1000 (cfgfile(" + cfg + ") does not exist); check the path: this file is looked up "
         "from the tool folder " + tool.Path(),
         "", true},
        {"a compare-sequence section whose first sequence key is mistyped",
         compareSeq(seqMode + "index0_compsq = 0:41\n"), "genimghd system",
         "command line finished, ret=0x00000002 ([flexfile0] has no index0_compseq (index0_compsq stands there: a "
         "typo?)); rename index0_compsq to index0_compseq under [flexfile0]"},
        {"a compare-sequence section none of whose sequences holds",
         compareSeq(seqMode + "index0_compseq = 0:42\nindex1_chipid = 02\nindex1_compseq = 0:4\n"),
         "genimghd system",
         "command line finished, ret=0x00000002 ([flexfile0] filepath " + choiceFile +
             " satisfies none of index0_compseq to index1_compseq); check index0_compseq to index1_compseq under "
             "[flexfile0] against the file: \"<hex offset>:<hex bytes>\" parts separated by \";\", each within the "
             "file (the load's lines say where each one fails)"},
        {"an ordered-index section whose first chip id is mistyped", orderedIndex("index0_chipd = 01\n"),
         "genimghd system",
         "command line finished, ret=0x00000002 ([flexfile0] has no index0_chipid (index0_chipd stands there: a "
         "typo?)); rename index0_chipd to index0_chipid under [flexfile0]"},
        {"an ordered-index section with a second file and no chip id for it",
         orderedIndex("index0_chipid = 01\nfilepath1 = d.bin\n"), "genimghd system",
         "command line finished, ret=0x00000002 ([flexfile0] has filepath1 and no index1_chipid); give [flexfile0] "
         "index1_chipid beside filepath1, or remove filepath1"},
        {"an ordered-index section with choice files of two sizes",
         orderedIndex("index0_chipid = 01\nfilepath1 = d.bin\nindex1_chipid = 02\n"), "genimghd system",
         "command line finished, ret=0x00000002 ([flexfile0] filepath1 " + tool.Path("d.bin") +
             " holds 4 bytes and filepath " + choiceFile + " 8); give [flexfile0] choice files of one size"},
        {"an ordered-index section with an empty chip id", orderedIndex("index0_chipid =\n"), "genimghd system",
         "command line finished, ret=0x00000002 ([flexfile0] index0_chipid is empty); give [flexfile0] "
         "index0_chipid the chip id filepath is for"},
        {"a chip-id choice section with an unknown mode", compareSeq("select_chipid_mode = by_seq\n"),
         "genimghd system",
         "command line finished, ret=0x00000002 ([flexfile0] select_chipid_mode \"by_seq\" is no chip-id choice "
         "mode); set select_chipid_mode to file_chipid_by_ordered_index or file_chipid_by_compare_seq under "
         "[flexfile0]"},
        // Past the cap by one byte, without writing it.
        {"a configuration past the reader's cap",
         [&] {
             tool.Write("config.ini", withSystem);
             // resize_file extends the file with zero bytes to 67108865 bytes, one past 64 << 20 =
             // 67108864, without the test writing 64 MiB itself.
             std::filesystem::resize_file(cfg, (std::uintmax_t{64} << 20) + 1);
         },
         "genimghd system",
         "command line finished, ret=0x00001000 (" + cfg + " is larger than 64 MiB (67108864 bytes), the most a "
             "configuration file may hold); keep the configuration file under 64 MiB (67108864 bytes): it holds "
             "sections and keys, and names its images"},
        {"a configuration that is a device", [&] {}, "--cfgfile /dev/null genimghd system",
         "command line finished, ret=0x00001000 (/dev/null is a character device); name a regular file: a FIFO, "
         "device or socket is never read in its place"},
        {"a configured key file that is not there",
         [&] {
             std::filesystem::remove(tool.Path("priv.key"));
             tool.Write("pub.key", "public");
             // priv.key is removed and pub.key is there, so only the private key's option is
             // named.
             tool.Write("config.ini", withSystem + "[security]\nprivkeyfile = priv.key\npubkeyfile = pub.key\n");
         },
         "genimghd system",
         "command line finished, ret=0x00001000 (key file " + tool.Path("priv.key") +
             " (section[security] option[privkeyfile]) does not exist); check the path: relative paths in "
             "config.ini are looked up from its folder " + tool.Path()},
        {"a key file without the other of its pair",
         [&] {
             tool.Write("pub.key", "public");
             // Only pubkeyfile is given, so the refusal is for the missing half of the pair, not
             // for a file that is not there.
             tool.Write("config.ini", withSystem + "[security]\npubkeyfile = pub.key\n");
         },
         "genimghd system",
         "command line finished, ret=0x00001000 ([security] privkeyfile names no file, but pubkeyfile does: the "
         "image is signed with both); give [security] privkeyfile the key file that belongs with pubkeyfile"},
        {"a flex section with an empty filepath",
         [&] { tool.Write("config.ini", withSystem + "[flexfile0]\nfilepath =\nburnaddr = 0x880000\n"); },
         "genimghd flexfile0",
         "command line finished, ret=0x00000098 (genimghd flexfile0: no image of type \"flexfile0\" is configured "
         "([flexfile0] filepath is empty)); give [flexfile0] filepath the path of the image file"},
        {"a flex section without burnaddr",
         [&] {
             ConfigureBoardLine(port);
             tool.Write("flex.bin", std::string(512, 'f'));
             // filepath is given and its file exists, so the missing burnaddr is the only thing
             // keeping flexfile0 from being configured.
             tool.Write("config.ini", tool.Read("config.ini") + "[flexfile0]\nfilepath = flex.bin\n");
         },
         "burnone flexfile0",
         "step image check, ret=0x98 (no image of type \"flexfile0\" is configured ([flexfile0] has no "
         "burnaddr)); give [flexfile0] burnaddr: the address of its file in the flash"},
        {"a flex section whose file is not there",
         [&] {
             std::filesystem::remove(tool.Path("flex.bin"));
             // Removes any flex.bin an earlier row wrote, so the configured path names nothing.
             tool.Write("config.ini", withSystem + "[flexfile0]\nfilepath = flex.bin\nburnaddr = 0x880000\n");
         },
         "genimghd flexfile0",
         "command line finished, ret=0x00000098 (genimghd flexfile0: no image of type \"flexfile0\" is configured "
         "([flexfile0] filepath " + tool.Path("flex.bin") + " does not exist)); check [flexfile0] filepath: a "
         "relative path starts at the folder of " + cfg},
        {"a configuration with a Latin-1 byte",
         [&] { tool.Write("config.ini", "[config]\nlinenum = 1\n[system]\nsyspath = sys\xe9.bin\n" + storage); },
         "genimghd system",
         "command line finished, ret=0x00001001 (" + cfg + ":4: bytes that are not UTF-8); save the file as UTF-8",
         "", false, "LoadParaToArgs failed 0x1001"},
        {"an eFuse XML cut short", efuseXml(true), "otpbuilder -s e.xsd -m e.xml -o e.bin",
         "command line finished, ret=0x00001001 (e.xml:51: Premature end of data in tag efuse-config line 10); "
         "write the file as well-formed XML (every element closed, in order, the text escaped) and run the command "
         "again"},
        {"an eFuse XML its schema refuses", efuseXml(false), "otpbuilder -s e.xsd -m e.xml -o e.bin",
         "command line finished, ret=0x00001001 (e.xml:2: Element 'efuse-config': No matching global declaration "
         "available for the validation root.); write what e.xsd allows there and run the command again"},
        {"an eFuse image into a folder that is not there",
         [&] {
             efuseXml(true)();
             // The whole sample replaces the cut e.xml, so the XML and the schema are in order and
             // only the missing output folder gone is refused.
             tool.Write("e.xml", TestSupport::ReadString((samples / "efuse_config.xml").string()));
         },
         "otpbuilder -s e.xsd -m e.xml -o gone/e.bin",
         "command line finished, ret=0x00002401 (cannot create a file beside gone/e.bin: No such file or "
         "directory); name an output in a folder that is there and takes new files, and run the command again"},
        {"genkeycsrc of a file that is no key",
         [&] {
             keyCommand("", false)();
             // Text that is no PEM key, read under a configuration without use_key_union.
             tool.Write("notkey.txt", "not a key\n");
         },
         "genkeycsrc --input notkey.txt --output k.c",
         "command line finished, ret=0x00001001 (notkey.txt (--input) is not a PEM public key file of curve_256: not "
         "a PEM public key); give --input the public key file genkey made (genkey <private key file> <public key "
         "file>), and run the command again"},
        {"genkeycsrc of a union key of the wrong size",
         [&] {
             keyCommand("[security]\nuse_key_union = 1\n", false)();
             // 10 bytes, against the 96 a curve_256 union key takes: X, Y and d, 32 bytes each.
             tool.Write("short.key", std::string(10, 'k'));
         },
         "genkeycsrc --input short.key --output k.c",
         "command line finished, ret=0x00001001 (short.key (--input) is not a union key file of curve_256 (96 bytes: "
         "X, Y and d): short.key holds 10 bytes, a key of this curve takes 96); give --input the union key file "
         "genkey made (use_key_union = 1 under [security]), and run the command again"},
        {"genkey with the private key in a folder that is not there", keyCommand("", false),
         "genkey gone/new_priv.key new_pub.key",
         "command line finished, ret=0x00001001 (private key file gone/new_priv.key cannot be made: its folder gone "
         "does not exist " + noFolder},
        // The private key could be written: it is not, without its other half.
        {"genkey with the public key in a folder that is not there", keyCommand("", false),
         "genkey new_priv.key gone/new_pub.key",
         "command line finished, ret=0x00001001 (public key file gone/new_pub.key cannot be made: its folder gone "
         "does not exist " + noFolder},
        {"genkey with the public key a FIFO", keyCommand("", false), "genkey new_priv.key fifo",
         "command line finished, ret=0x00001001 (public key file fifo " + notRegular},
        {"genkey of a union key a FIFO", keyCommand("[security]\nuse_key_union = 1\n", false), "genkey fifo fifo",
         "command line finished, ret=0x00001001 (key file fifo " + notRegular},
        {"genkeycsrc into a folder that is not there", keyCommand("", true),
         "genkeycsrc --input made_pub.key --output gone/k.c",
         "command line finished, ret=0x00001001 (C source file gone/k.c cannot be made: its folder gone does not "
         "exist " + noFolder},
        {"genkeycsrc into a FIFO", keyCommand("", true), "genkeycsrc --input made_pub.key --output fifo",
         "command line finished, ret=0x00001001 (C source file fifo " + notRegular},
        {"an eFuse XML that is not there", efuseXml(false), "otpbuilder -s e.xsd -m none.xml -o e.bin",
         "command line finished, ret=0x00001000 (the eFuse XML none.xml (-m, --xmlfile) does not exist); check the "
         "path: a relative name given to the command is looked up from the current folder " + here +
             " (not from config.ini's folder)"},
        {"an eFuse schema that is not there", efuseXml(false), "otpbuilder -s none.xsd -m e.xml -o e.bin",
         "command line finished, ret=0x00001000 (the eFuse schema none.xsd (-s, --xsdfile) does not exist); check "
         "the path: a relative name given to the command is looked up from the current folder " + here +
             " (not from config.ini's folder)"},
        {"a burn whose private key file is not there",
         keyMissing("privkeyfile = nosuch.key\npubkeyfile = pub.key\n", false), "burn", keyClosing("privkeyfile")},
        {"a burn whose public key file is not there",
         keyMissing("privkeyfile = priv.key\npubkeyfile = nosuch.key\n", false), "burn", keyClosing("pubkeyfile")},
        {"a burn whose union key file is not there", keyMissing("use_key_union = 1\nkeyfile = nosuch.key\n", false),
         "burn", keyClosing("keyfile")},
        {"a burn whose bootloader private key file is not there",
         keyMissing("privkeyfilebl = nosuch.key\npubkeyfilebl = pub.key\n", true), "burn", keyClosing("privkeyfilebl")},
        {"a burn whose bootloader public key file is not there",
         keyMissing("privkeyfilebl = priv.key\npubkeyfilebl = nosuch.key\n", true), "burn", keyClosing("pubkeyfilebl")},
        {"a burn whose bootloader union key file is not there",
         keyMissing("use_key_union = 1\nkeyfilebl = nosuch.key\n", true), "burn", keyClosing("keyfilebl")},
        {"the extractor's folder the tool folder", extractInto(".", "fw.pkg"), "pkg2img",
         "command line finished, ret=0x00000002 (" + tool.Path() + " is the tool folder " + here +
             ": the folder the package extractor fills holds no file of the run); give [package_info] "
             "arg_extract_dir_val a folder that neither is nor holds the tool folder: an empty one, or one not "
             "there yet"},
        {"the extractor's folder the package's", extractInto("ex", "ex/fw.pkg"), "pkg2img",
         "command line finished, ret=0x00000002 (" + tool.Path("ex") + " holds " + tool.Path("ex/fw.pkg") +
             ", which is the input " + tool.Path("ex/fw.pkg") + ", the package: the folder the package extractor "
             "fills holds no file of the run); give [package_info] arg_extract_dir_val an empty folder, or one not "
             "there yet, that neither is nor holds the tool folder and holds no file of the run"},
        // The check reads no tree; the generator's parse of it is said valid
        // only when it gets through.
        {"an eFuse XML with a comment past the parser's bound after its root",
         pastBound(xmlSample.size(), "<!--" + bigText + "-->\n"), "otpbuilder -s e.xsd -m e.xml -o e.bin",
         "command line finished, ret=0x00001001 (e.xml:" + lineAt(xmlSample, xmlSample.size()) + ": a comment" +
             shorten,
         "", false, "", "Valid! :)"},
        {"an eFuse XML with a text past the parser's bound in its root", pastBound(rootEnd, bigText),
         "otpbuilder -s e.xsd -m e.xml -o e.bin",
         "command line finished, ret=0x00001001 (e.xml:" + lineAt(xmlSample, rootEnd) +
             ": a text node (the text between two tags)" + shorten,
         "", false, "", "Valid! :)"},
    };
    // A memory address: hexadecimal longer than 32 bits, or a long decimal
    // in brackets (a thread's address as its identity).
    const std::regex address("0x[0-9a-fA-F]{9,}|\\[[0-9]{12,}\\]");
    // Rows run in order in the one tool folder, so any state a row does not reset carries on to
    // the next row.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row starts with a product file of no products, so the file from a product row does
        // not reach the rows after it; a setup may write its own.
        tool.Write("PRMgrCfg.json", "{\"product_sets\": []}");
        // Drops the port hold an earlier row took, before this row's setup may take a new one.
        other = SharedDefs::UniqueFd();
        row.setup();
        // Taken after setup, so only what the command itself changes is compared.
        const auto before = TestSupport::FolderSnapshot(tool.Path());
        // Host rows run through loghost with its preload. The other rows run the program, with the
        // row's launcher put in front of it.
        const auto r = row.host ? Host(row.args) : Run(row.args, row.launcher);
        // Every row is a refusal, and every row expects exit status 1.
        EXPECT_EQ(r.status, 1) << r.output;
        // The changes allowed are the run's own records plus the files the row lists; any other
        // changed file is reported.
        std::set<std::string> writes = RunRecords();
        writes.insert(row.writes.begin(), row.writes.end());
        EXPECT_EQ(TestSupport::ChangedFiles(before, TestSupport::FolderSnapshot(tool.Path()), writes),
                  std::vector<std::string>{})
            << "nothing is written";
        // The oversize-XML rows use this to show the file is not called valid before the refusal.
        if (!row.never.empty()) {
            EXPECT_EQ(r.output.find(row.never), std::string::npos) << r.output;
        }
        // ret codes are printed with eight hex digits, such as 0x00001000, so they never match the
        // pattern's nine or more.
        EXPECT_FALSE(std::regex_search(r.output, address)) << r.output;
        // Only the Latin-1 row sets previous: the load's own failure line must come right before
        // the closing line.
        if (!row.previous.empty()) {
            EXPECT_NE(LineBeforeLast(r.output).find(row.previous), std::string::npos) << r.output;
        }
        // A line's closing line carries its thread after the text.
        const std::string last = row.host ? LineWith(r.output, "PreLoad para fail") : LastLine(r.output);
        const std::size_t at = last.find(row.closing);
        // What follows the closing text; empty when the text is not found.
        const std::string after = at == std::string::npos ? "" : last.substr(at + row.closing.size());
        // The closing text must end the line or be followed only by the thread note. "...start it
        // again, Thread 3" passes; "...start it again." does not.
        EXPECT_TRUE(at != std::string::npos && (after.empty() || after.starts_with(", Thread")))
            << "expected the closing line to end with\n" << row.closing << "\n" << r.output;
    }
}

// The extractor's folder past the entries the output door looks through
// (the folder lies apart from the tool folder, which stays small to look
// at): refused with a remedy of its own, an empty folder or one not there
// yet, not another file; nothing is extracted into it and no file of the
// tool folder changes.
TEST_F(ClosingCauseCli, AnExtractorFolderPastTheEntriesLookedThroughHasItsOwnRemedy) {
    // A temporary folder apart from the tool folder, so the big folder stays out of the tool
    // folder's snapshot.
    TestSupport::TempDir elsewhere;
    const std::string big = elsewhere.Path("big");
    std::filesystem::create_directory(big);
    // One entry past the 100000 that the refusal names as the most it looks through.
    constexpr int kEntries = 100001;
    // O_EXCL makes each create fail on a name already there, so 100001 distinct new files are
    // made. On failure, the index names the file that failed.
    for (int i = 0; i < kEntries; ++i) {
        const SharedDefs::UniqueFd made(
            ::open((big + "/" + std::to_string(i)).c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600));
        ASSERT_TRUE(made.valid()) << i;
    }
    tool.Write("fw.pkg", "{}");
    // The extractor folder is the absolute path of big, which holds no file of the run, so only
    // its size is refused.
    tool.Write("config.ini", std::string("[package_info]\npkgflag = 1\narg_pkg_path_val = fw.pkg\npkg_extract_exe = ") +
                                 PKG_STANDIN + "\narg_extract_dir_val = " + big +
                                 "\n[storage_cfg]\nopt_storage_list = ap_flash\n");
    // Taken after the tool folder's files are written, so only the run's changes are compared.
    const auto before = TestSupport::FolderSnapshot(tool.Path());
    const auto r = Run("pkg2img");
    EXPECT_EQ(r.status, 1) << r.output;
    // The last line is compared exactly from "command line finished" on, so the remedy must be the
    // one for a folder too large to look through.
    EXPECT_EQ(LastLine(r.output).substr(LastLine(r.output).find("command line finished")),
              "command line finished, ret=0x00000002 (" + big + " holds more than 100000 entries, more than are "
              "looked through: the folder the package extractor fills is not known to hold no file of the run); "
              "give [package_info] arg_extract_dir_val an empty folder, or one not there yet (the extractor makes "
              "it): a folder of that many entries is not looked through for the run's files");
    // Only the run's records may change in the tool folder.
    EXPECT_EQ(TestSupport::ChangedFiles(before, TestSupport::FolderSnapshot(tool.Path()), RunRecords()),
              std::vector<std::string>{});
    // Counts big's entries again. Exactly kEntries means the extractor added nothing and nothing
    // was removed.
    const auto entries = std::distance(std::filesystem::directory_iterator(big), std::filesystem::directory_iterator());
    EXPECT_EQ(entries, kEntries) << "nothing extracted into it";
}

} // namespace
