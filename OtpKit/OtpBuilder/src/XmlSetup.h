#pragma once
// libxml2 as this component uses it: initialised once, with a loader for
// external resources that never reaches the network and reads a local file
// only as a regular file of bounded size, never opening anything else.
#include <libxml/parser.h>

namespace OtpBuilder {

// Network access off; entities are not substituted and no external DTD is
// loaded (those need options this set leaves out). Diagnostics go to the
// caller through the parser context, not to standard error.
inline constexpr int kSafeParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

void EnsureXmlSetup();

} // namespace OtpBuilder
