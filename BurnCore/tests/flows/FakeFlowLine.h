/*
 * Supplies the test doubles for the burn flows. FakeFlowLine stands in for a FlowLine, Records
 * builds image records over scratch body files, and LineArgs builds a parameter record for one
 * configured line; FlowTest ties all three into a fixture. A flow under test calls the line's
 * overrides, and each one appends its string to the call log and returns a preset result through
 * Code. Tests therefore set failures by filling codes or throws before the flow runs, then compare
 * the order of calls afterwards. SetUp fills four main slots before each test, and test bodies
 * replace or clear them as needed.
 */
#pragma once
// A recording line for the burn flows: every call is written to `calls` as
// "Name" or "Name(detail)", each call answers the code set for its name
// (0 by default) or throws the failure set for it, the port's open state is
// tracked, and the image lists are plain vectors of records made from small
// body files.
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Image/FlexChoice.h"
#include "LoaderCalls/BurnCells.h"
#include "LoaderCalls/FetchCells.h"
#include "LoaderCalls/MemCells.h"
#include "SetupArgs/LineConfig.h"
#include "SharedDefs/SerialPort.h"
#include "TestSupport/ExtStor.h"
#include "TestSupport/Logging.h"
#include "TestSupport/ScriptedPort.h"
#include "TestSupport/TempDir.h"
#include "flows/FlowLine.h"

namespace FlowsTest {

using SharedDefs::ParaArgs;

class FakeFlowLine : public BurnCore::Flows::FlowLine {
public:
    // Nothing here resets the log, so tests clear it between cases.
    std::vector<std::string> calls;
    // Keyed by the full recorded string with its detail, e.g. "TryDownloadForm(system,444b4249)";
    // a missing key answers 0, so only failures need entries.
    std::map<std::string, int> codes;
    // Keys must match the full recorded string; Call runs the thrower after logging, so a call
    // that throws still shows in calls.
    std::map<std::string, std::function<void()>> throws;
    // main starts with five null slots indexed by the imgidx_ constants, and flex starts empty;
    // GetGLImgInfoByType searches main before flex.
    BurnCore::ImgList main{5}, flex;
    // OpenSer, CloseSer, TryConnect and the two sync calls set this flag the way each leaves the
    // port.
    bool portOpen = false;
    bool portPresent = true;
    // Returned as is by GetDldMgrLastErr, which records no call.
    int dldLastErr = 0;
    int agStatus = 1;
    // What a successful MiscFetch hands back; with 0x12,0xab a record built by MakeChoice binds to
    // its "12ab" choice.
    SharedDefs::Bytes chipId{0x12, 0xab};
    // Its name gives the "[Thread0]" prefix that tests compare in log lines.
    Journal::CModLog log{std::string("Thread0")};

    const Journal::CModLog& Log() const override { return log; }

    // An index past the end gives nullptr rather than throwing, so with main cleared every index
    // gives nullptr; a slot in range may itself be null.
    BurnCore::ImgPtr GetImgInfoByIdx(std::size_t idx) override { return idx < main.size() ? main[idx] : nullptr; }
    // Returns the first record whose type matches exactly, skipping null slots, or nullptr when
    // none does.
    BurnCore::ImgPtr GetGLImgInfoByType(const std::string& type) override {
        for (const auto* list : {&main, &flex})
            for (const auto& r : *list)
                if (r && r->GetImgType() == type) return r;
        return nullptr;
    }

    void CallChildImageLock() override { Call("ImageLock"); }
    void CallChildImageUnLock() override { Call("ImageUnLock"); }
    void LineOpSnap(const std::string& op) override { Call("LineOpSnap(" + op + ")"); }
    int GetAgDownloadStatus() override { Call("GetAgDownloadStatus"); return agStatus; }
    void SetBoardStatusNotReset() override { Call("SetBoardStatusNotReset"); }
    void UpdateStatAfterReset() override { Call("UpdateStatAfterReset"); }
    bool PrepLineSer(ParaArgs& a) override {
        a.ser = SharedDefs::MakeSerialPort();
        const auto rec = a.lineconfig->FindLine(a.LineId);
        if (!rec) return false;
        a.port = rec->port;
        a.ser->SetPortName(a.port);
        return true;
    }

