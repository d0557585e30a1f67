#pragma once
// What the BundleWarden tests share: a controller with a parameter record
// whose image-info file lies in a scratch folder, external storages, and
// image entries built in code.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BundleWarden/CBundleWarden.h"
#include "SharedDefs/ParaArgs.h"
#include "TestSupport/ExtStor.h"
#include "TestSupport/Files.h"
#include "TestSupport/Logging.h"
#include "TestSupport/TempDir.h"

namespace BundleTest {

using Json = nlohmann::ordered_json;
using Journal::Level;

inline const std::string kHashA(64, 'a');
inline const std::string kPre = "[BundleWarden]    ";

// An image entry with every key but "flashsize".
inline Json Entry(const std::string& type, const std::string& file = "img.bin", Json addr = 0x1000,
                  const std::string& hash = kHashA) {
    Json e = Json::object();
    e["addr"] = std::move(addr);
    e["file"] = file;
    e["hash"] = hash;
    e["type"] = type;
    return e;
}

inline Json Sized(Json entry, Json size) {
    entry["flashsize"] = std::move(size);
    return entry;
}

using TestSupport::AddExtStor;

class BundleFixture : public ::testing::Test {
protected:
    BundleFixture() {
        args.arg_chk_info_path = dir.Path("imagedata.json");
        args.arg_pkg_path_val = dir.Path("fw.pkg");
        args.pkg_extract_dir = dir.Path("pkg_extract_tmp");
    }
    // Writes the image-info file from a fixture of tests/data/imageinfo.
    void UseFixture(const std::string& name) {
        dir.Write("imagedata.json", TestSupport::ReadString(TestSupport::DataPath("imageinfo/" + name)));
    }
    void WriteInfo(const std::string& text) { dir.Write("imagedata.json", text); }
    void WriteInfo(const Json& doc) { WriteInfo(doc.dump(1)); }

    TestSupport::TempDir dir;
    SharedDefs::ParaArgs args;
    BundleWarden::CBundleWarden bw;
};

} // namespace BundleTest
