#pragma once
// The eFuse image generation: schema file and XML file must exist, the XML
// must satisfy the schema, then the XML is loaded into the eFuse image
// record and written as the 148-byte image file args.outfile.
#include "SharedDefs/ParaArgs.h"

namespace OtpBuilder {

// Reads args.xsdfile, args.xmlfile and args.outfile (paths used as given).
// 0 when the image is written; FileNotExistErr when the schema or the XML
// file is missing, noted as the file's cause with the option that names it
// (SharedDefs::NoteFileCause); FileCheckErr when the schema cannot be built
// or the XML fails it, with no file written; then the cause (the schema's
// fault, or the XML's file, line and message) is noted for the caller's
// closing line (SharedDefs::NoteConfigRefusal). "Valid! :)" is logged once
// the XML is also read whole. An XML file that is no well-formed XML
// (XmlParseError; XmlLimitError past the parser's bound on one comment,
// text or attribute value), a value the loader refuses (ValueError) and a file that cannot be
// written reach the caller as exceptions; so does a stop
// (SharedDefs::UserBreak), looked for while the files are read and before
// the image is written.
int Generate(const SharedDefs::ParaArgs& args);

} // namespace OtpBuilder
