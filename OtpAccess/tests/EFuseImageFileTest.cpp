// The read of an eFuse image file: what counts as missing, as unreadable,
// and how much of a file is kept.
#include "OtpAccess/EFuseImageFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "OtpAccess/LPCEFuseRWCell.h"
#include "TestSupport/TempDir.h"

using OtpAccess::EFuseReadRspCellLen;

namespace {

// A missing file, a directory, a FIFO and a dangling symlink all count as missing and give no
// bytes. A regular file is kept up to one byte past the reply length, so a 4096-byte file keeps
// EFuseReadRspCellLen + 1 bytes and reports Longer.
TEST(EFuseImageFile, MissingShortExactAndLongerFiles) {
    TestSupport::TempDir dir;
    std::filesystem::create_directory(dir.Path("folder"));
    ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir.Path("gone"), dir.Path("dangling"));
    const struct {
        std::string path;
        bool missing;
        std::optional<std::size_t> size; // bytes kept; none when unread
        bool longer;
    } cases[] = {
        {dir.Path("none.bin"), true, std::nullopt, false},
        {dir.Path("folder"), true, std::nullopt, false},
        {dir.Path("fifo"), true, std::nullopt, false}, // never waited on
        {dir.Path("dangling"), true, std::nullopt, false},
        {dir.Write("short.bin", std::string(100, 'a')), false, 100, false},
        {dir.Write("exact.bin", std::string(EFuseReadRspCellLen, 'b')), false, EFuseReadRspCellLen, false},
        {dir.Write("long.bin", std::string(4096, 'c')), false, EFuseReadRspCellLen + 1, true},
    };
    for (const auto& c : cases) {
        const OtpAccess::EFuseImageFile file = OtpAccess::ReadEFuseImageFile(c.path);
        EXPECT_EQ(file.missing, c.missing) << c.path;
        ASSERT_EQ(file.bytes.has_value(), c.size.has_value()) << c.path;
        if (file.bytes) {
            EXPECT_EQ(file.bytes->size(), *c.size) << c.path;
        }
        EXPECT_EQ(file.Longer(), c.longer) << c.path;
    }
}

// With mode 0 the open fails even though a regular file is there. The read therefore reports it as
// present but unread, so missing is false and bytes is empty.
TEST(EFuseImageFile, AFileThatCannotBeOpenedIsThereButUnread) {
    // Root can open a mode-0 file, so the failure this test needs cannot happen under root.
    if (::geteuid() == 0) GTEST_SKIP() << "root opens any file";
    TestSupport::TempDir dir;
    const std::string path = dir.Write("locked.bin", std::string(EFuseReadRspCellLen, 'd'));
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    const OtpAccess::EFuseImageFile file = OtpAccess::ReadEFuseImageFile(path);
    EXPECT_FALSE(file.missing);
    EXPECT_FALSE(file.bytes.has_value());
}

} // namespace
