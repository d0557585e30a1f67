// The per-command working copy: every pointer member of the parameter record
// is either copied or deliberately shared, and a member added to the record
// fails here until that is decided.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SharedDefs/ParaArgs.h"
#include "SharedDefs/TransPara.h"

namespace SharedDefs {
namespace {

enum class OnClone {
    Copied,            // Clone gives the copy an object of its own
    CopiedBySetupArgs, // Clone shares it; SetupArgs::CopyConfigRecords copies it
    Shared,            // one object for the loaded record and every copy
};

// A non-null pointer to an object Clone must never touch (the type may be
// one this library only declares).
template <class T>
std::shared_ptr<T> Marker() {
    static char byte;
    return std::shared_ptr<T>(std::shared_ptr<void>(), reinterpret_cast<T*>(&byte));
}

struct PointerMember {
    const char* name;
    OnClone onClone;
    std::function<const void*(const ParaArgs&)> get;
};

#define MEMBER(m, decision) \
    PointerMember { #m, OnClone::decision, [](const ParaArgs& a) -> const void* { return a.m.get(); } }

// Every pointer member of ParaArgs with its decision.
const std::vector<PointerMember> kPointerMembers = {
    MEMBER(lineconfig, CopiedBySetupArgs),
    MEMBER(filter_explicitcom_list, Copied),
    MEMBER(pkg_extract_para_list, Copied),
    MEMBER(flexlist, CopiedBySetupArgs),
    MEMBER(pkgflx_list, CopiedBySetupArgs),
    MEMBER(t_conf_diff, CopiedBySetupArgs),
    MEMBER(prev_conf_parsed, Shared),
    MEMBER(cur_conf_parsed, Shared),
    MEMBER(tTransPara, Copied),
    MEMBER(ser, Shared),
    MEMBER(snd_ass_ser, Shared),
    MEMBER(ser_hold, Shared),
    MEMBER(tLdCallPara, Shared),
    MEMBER(tRgMdSynCtl, Shared),
    MEMBER(tWrapCallCtx, Shared),
    MEMBER(tdldinfo, Shared),
    MEMBER(tQueryAgDld, Shared),
    MEMBER(tRst2DldInfo, Shared),
    MEMBER(tMVRPRFrm, Shared),
    MEMBER(tProductDeck, Shared),
};

#undef MEMBER

// A record with every pointer member set: real objects where Clone copies,
// markers elsewhere.
ParaArgs Filled() {
    ParaArgs a;
    a.lineconfig = Marker<SetupArgs::LineConfig>();
    a.filter_explicitcom_list = std::make_shared<std::vector<std::string>>(1, "VID:PID=1A86:7523");
    a.pkg_extract_para_list = std::make_shared<std::vector<std::string>>(1, "-E");
    a.flexlist = Marker<FlexList>();
    a.pkgflx_list = Marker<PkgFlxList>();
    a.t_conf_diff = Marker<SetupArgs::CfgDiffCls>();
    a.prev_conf_parsed = Marker<const SetupArgs::IniFile>();
    a.cur_conf_parsed = Marker<const SetupArgs::IniFile>();
    a.tTransPara = std::make_shared<TransParaClass>();
    a.tTransPara->AutoTerminateList = "reset";
    a.tTransPara->GetTrSubAPara().filter_explicitcom_list->push_back("USB");
    a.ser = Marker<SerialPort>();
    a.snd_ass_ser = Marker<SerialPort>();
    a.ser_hold = Marker<PortHold>();
    a.tLdCallPara = Marker<LdCallParaClass>();
    a.tRgMdSynCtl = Marker<RebuildShared::PkgRgMdSynCtl>();
    a.tWrapCallCtx = Marker<WrapCallCtxClass>();
    a.tdldinfo = Marker<DldInfoClass>();
    a.tQueryAgDld = Marker<QueryAgDldClass>();
    a.tRst2DldInfo = Marker<Rst2DldInfoClass>();
    a.tMVRPRFrm = Marker<const ProductDeck::ProductDeckClass>();
    a.tProductDeck = Marker<const ProductDeck::ProductDeckClass>();
    return a;
}

TEST(ParaArgsClone, EachPointerMemberIsCopiedOrSharedAsDecided) {
    const ParaArgs loaded = Filled();
    const ParaArgs copy = Clone(loaded);
    for (const auto& m : kPointerMembers) {
        ASSERT_NE(m.get(loaded), nullptr) << m.name << ": Filled() must set it";
        if (m.onClone == OnClone::Copied) {
            EXPECT_NE(m.get(copy), nullptr) << m.name;
            EXPECT_NE(m.get(copy), m.get(loaded)) << m.name << " is shared, but a copy must have its own";
        } else {
            EXPECT_EQ(m.get(copy), m.get(loaded)) << m.name << " must stay one object";
        }
    }
}

TEST(ParaArgsClone, CopiesKeepTheirValuesAndChangeAlone) {
    const ParaArgs loaded = Filled();
    ParaArgs copy = Clone(loaded);
    EXPECT_EQ(*copy.filter_explicitcom_list, *loaded.filter_explicitcom_list);
    EXPECT_EQ(*copy.pkg_extract_para_list, *loaded.pkg_extract_para_list);
    EXPECT_EQ(copy.tTransPara->AutoTerminateList, "reset");

    copy.filter_explicitcom_list->clear();
    copy.pkg_extract_para_list->push_back("-x");
    copy.tTransPara->AutoTerminateList = "poweroff";
    copy.tTransPara->GetTrSubAPara().filter_explicitcom_list->clear();
    EXPECT_EQ(loaded.filter_explicitcom_list->size(), 1u);
    EXPECT_EQ(loaded.pkg_extract_para_list->size(), 1u);
    EXPECT_EQ(loaded.tTransPara->AutoTerminateList, "reset");
    EXPECT_EQ(loaded.tTransPara->GetTrSubAPara().GetFilterExplictComList().size(), 1u);

    // Absent stays absent.
    const ParaArgs empty = Clone(ParaArgs{});
    EXPECT_EQ(empty.filter_explicitcom_list, nullptr);
    EXPECT_EQ(empty.tTransPara, nullptr);
}

// Any member added to or removed from ParaArgs changes its size; the size
// here was measured with libstdc++ on a 64-bit target.
TEST(ParaArgsClone, RecordLayoutIsTheOneDecidedFor) {
#if defined(__GLIBCXX__) && !defined(_GLIBCXX_DEBUG) && __SIZEOF_POINTER__ == 8
    constexpr std::size_t kParaArgsSize = 3184;
    EXPECT_EQ(sizeof(ParaArgs), kParaArgsSize)
        << "ParaArgs changed. If a pointer member (shared_ptr, unique_ptr, raw pointer) came or went, decide "
           "whether the per-command copy copies it (Clone in SharedDefs/src/ParaArgs.cpp, or "
           "SetupArgs::CopyConfigRecords for SetupArgs types) or shares it (host objects, port objects, data that "
           "never changes), and list it with that decision in kPointerMembers and Filled() in this file. Then set "
           "kParaArgsSize to the new size.";
#else
    GTEST_SKIP() << "the size was measured for libstdc++ on a 64-bit target";
#endif
}

} // namespace
} // namespace SharedDefs
