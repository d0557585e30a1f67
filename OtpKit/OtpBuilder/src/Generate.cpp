// The generation command's flow.
#include "OtpBuilder/Generate.h"

#include <memory>

#include "BuilderLog.h"
#include "OtpBuilder/EFuseXMLClass.h"
#include "OtpBuilder/Validator.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FileStat.h"
#include "SharedDefs/OutputDoor.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/UserBreak.h"

namespace OtpBuilder {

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
        return SharedDefs::FileNotExistErr;
    }
    if (!SharedDefs::PathExists(args.xmlfile)) {
        log.logError(SharedDefs::StrFormat("xmlfile %s does not exist", args.xmlfile.c_str()));
        return SharedDefs::FileNotExistErr;
    }
    std::unique_ptr<Validator> validator;
    try {
        validator = std::make_unique<Validator>(args.xsdfile);
    } catch (const SharedDefs::UserBreak&) {
        throw;
    } catch (const SchemaBuildError& e) {
        log.logError("xsd validator except ! :(");
        log.logError(e.what());
        return SharedDefs::FileCheckErr;
    } catch (const std::exception& e) {
        // An unreadable or broken schema file: say so, not just fail.
        log.logError(SharedDefs::StrFormat("xsdfile %s cannot be used as a schema: %s", args.xsdfile.c_str(),
                                           e.what()));
        return SharedDefs::FileCheckErr;
    }
    if (!validator->validate(args.xmlfile)) {
        log.logError("Not valid! :(");
        validator->assert_validate(args.xmlfile);
        return SharedDefs::FileCheckErr;
    }
    log.log("Valid! :)");

    // The validation parsed the file for itself; this parse is the loader's.
    const XmlDocument xmlroot = XmlDocument::Read(args.xmlfile);
    EFuseXMLClass loader;
    loader.LoadXML(xmlroot);
    // A stopped command writes nothing.
    if (SharedDefs::CommandStopped()) throw SharedDefs::UserBreak();
    loader.OtpBuilderBin(args.outfile);
    return 0;
}

} // namespace OtpBuilder
