// The door's table, seen from outside: every pair of an output's role and an
// input's role, with the input of the output's own entry and of another,
// goes through the door, and only the pairs this test lists land. A row
// widened in the door, or one added, fails here.
#include "SharedDefs/OutputDoor.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <tuple>

#include "CreateSeam.h"
#include "SharedDefs/FileCause.h"
#include "SharedDefs/RunFiles.h"
#include "TestSupport/TempDir.h"

namespace {

using SharedDefs::InputRole;
using SharedDefs::OutputRole;

// The writes onto a file of the run a command is there to make; true where
// only the input of the output's own entry (section, key kind) takes it.
const std::set<std::tuple<OutputRole, InputRole, bool>> kAllowed{
    {OutputRole::ConfigRewrite, InputRole::ConfigurationInUse, false},
    {OutputRole::ConfigRewrite, InputRole::ToolConfiguration, false},
    {OutputRole::Key, InputRole::Key, true},
    {OutputRole::Head, InputRole::ImageHead, true},
    {OutputRole::Digest, InputRole::Digest, false},
    {OutputRole::ConfigBackup, InputRole::ConfigBackup, false},
    {OutputRole::PackageCopy, InputRole::ImageBody, true},
    {OutputRole::SyncRecord, InputRole::ImageInfo, false},
    {OutputRole::ExtractorInfo, InputRole::ImageInfo, false},
    {OutputRole::ExtractorFolder, InputRole::ImageInfo, false},
};

bool Listed(OutputRole out, InputRole in, bool sameEntry) {
    return kAllowed.contains({out, in, false}) || (sameEntry && kAllowed.contains({out, in, true}));
}

TEST(OutputDoorTable, EveryPairOfRolesLandsOnlyWhereTheListAllowsIt) {
    TestSupport::TempDir dir;
    SharedDefs::NoteConfigFiles(SharedDefs::ParaArgs{}, {});
    const SharedDefs::ParaArgs record;
    const std::string file = dir.Write("folder/file.bin", "a file of the run");
    // Every role the enums hold, one added at their end included.
    for (int o = 0; o < static_cast<int>(OutputRole::Count); ++o) {
        for (int i = 0; i < static_cast<int>(InputRole::Count); ++i) {
            for (const bool same : {true, false}) {
                const auto out = static_cast<OutputRole>(o);
                const auto in = static_cast<InputRole>(i);
                SCOPED_TRACE("output role " + std::to_string(o) + ", input role " + std::to_string(i) +
                             (same ? ", its own entry" : ", another entry"));
                // A folder a child fills is checked for what it holds.
                const std::string at = out == OutputRole::ExtractorFolder ? dir.Path("folder") : file;
                SharedDefs::OutputClaim claim{at, out, "system", &record, {{file, in, same ? "system" : "flexfile0"}}};
                const std::string refusal = SharedDefs::OutputRefusal(claim);
                EXPECT_EQ(refusal.empty(), Listed(out, in, same)) << refusal;
                if (!Listed(out, in, same)) continue;
                // A second role of the same file that the list does not
                // allow refuses what the first allows.
                claim.inputs.push_back({file, InputRole::ChoiceFile, "flexfile0"});
                EXPECT_NE(SharedDefs::OutputRefusal(claim), "");
            }
        }
    }
    EXPECT_EQ(dir.Read("folder/file.bin"), "a file of the run");
}

// An open that appends to or rewrites a file (a sync record) empties it only
// once the file it opened is checked: a hard link of a configured key swapped
// in for the record between the door's look at the name and the open is
// refused, and the key keeps every byte.
TEST(OutputDoorTable, AnOpenEmptiesNothingBeforeItsFileIsChecked) {
    TestSupport::TempDir dir;
    const std::string key = dir.Write("bl_priv.key", "private key bytes");
    SharedDefs::ParaArgs record;
    record.privkeyfilebl = key;
    const std::string rec = dir.Write("out/.img.sync.tmp", "old record");
    const SharedDefs::OutputClaim claim{rec, OutputRole::SyncRecord, "", &record};
    bool swapped = false;
    {
        CreateSeam::BeforeNextOpen swap(rec, [&] {
            swapped = ::unlink(rec.c_str()) == 0 && ::link(key.c_str(), rec.c_str()) == 0;
        });
        try {
            (void)SharedDefs::OpenOutput(claim, O_RDWR | O_CREAT | O_TRUNC);
            ADD_FAILURE() << "the key was opened as the sync record";
        } catch (const SharedDefs::FileWriteError& e) {
            EXPECT_EQ(e.step(), SharedDefs::FileWriteError::Step::Refused) << e.what();
            EXPECT_NE(std::string(e.what()).find("the configured private key"), std::string::npos) << e.what();
        }
    }
    EXPECT_TRUE(swapped);
    EXPECT_EQ(dir.Read("bl_priv.key"), "private key bytes");
    (void)SharedDefs::TakeFileCause();
}

} // namespace