    void ReCfgPortByCli(ParaArgs&) override { Call("ReCfgPortByCli"); }
    int FlashOpResetBoard(ParaArgs&, int) override { return Code("FlashOpResetBoard"); }
    // Only a zero result opens the port, so a failure set in codes leaves portOpen unchanged.
    int OpenSer(ParaArgs&) override {
        const int ret = Code("OpenSer");
        if (ret == 0) portOpen = true;
        return ret;
    }
    void CloseSer(ParaArgs&) override { Call("CloseSer"); portOpen = false; }
    int BootSyncDetSelProc(ParaArgs&) override { return Code("BootSyncDetSelProc"); }
    void SetTraceInfo(const ParaArgs&) override { Call("SetTraceInfo"); }
    // The selector is part of the recorded name, so a code for it is keyed as e.g.
    // "TryAgDldOrSync(1)".
    int TryAgDldOrSync(ParaArgs&, int sel, const char*) override {
        const int ret = Code("TryAgDldOrSync(" + std::to_string(sel) + ")");
        if (ret) portOpen = false; // it closes on its own failures
        return ret;
    }
    int LoaderSyncAtAgentBaud(ParaArgs&) override {
        const int ret = Code("LoaderSyncAtAgentBaud");
        if (ret) portOpen = false; // it closes on its own failures
        return ret;
    }
    int TryConnect(ParaArgs&) override {
        const int ret = Code("TryConnect");
        // Sets the flag both ways: a failure closes a port that was open.
        portOpen = ret == 0;
        return ret;
    }
    int LoadSecDldCfg(ParaArgs&) override { return Code("LoadSecDldCfg"); }
    int ChkSecDldCfgSup() override { return Code("ChkSecDldCfgSup"); }
    int ChkDldCtxNegoPend() override { return Code("ChkDldCtxNegoPend"); }
    int ChkLastNegoRspSecMd() override { return Code("ChkLastNegoRspSecMd"); }
    // Recorded under the short name "Nego".
    int LPCSecDldCtxNegoCall(ParaArgs&) override { return Code("Nego"); }

    // Reads the record's type, so callers must pass a non-null record here and in the other status
    // marks.
    void DLDStatInit(const BurnCore::ImgPtr& r) override { Call("DLDStatInit(" + r->GetImgType() + ")"); }
    void SetDLDFail(const BurnCore::ImgPtr& r, int e) override {
        Call("SetDLDFail(" + r->GetImgType() + "," + std::to_string(e) + ")");
    }
    void SetDLDSkip(const BurnCore::ImgPtr& r) override { Call("SetDLDSkip(" + r->GetImgType() + ")"); }
    int DLDPreSync(ParaArgs&) override { return Code("DLDPreSync"); }
    // The id appears in lower-case hex with no prefix, the same form ImageFlowsTest builds its
    // expected strings in.
    int TryDownloadForm(ParaArgs&, const BurnCore::ImgPtr& r, std::uint32_t id) override {
        return Code("TryDownloadForm(" + r->GetImgType() + "," + Hex(id) + ")");
    }
    int GetDldMgrLastErr() override { return dldLastErr; }

    // A missing imgid shows as 0.
    int LPCBurnOneTrig(const ParaArgs& a) override { return Code("BurnOneTrig(" + Hex(a.imgid.value_or(0)) + ")"); }
    int LPCBurnOneExtTrig(const ParaArgs& a, const LoaderCalls::LPCOptPara& o) override {
        return Code("BurnOneExtTrig(" + Hex(a.imgid.value_or(0)) + "," + Hex(o.StorageId) + ")");
    }
    int LPCETCBurnExtImgTrig(const ParaArgs&, LoaderCalls::ETCBurnExtImgIE& ie) override {
        return Code("ExtImgTrig(" + ie.ExtStorNameStr + "," + Hex(ie.BurnBaseAddr) + "," + Hex(ie.BurnFileOffst) +
                    ")");
    }
    int LPCGetBurnStat(const ParaArgs&) override { return Code("GetBurnStat"); }
    // The fetch instruction is part of the name, e.g. "MiscFetch(1)"; response data is set only on
    // a 0 result.
    int LPCMiscFetch(const ParaArgs&, LoaderCalls::LPCMiscFetchCtx& ctx) override {
        const int ret = Code("MiscFetch(" + std::to_string(ctx.GetFetchCell()->FetchInst) + ")");
        if (ret == 0) ctx.SetFetchRspData(chipId);
        return ret;
    }
    bool PortPresent(const std::string&) override { Call("PortPresent"); return portPresent; }

