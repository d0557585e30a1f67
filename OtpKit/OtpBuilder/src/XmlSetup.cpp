#include "XmlSetup.h"

#include <libxml/parser.h>
#include <libxml/xmlIO.h>

#include <mutex>
#include <string>

#include "SharedDefs/InputFile.h"
#include "SharedDefs/UserBreak.h"

namespace OtpBuilder {

namespace {

// What a schema's include or import names, read the way every outside file
// is: a local regular file of bounded size, looked at before it is opened, so
// that a FIFO or a terminal named there neither stalls the run nor is opened.
// Anything else, and every network address, is refused (no input).
xmlParserInputPtr LocalFileLoader(const char* url, const char*, xmlParserCtxtPtr ctxt) {
    if (!url || !ctxt) return nullptr;
    std::string path = url;
    if (path.starts_with("file://"))
        path.erase(0, 7);
    else if (path.find("://") != std::string::npos)
        return nullptr;
    std::string text;
    try {
        text = SharedDefs::ReadInputText(path, SharedDefs::kSmallFileCap);
    } catch (const SharedDefs::InputFileError&) {
        return nullptr; // the parser says it could not load the address
    } catch (const SharedDefs::UserBreak&) {
        return nullptr; // nothing is thrown through the parser: the command sees the stop before it writes
    }
    // The buffer takes a copy of the text.
    xmlParserInputBufferPtr buf =
        xmlParserInputBufferCreateMem(text.data(), static_cast<int>(text.size()), XML_CHAR_ENCODING_NONE);
    if (!buf) return nullptr;
    xmlParserInputPtr input = xmlNewIOInputStream(ctxt, buf, XML_CHAR_ENCODING_NONE);
    if (!input) {
        xmlFreeParserInputBuffer(buf);
        return nullptr;
    }
    // Its own address, for the references it makes in turn.
    input->filename = reinterpret_cast<char*>(xmlStrdup(reinterpret_cast<const xmlChar*>(path.c_str())));
    return input;
}

} // namespace

void EnsureXmlSetup() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        // A schema's include and import are read through this loader too.
        xmlSetExternalEntityLoader(LocalFileLoader);
    });
}

} // namespace OtpBuilder
