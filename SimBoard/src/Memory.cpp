/*
 * Keeps named regions of sparse, paged memory and can mirror every change into one file per region
 * in a dump folder. Region stores only the pages that were written, so bytes that were never
 * written read as zero. Memory maps region names to regions and calls Mirror after each Write or
 * Clear, so the files follow the in-memory contents.
 */
#include "SimBoard/Memory.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "SharedDefs/UniqueFd.h"

namespace SimBoard {

// Splits the write at page boundaries and creates each page on first touch. For example, 10 bytes
// that start 4 bytes before a page end put 4 bytes in that page and 6 at the start of the next.
void Region::Write(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::uint64_t at = offset + done;
        auto& page = pages_[at / kPage];
        const std::size_t in = at % kPage;
        const std::size_t n = std::min(kPage - in, bytes.size() - done);
        std::copy_n(bytes.begin() + static_cast<long>(done), n, page.begin() + static_cast<long>(in));
        done += n;
    }
    // Extent is one past the highest byte ever written; an empty write leaves it unchanged.
    if (!bytes.empty()) extent_ = std::max(extent_, offset + bytes.size());
}

Bytes Region::Read(std::uint64_t offset, std::size_t n) const {
    // Starts from zeros, and the loop copies only from pages that exist.
    Bytes out(n, 0);
    std::size_t done = 0;
    while (done < n) {
        const std::uint64_t at = offset + done;
        const std::size_t in = at % kPage;
        const std::size_t len = std::min(kPage - in, n - done);
        if (auto it = pages_.find(at / kPage); it != pages_.end())
            std::copy_n(it->second.begin() + static_cast<long>(in), len, out.begin() + static_cast<long>(done));
        done += len;
    }
    return out;
}

Memory::Memory(std::string dumpDir) : dumpDir_(std::move(dumpDir)) {
    // An empty folder name turns mirroring off; Mirror tests the same field.
    if (dumpDir_.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(dumpDir_, ec);
    // A path that exists but is not a folder is turned into an error here, so a bad path fails at
    // start-up rather than at the first write.
    if (!ec && !std::filesystem::is_directory(dumpDir_, ec))
        ec = std::make_error_code(std::errc::not_a_directory);
    if (ec) throw std::runtime_error("cannot make the dump folder " + dumpDir_ + ": " + ec.message());
}

void Memory::Write(const std::string& region, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    regions_[region].Write(offset, bytes);
    // The region changes before the file, so a failed mirror throws with the memory already
    // updated.
    Mirror(region, offset, bytes, false);
}

void Memory::Clear(const std::string& region) {
    regions_.erase(region);
    // Truncating with no bytes leaves the dump file empty, matching the erased region.
    Mirror(region, 0, {}, true);
}

const Region* Memory::Find(const std::string& region) const {
    auto it = regions_.find(region);
    return it == regions_.end() ? nullptr : &it->second;
}

std::vector<std::string> Memory::Names() const {
    std::vector<std::string> names;
    for (const auto& [name, r] : regions_) names.push_back(name);
    return names;
}

void Memory::Mirror(const std::string& region, std::uint64_t offset, std::span<const std::uint8_t> bytes,
                    bool truncate) {
    if (dumpDir_.empty()) return;
    const std::string path = dumpDir_ + "/" + region + ".bin";
    auto fd = SharedDefs::UniqueFd::Open(path, O_WRONLY | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : 0), 0644);
    if (!fd.valid()) throw std::runtime_error("cannot write the dump " + path + ": " + std::strerror(errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
        // Writes at the same offset as in the region, so the file keeps the region's layout. A
        // short write loops on the remainder, and an interrupted write is retried.
        const ssize_t n = ::pwrite(fd.get(), bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("cannot write the dump " + path + ": " + std::strerror(errno));
        done += static_cast<std::size_t>(n);
    }
}

} // namespace SimBoard
