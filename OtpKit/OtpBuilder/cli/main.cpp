// The eFuse image generator as a program of its own:
//   OtpBuilder [-s|--xsdfile F] [-m|--xmlfile F] [-o|--outfile F]
// Exit status 0 when the image file was written; 1 when a file is missing,
// the schema cannot be built, the XML fails it (then no file is written) or
// the generation fails; usage errors as the parser reports them.
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <exception>

#include "Journal/LogMgr.h"
#include "OtpBuilder/Generate.h"
#include "SetupArgs/ConfigAsLoaded.h"
#include "SharedDefs/RunFiles.h"

int main(int argc, char** argv) {
    // A write past the file-size limit fails like a full disk (EFBIG) rather
    // than ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    SharedDefs::ParaArgs args;
    CLI::App app("EFuse check and generate tool", "OtpBuilder");
    app.add_option("-s,--xsdfile", args.xsdfile, "input xsdfile for schema check")->capture_default_str();
    app.add_option("-m,--xmlfile", args.xmlfile, "input xmlfile to be checked and gen bin data ")
        ->capture_default_str();
    app.add_option("-o,--outfile", args.outfile, "outgenerated bin data from xmlfile")->capture_default_str();
    CLI11_PARSE(app, argc, argv);

    // The tool folder's configuration is the configuration in use, as for
    // the otpbuilder command: the image is never written onto a file a load
    // of it names (its images, keys, lists, and its defaults: the agent in
    // the tool folder, the package's image-info file), whether the file is
    // there yet or not. A configuration the load refuses refuses every
    // output. The output is claimed through the same door call as the
    // command's (OtpBuilder::Generate).
    SetupArgs::NoteConfigAsLoaded("");
    // The log outputs keep off the files this run reads and the one it writes.
    SharedDefs::NoteCommandInputs({args.xmlfile, args.xsdfile});
    SharedDefs::NoteCommandOutputs({args.outfile});
    Journal::LogMgr::loadconfig();
    try {
        return OtpBuilder::Generate(args) == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "OtpBuilder: %s\n", e.what());
        return 1;
    }
}
