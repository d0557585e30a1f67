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
#include "SetupArgs/ConfigNamedFiles.h"
#include "SetupArgs/ConfigValuePlaces.h"
#include "SharedDefs/RunFiles.h"
#include "SharedDefs/ToolFolder.h"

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

    // The files the tool folder's configuration names (its images, keys,
    // lists) are inputs of this run as of the otpbuilder command's: the image
    // is never written onto one of them, nor where one of its values would
    // make a file (a key not made yet). Read as a load that tells no roles
    // reads them, so none is ever written; a text whose names cannot all be
    // listed, or that cannot be read whole, refuses every output.
    SharedDefs::ParaArgs tool;
    tool.cfgfile = SharedDefs::ToolFolder() + "/config.ini";
    const SetupArgs::NamedFiles named = SetupArgs::FilesNamedInConfig(tool.cfgfile, "");
    SetupArgs::ValuePlaces values = SetupArgs::PlacesNamedInConfig(tool.cfgfile);
    values.places.insert(values.places.end(), named.files.begin(), named.files.end());
    SharedDefs::NoteConfigFiles(tool, values.places, !named.unlisted.empty() ? named.unlisted : values.unlisted);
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
