#pragma once
// What the generator tests share: a scratch folder, the log, the shipped
// schema and sample, and small eFuse documents written on the fly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "TestSupport/Logging.h"
#include "TestSupport/TempDir.h"
#include "SharedDefs/Bytes.h"

namespace BuilderTest {

inline const std::string kSchema = std::string(BURN_CONFIG_DIR) + "/efuse_config.xsd";
inline const std::string kSample = std::string(BURN_CONFIG_DIR) + "/efuse_config.xml";
inline const std::string kData = BURN_TEST_DATA;
inline const std::string kPrefix = "[EFuse]    ";

inline SharedDefs::Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return SharedDefs::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class BuilderFixture : public ::testing::Test {
protected:
    TestSupport::TempDir dir;
    TestSupport::LogCapture capture;

    // An eFuse document: body inside the root element "efuse".
    std::string Doc(const std::string& name, const std::string& body) const {
        return dir.Write(name, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<efuse>" + body + "</efuse>\n");
    }
    std::vector<std::string> Lines(Journal::Level level) const {
        std::vector<std::string> out;
        for (auto& l : capture.At(level))
            if (l.rfind(kPrefix, 0) == 0) out.push_back(l.substr(kPrefix.size()));
        return out;
    }
    bool Has(const std::string& text, Journal::Level level) const {
        for (auto& l : Lines(level))
            if (l == text) return true;
        return false;
    }
};

} // namespace BuilderTest
