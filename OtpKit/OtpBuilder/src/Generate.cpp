// The generation command's flow.
#include "OtpBuilder/Generate.h"

#include <libxml/xmlerror.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "BuilderLog.h"
#include "OtpBuilder/EFuseXMLClass.h"
#include "OtpBuilder/Validator.h"
#include "SharedDefs/ConfigRefusal.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FileCause.h"
#include "SharedDefs/FileStat.h"
#include "SharedDefs/OutputDoor.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/UserBreak.h"

namespace OtpBuilder {

namespace {

constexpr const char* kNameTheSchema = "name the eFuse schema (efuse_config.xsd) with --xsdfile";

// A file the operator mends: its cause and what to do, for the closing line
// of the command that runs the generator.
int Refused(std::string cause, std::string hint) {
    SharedDefs::NoteConfigRefusal(std::move(cause), std::move(hint), SharedDefs::FileCheckErr);
    return SharedDefs::FileCheckErr;
}

// "<file>:<line>: <message>" of the check's last error.
std::string Invalidity(const Validator& validator, const std::string& xmlfile) {
    const XmlErrorEntry* last = nullptr;
    for (const XmlErrorEntry& e : validator.error_log())
        if (e.level == XML_ERR_ERROR || e.level == XML_ERR_FATAL) last = &e;
    if (!last) return xmlfile + " does not satisfy its schema";
    const std::string file = last->filename.empty() ? xmlfile : last->filename;
    const std::string where = last->line > 0 ? file + ":" + std::to_string(last->line) : file;
    return where + ": " + last->message;
}

// A file the command names that is not there, noted for the closing line
// with the option that names it; a relative name was looked up from the
// current folder.
int Missing(const char* what, const char* option, const std::string& path) {
    const bool relative = std::filesystem::path(path).is_relative();
    const SharedDefs::PathLookup lookup = relative ? SharedDefs::FromCurrentFolder() : SharedDefs::PathLookup{};
    SharedDefs::NoteFileCause(SharedDefs::FileCause::Missing,
                              std::string(what) + " " + path + " (" + option + ") does not exist", lookup);
    return SharedDefs::FileNotExistErr;
}

} // namespace

int Generate(const SharedDefs::ParaArgs& args) {
    auto& log = Log();
    using SharedDefs::InputRole;
    if (const std::string clash =
            SharedDefs::ClaimOutput({args.outfile, SharedDefs::OutputRole::EfuseImage, "", &args,
                                     {{args.xmlfile, InputRole::CommandInput}, {args.xsdfile, InputRole::CommandInput}}});
        !clash.empty()) {
        log.logError("outfile " + clash + ", nothing generated");
        return SharedDefs::ParameterError;
    }
    if (!SharedDefs::PathExists(args.xsdfile)) {
        log.logError(SharedDefs::StrFormat("xsdfile %s does not exist", args.xsdfile.c_str()));
        return Missing("the eFuse schema", "-s, --xsdfile", args.xsdfile);
    }
    if (!SharedDefs::PathExists(args.xmlfile)) {
        log.logError(SharedDefs::StrFormat("xmlfile %s does not exist", args.xmlfile.c_str()));
        return Missing("the eFuse XML", "-m, --xmlfile", args.xmlfile);
    }
    std::unique_ptr<Validator> validator;
    try {
        validator = std::make_unique<Validator>(args.xsdfile);
    } catch (const SharedDefs::UserBreak&) {
        throw;
    } catch (const SchemaBuildError& e) {
        log.logError("xsd validator except ! :(");
        log.logError(e.what());
        return Refused(args.xsdfile + " is no XML schema: " + e.what(), kNameTheSchema);
    } catch (const std::exception& e) {
        // An unreadable or broken schema file: say so, not just fail.
        const std::string why =
            SharedDefs::StrFormat("xsdfile %s cannot be used as a schema: %s", args.xsdfile.c_str(), e.what());
        log.logError(why);
        return Refused(why, kNameTheSchema);
    }
    if (!validator->validate(args.xmlfile)) {
        log.logError("Not valid! :(");
        validator->assert_validate(args.xmlfile);
        return Refused(Invalidity(*validator, args.xmlfile),
                       "write what " + args.xsdfile + " allows there and run the command again");
    }
    // The validation parsed the file for itself, without a tree; this parse
    // is the loader's, whose tree has bounds of its own (a text node past
    // the parser's bound): the file is said valid only once it is read whole.
    const XmlDocument xmlroot = XmlDocument::Read(args.xmlfile);
    log.log("Valid! :)");

    EFuseXMLClass loader;
    loader.LoadXML(xmlroot);
    // A stopped command writes nothing.
    if (SharedDefs::CommandStopped()) throw SharedDefs::UserBreak();
    loader.OtpBuilderBin(args.outfile);
    return 0;
}

} // namespace OtpBuilder
