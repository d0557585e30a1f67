// A stand-in for the outside package extractor, for tests. It takes the
// extractor's argument list ("-input <package> -info <image-info> -dir
// <folder>", other words ignored; an empty folder is the current one) and reads the package as a small JSON
// manifest:
//
//   {"version": "111", "pkgarg": {...},
//    "images": [{"type": "BL", "file": "bl.bin", "addr": 8388608,
//                "data": "bytes of the image", "flashsize": 65536,
//                "size": 1073741824}],
//    "exit": 3, "delay_ms": 20, "missing": "bl.bin",
//    "wrong_hash": "ap.bin", "unsafe_name": "cp.bin", "fifo": "cp.bin",
//    "link": "cp.bin", "mtime": 1000000000, "info_text": "{...}"}
//
// It writes each image into the folder and the image-info file listing them
// with their SHA-256. An image's "size" makes it that many bytes: its data
// and then zeros (a sparse tail, so a large image costs no disk). The switches: "exit" ends the run at once with that
// code, "delay_ms" waits first, "missing" lists an image without writing
// it, "wrong_hash" lists it with another digest, "unsafe_name" lists it as
// "../<file>", "fifo" puts a FIFO in the image's place, "link" a symlink to
// a file beside the folder ("<folder>.outside") that holds the image's
// bytes, "mtime" dates the written images back to that time (seconds since
// 1970), as an extractor that keeps the packed files' times does,
// "info_text" is written as the image-info file in place of the listing (a
// document JSON itself cannot build: a name given twice, a number as
// written). Every call appends its arguments, one line, to
// "<package>.calls".
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "SharedDefs/AtomicFile.h"
#include "SharedDefs/Bytes.h"
#include "SharedDefs/ShaDigest.h"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

std::string Text(const Json& doc, const char* key) {
    return doc.contains(key) && doc.at(key).is_string() ? doc.at(key).get<std::string>() : "";
}

// The digest of data followed by zeros up to size bytes.
SharedDefs::Bytes Digest(const std::string& data, std::uint64_t size) {
    SharedDefs::ShaHasher hasher;
    hasher.Update(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
    const std::vector<std::uint8_t> zeros(1 << 20);
    for (std::uint64_t left = size > data.size() ? size - data.size() : 0; left > 0;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, zeros.size()));
        hasher.Update(std::span(zeros.data(), n));
        left -= n;
    }
    return hasher.Final();
}

int Run(int argc, char** argv) {
    std::map<std::string, std::string> opts;
    for (int i = 1; i + 1 < argc; ++i)
        if (argv[i][0] == '-') opts[argv[i]] = argv[i + 1];
    const std::string pkg = opts["-input"], info = opts["-info"];
    if (pkg.empty() || info.empty() || !opts.contains("-dir")) {
        std::fprintf(stderr, "pkg_standin: -input, -info and -dir are needed\n");
        return 2;
    }
    // An empty folder is its own current folder, as many extractors take it.
    const std::string folder = opts["-dir"].empty() ? "." : opts["-dir"];
    {
        std::ofstream calls(pkg + ".calls", std::ios::app);
        for (int i = 1; i < argc; ++i) calls << (i > 1 ? " " : "") << argv[i];
        calls << "\n";
    }
    std::ifstream in(pkg, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "pkg_standin: cannot read %s\n", pkg.c_str());
        return 4;
    }
    const Json manifest = Json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
    if (manifest.contains("delay_ms"))
        std::this_thread::sleep_for(std::chrono::milliseconds(manifest.at("delay_ms").get<int>()));
    if (manifest.value("exit", 0) != 0) return manifest.at("exit").get<int>();

    Json out = Json::object();
    if (manifest.contains("version")) out["version"] = manifest.at("version");
    if (manifest.contains("pkgarg")) out["pkgarg"] = manifest.at("pkgarg");
    out["imageinfo"] = Json::array();
    fs::create_directories(folder);
    for (const Json& image : manifest.value("images", Json::array())) {
        const std::string file = Text(image, "file");
        const std::string data = Text(image, "data");
        const std::string path = folder + "/" + file;
        if (file != Text(manifest, "missing")) {
            fs::create_directories(fs::path(path).parent_path());
            fs::remove(path); // what an earlier run left, a link or a FIFO among them
        }
        if (file == Text(manifest, "fifo")) {
            ::mkfifo(path.c_str(), 0600);
        } else if (file == Text(manifest, "link")) {
            SharedDefs::WriteFileAtomic(folder + ".outside", data);
            fs::create_symlink(fs::absolute(folder + ".outside"), path);
        } else if (file != Text(manifest, "missing")) {
            SharedDefs::WriteFileAtomic(path, data);
            if (image.contains("size")) fs::resize_file(path, image.at("size").get<std::uint64_t>());
            if (manifest.contains("mtime")) {
                const struct utimbuf when{manifest.at("mtime").get<time_t>(), manifest.at("mtime").get<time_t>()};
                ::utime(path.c_str(), &when);
            }
        }
        SharedDefs::Bytes digest = Digest(data, image.value("size", std::uint64_t{data.size()}));
        if (file == Text(manifest, "wrong_hash")) digest[0] ^= 0xFF;
        Json entry = Json::object();
        entry["addr"] = image.value("addr", 0);
        entry["file"] = file == Text(manifest, "unsafe_name") ? "../" + file : file;
        entry["hash"] = SharedDefs::HexLower(digest);
        entry["type"] = Text(image, "type");
        if (image.contains("flashsize")) entry["flashsize"] = image.at("flashsize");
        out["imageinfo"].push_back(entry);
    }
    SharedDefs::WriteFileAtomic(info, manifest.contains("info_text") ? Text(manifest, "info_text") : out.dump(1));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pkg_standin: %s\n", e.what());
        return 5;
    }
}
