#pragma once
// The offline tool commands: they work on files only and never touch a
// board. Each takes the command's parameter record.
#include "SharedDefs/ParaArgs.h"

namespace BurnCore {

// A new key of args.curve_type: one union key file args.gkeyfile when
// args.use_key_union is 1, else args.gprivkeyfile and args.gpubkeyfile.
// Key files that already exist are left alone and the command answers
// FileCheckErr; a failure to write a key answers its code, an unknown curve
// type ParameterError.
int genkey(SharedDefs::ParaArgs& args);

// The public key as C source: args.output from args.input (or the configured
// key file). 0, FileNotExistErr or FileCheckErr; an unknown curve type throws.
int genkeycsrc(SharedDefs::ParaArgs& args);

// Generates and writes the header file of the image args.imgtype of the
// shared image set, holding the production line's image lock. Sets
// args.imgid. UnknownImageError when no list holds the type.
int genimghd(SharedDefs::ParaArgs& args);

// eFuse image from the XML description, and the public key into a copy of
// the XML: the generator's result code. An XML or schema the generator
// cannot use (no well-formed XML, no schema, a refused value) answers
// FileCheckErr with its cause noted for the closing line
// (SharedDefs::NoteConfigRefusal); a file that cannot be written is thrown.
int otpbuilder(SharedDefs::ParaArgs& args);
int cfgtoxml(SharedDefs::ParaArgs& args);

} // namespace BurnCore
