// Working copies: independent of the loaded record and of each other, with
// the host's objects shared; the per-call moves and the two small checks.
#include <gtest/gtest.h>

#include "setup/ArgCopies.h"
#include "setup/ToolState.h"
#include "SetupArgs/FlexRecords.h"
#include "SetupArgs/LineConfig.h"
#include "SharedDefs/TransPara.h"
#include "SharedDefs/ErrorCodes.h"
#include "ToolSetupFakes.h"

using namespace BurnCore;

class ArgCopies : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test starts and ends with ToolState reset, so no record installed by another test
        // is seen by GetCopyFromPLArgs.
        ToolState::Instance().ResetForTests(); // the real configuration service
        auto rec = std::make_shared<SharedDefs::ParaArgs>();
        rec->LineId = 3;
        rec->tTransPara = std::make_shared<SharedDefs::TransParaClass>();
        rec->tTransPara->AutoTerminateList = "reset";
        rec->flexlist = std::make_shared<SharedDefs::FlexList>();
        rec->flexlist->push_back(std::make_shared<SetupArgs::TFleximg>());
        rec->lineconfig = std::make_shared<SetupArgs::LineConfig>();
        rec->filter_explicitcom_list = std::make_shared<std::vector<std::string>>(1, "VID:PID");
        rec->tdldinfo = std::make_shared<SharedDefs::DldInfoClass>();
        rec->opt_storage_list = "ap_flash cp_flash";
        loaded = rec;
        // The global lock is held for the Install call and released when SetUp returns; the second
        // argument to Install is left null.
        std::lock_guard lk(ToolState::Instance().GlobalLock());
        ToolState::Instance().Install(std::make_shared<const LoadedRecord>(LoadedRecord{rec, true}), nullptr);
    }
    void TearDown() override { ToolState::Instance().ResetForTests(); }

    // Points to the same record that was installed, so tests can check that edits made through a
    // copy never reach it.
    std::shared_ptr<const SharedDefs::ParaArgs> loaded;
};

// Copy a is edited in its scalar field, the run-parameter tree, a flex entry, the filter list and
// the line config; copy b and the installed record must keep every original value.
TEST_F(ArgCopies, CopiesShareNothingMutableButHostObjects) {
    auto a = GetCopyFromPLArgs().args;
    auto b = GetCopyFromPLArgs().args;
    ASSERT_TRUE(a && b);
    a->LineId = 7;
    a->tTransPara->AutoTerminateList = "poweroff";
    (*a->flexlist)[0]->flexname = "flexfile9";
    a->filter_explicitcom_list->push_back("more");
    a->lineconfig->SetLineNum(2);
    // The cast gives both list elements the same const pointer type; b.get() alone is non-const
    // and the initializer list could not deduce one type.
    for (const SharedDefs::ParaArgs* other : {static_cast<const SharedDefs::ParaArgs*>(b.get()), loaded.get()}) {
        EXPECT_EQ(other->LineId, 3);
        EXPECT_EQ(other->tTransPara->AutoTerminateList, "reset");
        EXPECT_EQ((*other->flexlist)[0]->flexname, "flexfile0");
        EXPECT_EQ(other->filter_explicitcom_list->size(), 1u);
        EXPECT_FALSE(other->lineconfig->linenum.has_value());
    }
    // Unlike the trees edited above, tdldinfo is shared: the copy's pointer equals the installed
    // one.
    EXPECT_EQ(a->tdldinfo, loaded->tdldinfo); // the host's record stays one object
}

// An empty CmdArgs leaves the copy's fields as they were and its tQueryAgDld null; a filled one
// lays each set field over the copy.
TEST_F(ArgCopies, PerCallFieldsAreLaidOverOnlyWhenSet) {
    auto args = GetCopyFromPLArgs().args;
    const SharedDefs::ParaArgs before = *args;
    SharedDefs::CmdArgs none;
    GetCopyFromCmdArgs(*args, none);
    EXPECT_EQ(args->reset, before.reset);
    EXPECT_EQ(args->cli_port, before.cli_port);
    EXPECT_EQ(args->erasetype, before.erasetype);
    EXPECT_EQ(args->tQueryAgDld, nullptr);

    SharedDefs::CmdArgs cmd;
    cmd.reset = 2;
    cmd.cli_port = "/dev/ttyUSB1";
    cmd.snd_ass_cli_port = "/dev/ttyUSB2";
    cmd.cli_flag = 1;
    cmd.skipconnect = 1;
    cmd.erasetype = "1";
    cmd.mului_norecovery = 1;
    cmd.tQueryAgDld = std::make_shared<SharedDefs::QueryAgDldClass>();
    cmd.tRst2DldInfo = std::make_shared<SharedDefs::Rst2DldInfoClass>();
    cmd.termode_v = 2;
    GetCopyFromCmdArgs(*args, cmd);
    EXPECT_EQ(args->reset, 2);
    EXPECT_EQ(args->cli_port, "/dev/ttyUSB1");
    EXPECT_EQ(args->snd_ass_cli_port, "/dev/ttyUSB2");
    // Each of the three flags was set to 1, so a sum of 3 shows all three were taken.
    EXPECT_EQ(args->cli_flag + args->skipconnect + args->mului_norecovery, 3);
    EXPECT_EQ(args->erasetype, "1");
    // GetCopyFromCmdArgs leaves termode_v at 0; only GetCopyFrTermMdCmdArgs copies the 2.
    EXPECT_EQ(args->termode_v, 0); // only the termination-mode move takes it
    GetCopyFrTermMdCmdArgs(*args, cmd);
    EXPECT_EQ(args->termode_v, 2);

    // tQueryAgDld is taken as the same object, not cloned, so a status written through args is
    // read back through cmd.
    args->tQueryAgDld->AgDownloadStatusVar = SharedDefs::AgDownloadStatus;
    EXPECT_EQ(cmd.tQueryAgDld->GetAgDldValid(), 1);
    EXPECT_EQ(args->tRst2DldInfo, cmd.tRst2DldInfo);
}

