// A host's first call is "preldpara", with no top configuration file set: the
// preload reads the tool folder's config.ini, which becomes the top file only
// when the preload takes it. The host (loghost, a process of its own, so that
// nothing has set a top file before) preloads twice: the second call's record
// is given the top file the first left.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "LogHostProgram.h"

namespace {

class HostPreloadTopFile : public BurnCore::Testing::LogHostProgram {};

TEST_F(HostPreloadTopFile, OnlyAnAcceptedPreloadMakesTheDefaultFileTheTopOne) {
    const std::string good = tool.Read("config.ini");
    const struct {
        const char* name;
        std::string config;
        const char* ret;
        std::string topAfter; // the file the second preload's record is given
    } rows[] = {
        {"refused: the CP window inside the AP window",
         "[config]\nlinenum = 1\n[storage_cfg]\nopt_storage_list = ap_flash cp_flash\ncp_flash_base_addr = 0x800000\n",
         "0x00000002", ""},
        {"accepted", good, "0x00000000", File("config.ini")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        tool.Write("config.ini", row.config);
        const auto r = Host("--before preload= config.ini");
        const std::string first = std::string("preldpara ret=") + row.ret + " cfgfile=\n";
        const std::string second = std::string("preldpara ret=") + row.ret + " cfgfile=" + row.topAfter + "\n";
        const std::size_t at = r.output.find(first);
        ASSERT_NE(at, std::string::npos) << r.output;
        EXPECT_NE(r.output.find(second, at + first.size()), std::string::npos) << r.output;
    }
}

} // namespace
