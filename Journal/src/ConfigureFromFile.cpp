// Applying a parsed "logging.conf" to the root logger.
#include "Journal/LogFacility.h"

#include "LogConfigParser.h"
#include "PathText.h"
#include "SharedDefs/InputFile.h"

#include <sstream>

namespace Journal {

namespace {

// A console entry writes to standard error; any other kind opens a file, and a file that fails to
// open is reported with the handler's name.
std::shared_ptr<Handler> MakeOutput(const OutputSpec& spec) {
    std::shared_ptr<Handler> h;
    if (spec.kind == "console") {
        h = std::make_shared<StreamHandler>(stderr);
    } else {
        try {
            h = std::make_shared<FileHandler>(spec.filename, spec.mode, spec.delay);
        } catch (const std::exception& e) {
            throw std::runtime_error("handler " + spec.name + ": " + e.what());
        }
    }
    if (spec.level) h->setLevel(*spec.level);
    if (spec.format) h->setFormatter(std::make_shared<Formatter>(*spec.format));
    return h;
}

} // namespace

void ConfigureFromFile(const std::string& path) {
    std::istringstream in(SharedDefs::ReadInputText(path, SharedDefs::kSmallFileCap));
    const LogConfig cfg = ParseLogConfig(in, PathText::Split(path).first);

    std::vector<std::shared_ptr<Handler>> outputs;
    // Every output is built before the root logger is touched, so an entry that throws leaves the
    // current outputs in place.
    for (const OutputSpec& spec : cfg.outputs) outputs.push_back(MakeOutput(spec));

    Logger& root = RootLogger();
    // Each old output is detached and closed before the new ones are added.
    for (const auto& old : root.handlers()) {
        root.removeHandler(old);
        old->close();
    }
    // A file that sets no root level leaves the level in force unchanged.
    if (cfg.rootLevel) root.setLevel(*cfg.rootLevel);
    for (auto& h : outputs) root.addHandler(std::move(h));
}

} // namespace Journal