// With no tLdCallPara in the command, a new one marked internal_empty_ass_para is made; with one,
// that exact pointer is taken.
TEST_F(ArgCopies, LoadStepRecordIsTheHostsOrANewInternalEmptyOne) {
    SharedDefs::ParaArgs fresh;
    SharedDefs::CmdArgs cmd;
    GetCopyFromLdCallArgs(fresh, cmd);
    ASSERT_NE(fresh.tLdCallPara, nullptr);
    EXPECT_EQ(fresh.tLdCallPara->cur_assigned_para, SharedDefs::LdCallParaClass::internal_empty_ass_para);

    cmd.tLdCallPara = std::make_shared<SharedDefs::LdCallParaClass>();
    GetCopyFromLdCallArgs(fresh, cmd);
    EXPECT_EQ(fresh.tLdCallPara, cmd.tLdCallPara);
}

// The run-parameter tree goes to cmd as a distinct object holding the same list text.
TEST_F(ArgCopies, RunParameterTreeGoesBackAsACopy) {
    SharedDefs::CmdArgs cmd;
    GetCopyToLoadParaCmdArgs(*loaded, cmd);
    ASSERT_NE(cmd.tTransPara, nullptr);
    EXPECT_NE(cmd.tTransPara, loaded->tTransPara);
    EXPECT_EQ(cmd.tTransPara->AutoTerminateList, "reset");
}

// The loaded list is "ap_flash cp_flash": an empty or "ap_flash" request gets OptStorNotSupErr,
// "cp_flash" gets 0, and a list without cp_flash refuses it too.
TEST_F(ArgCopies, OptionalStorageOnlyCpFlashWhenConfigured) {
    SharedDefs::CmdArgs cmd;
    EXPECT_EQ(GetOptStorSup(*loaded, cmd), SharedDefs::OptStorNotSupErr);
    cmd.opt_stor_str = "ap_flash";
    EXPECT_EQ(GetOptStorSup(*loaded, cmd), SharedDefs::OptStorNotSupErr);
    cmd.opt_stor_str = "cp_flash";
    EXPECT_EQ(GetOptStorSup(*loaded, cmd), 0);
    SharedDefs::ParaArgs apOnly;
    apOnly.opt_storage_list = "ap_flash";
    EXPECT_EQ(GetOptStorSup(apOnly, cmd), SharedDefs::OptStorNotSupErr);
}

// Pieces are matched exactly: in "reset, poweroff" the leading space makes a different piece, so
// mode 2 drops out, while empty pieces in "resetdldboot,," enable nothing; mode 0 is allowed in
// every case and mode 4 in none.
TEST_F(ArgCopies, TerminationModesByExactListPieces) {
    SharedDefs::ParaArgs a;
    a.tTransPara = std::make_shared<SharedDefs::TransParaClass>();
    const struct {
        const char* list;
        int allowed[5]; // modes 0..3 and 4
    } cases[] = {
        {"reset,poweroff", {1, 1, 1, 0, 0}},
        {"reset, poweroff", {1, 1, 0, 0, 0}},
        {"", {1, 0, 0, 0, 0}},
        {"resetdldboot,,", {1, 0, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        a.tTransPara->AutoTerminateList = c.list;
        for (int mode = 0; mode < 5; ++mode)
            EXPECT_EQ(ChkTermMdSupFrCmdArg(a, mode), c.allowed[mode]) << c.list << " mode " << mode;
    }
    // A record without a run-parameter tree still allows mode 0 but not mode 1.
    SharedDefs::ParaArgs noTree;
    EXPECT_EQ(ChkTermMdSupFrCmdArg(noTree, 0), 1);
    EXPECT_EQ(ChkTermMdSupFrCmdArg(noTree, 1), 0);
}
