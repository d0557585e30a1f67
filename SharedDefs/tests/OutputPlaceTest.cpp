// Where an output may be made, told by a look that writes nothing: what
// stands in its place, and whether its folder is there and is a folder.
#include "SharedDefs/OutputPlace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestSupport/Fifo.h"
#include "TestSupport/TempDir.h"

namespace {

namespace fs = std::filesystem;

// CheckOutputPlace follows symbolic links and refuses anything but a regular file or a free name.
// For a missing place it names the output's own folder as absent, even when an ancestor is missing
// too (gone/deeper), and it names a file that stands where that folder should be (plain).
TEST(OutputPlace, NamesWhatStandsInThePlaceOrTheFolderThatIsMissing) {
    TestSupport::TempDir dir;
    dir.Write("old.key", "old");
    dir.Write("plain", "a file where a folder is named");
    fs::create_directory(dir.Path("folder"));
    TestSupport::MakeFifo(dir.Path("fifo"));
    // The link's target is relative, so loop names itself and resolving it never ends.
    fs::create_symlink("loop", dir.Path("loop"));
    fs::create_symlink(dir.Path("fifo"), dir.Path("to-fifo"));
    const struct {
        const char* name;
        std::string path;
        std::string text; // "" when the output may be made
    } rows[] = {
        {"a regular file, to be replaced", dir.Path("old.key"), ""},
        {"a new name in a folder that is there", dir.Path("new.key"), ""},
        {"a FIFO", dir.Path("fifo"), "key file " + dir.Path("fifo") + " is a FIFO, not a regular file"},
        {"a link to a FIFO", dir.Path("to-fifo"), "key file " + dir.Path("to-fifo") + " is a FIFO, not a regular file"},
        {"a folder", dir.Path("folder"), "key file " + dir.Path("folder") + " is a folder, not a regular file"},
        {"a folder that is not there", dir.Path("gone/new.key"),
         "key file " + dir.Path("gone/new.key") + " cannot be made: its folder " + dir.Path("gone") +
             " does not exist"},
        {"a folder two levels short", dir.Path("gone/deeper/new.key"),
         "key file " + dir.Path("gone/deeper/new.key") + " cannot be made: its folder " + dir.Path("gone/deeper") +
             " does not exist"},
        {"a file where the folder is named", dir.Path("plain/new.key"),
         "key file " + dir.Path("plain/new.key") + " cannot be made: " + dir.Path("plain") + " is not a folder"},
        {"a link loop", dir.Path("loop"),
         "key file " + dir.Path("loop") + " is a link loop (its symbolic links lead back to themselves)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The first argument only labels the place; the refusal text starts with it.
        const SharedDefs::OutputPlaceRefusal refusal = SharedDefs::CheckOutputPlace("key file", row.path);
        EXPECT_EQ(refusal.text, row.text);
        // A refusal tests true exactly when it has text, and then it also carries a hint.
        EXPECT_EQ(static_cast<bool>(refusal), !row.text.empty());
        EXPECT_EQ(refusal.hint.empty(), row.text.empty());
    }
    // The old file keeps its bytes and the free name stays free, so the check wrote nothing.
    EXPECT_EQ(dir.Read("old.key"), "old") << "nothing is written";
    EXPECT_FALSE(fs::exists(dir.Path("new.key")));
}

} // namespace