    // The calls whose names begin with one of these, in order.
    std::vector<std::string> Only(std::initializer_list<const char*> prefixes) const {
        std::vector<std::string> out;
        for (const auto& c : calls)
            for (const char* p : prefixes)
                if (c.rfind(p, 0) == 0) {
                    out.push_back(c);
                    break;
                }
        return out;
    }

    // Lower-case hex with no prefix or padding, e.g. 0x30000000 gives "30000000"; the 24-byte
    // buffer holds any 16-digit value.
    static std::string Hex(std::int64_t v) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%llx", static_cast<long long>(v));
        return buf;
    }

private:
    // Logging before the throw lets a test see which call threw.
    void Call(const std::string& name) {
        calls.push_back(name);
        if (auto t = throws.find(name); t != throws.end()) t->second();
    }
    // Coded calls go through Call too, so they can also be made to throw.
    int Code(const std::string& name) {
        Call(name);
        auto it = codes.find(name);
        return it == codes.end() ? 0 : it->second;
    }
};

// Small image records over body files in a scratch folder.
class Records {
public:
    // Body files are named after the image type, so a second record of the same type rewrites the
    // same file.
    TestSupport::TempDir dir;

    // The body holds size bytes, each equal to the type name's length; e.g. "system" gives 64
    // bytes of value 6. The record is initialized from a ParaArgs that holds only bodypath, and
    // the storage string is empty by default.
    BurnCore::ImgPtr Make(const std::string& type, std::uint32_t burnaddr, const std::string& stor = "",
                          std::size_t size = 64) {
        ParaArgs a;
        a.bodypath = dir.Write(type + ".bin", std::string(size, static_cast<char>(type.size())));
        auto rec = std::make_shared<Image::ImageInfo>();
        rec->InitInfo(a, type);
        rec->SetBurnAddr(burnaddr);
        rec->SetOptStorTypeStr(stor);
        return rec;
    }
    // A flex record whose file is chosen by chip id: one 32-byte choice for
    // chip id 12ab, none bound yet.
    BurnCore::ImgPtr MakeChoice(const std::string& type, std::uint32_t burnaddr, const std::string& stor) {
        // The choice file holds 32 bytes of 'C', matching choice_universal_data_size.
        auto rec = Make(type, burnaddr, stor);
        Image::ChoiceFlxFileInfo info;
        info.choose_path_by_chipid = 1;
        info.imgtype = type;
        info.flx_choice_item_list = {{"12ab", dir.Write(type + "_12ab.bin", std::string(32, 'C'))}};
        info.burnaddr = burnaddr;
        info.opt_storage_type_str = stor;
        info.choice_universal_data_size = 32;
        rec->InitFlxInfoByChoice(info);
        return rec;
    }
};

// A parameter record with one configured line on "/dev/fake0".
inline ParaArgs LineArgs() {
    // bootloader2_support and cp_sysskip are both 1, so by default the second bootloader is
    // expected and the CP system image is skipped.
    ParaArgs a;
    a.lineconfig = std::make_shared<SetupArgs::LineConfig>();
    auto lp = std::make_shared<SetupArgs::LinePara>();
    lp->port = "/dev/fake0";
    lp->idx = 0;
    a.lineconfig->AddLine(lp);
    a.LineId = 0;
    a.bootloader2_support = 1;
    a.cp_sysskip = 1;
    return a;
}

using TestSupport::AddExtStor;

// The flow tests' fixture: a recording line whose main list holds the
// agent, the bootloader, the system image and the second bootloader, each
// inside the AP flash window; one configured line; the log captured.
class FlowTest : public ::testing::Test {
protected:
    FakeFlowLine line;
    Records recs;
    // gtest builds a new fixture for each test, so every test starts from these defaults.
    ParaArgs args = LineArgs();
    TestSupport::LogCapture cap;

    // Only four slots are filled; the imgidx_cp_sys slot stays null unless a test fills it.
    void SetUp() override {
        line.main[BurnCore::imgidx_ag] = recs.Make("agentboot", 0);
        line.main[BurnCore::imgidx_bl] = recs.Make("bootloader", 0x804000);
        line.main[BurnCore::imgidx_sys] = recs.Make("system", 0x820000);
        line.main[BurnCore::imgidx_bl_2] = recs.Make("bootld2", 0x810000);
    }
};

} // namespace FlowsTest
