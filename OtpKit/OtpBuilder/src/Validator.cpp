// Schema validation on libxml2 with structured error reports.
#include "OtpBuilder/Validator.h"

#include <libxml/xmlschemas.h>

#include <memory>
#include <new>

#include "BuilderLog.h"
#include "XmlErrorNames.h"
#include "XmlPieces.h"
#include "XmlSetup.h"
#include "SharedDefs/ErrorCodes.h"

namespace OtpBuilder {

namespace {

XmlErrorEntry EntryOf(const xmlError& e) {
    XmlErrorEntry out;
    out.domain = e.domain;
    out.domain_name = DomainName(e.domain);
    out.filename = e.file ? e.file : "";
    out.level = e.level;
    out.level_name = LevelName(e.level);
    out.line = e.line;
    out.message = e.message ? e.message : "";
    while (!out.message.empty() && out.message.back() == '\n') out.message.pop_back();
    out.type = e.code;
    out.type_name = TypeName(e.code);
    return out;
}

void Collect(void* sink, xmlErrorPtr error) {
    if (error) static_cast<std::vector<XmlErrorEntry>*>(sink)->push_back(EntryOf(*error));
}

bool IsError(const XmlErrorEntry& e) { return e.level == XML_ERR_ERROR || e.level == XML_ERR_FATAL; }

// The parser's handlers without those that build the document's content:
// the schema is checked as the parser reads, and a document of many
// megabytes costs no tree (nor the time to free one when a stop ends the
// read). Its DTD part is still kept, so that it reads as it does for the
// generator.
xmlSAXHandler EventsWithoutTree() {
    xmlSAXHandler sax{};
    xmlSAXVersion(&sax, 2);
    sax.startElementNs = nullptr;
    sax.endElementNs = nullptr;
    sax.startElement = nullptr;
    sax.endElement = nullptr;
    sax.characters = nullptr;
    sax.ignorableWhitespace = nullptr;
    sax.cdataBlock = nullptr;
    sax.comment = nullptr;
    sax.processingInstruction = nullptr;
    sax.reference = nullptr;
    return sax;
}

// Where the parser is, for the diagnostics of a check that has no tree.
int Locate(void* parser, const char** file, unsigned long* line) {
    const auto* ctxt = static_cast<const xmlParserCtxt*>(parser);
    *file = ctxt->input ? ctxt->input->filename : nullptr;
    *line = ctxt->input && ctxt->input->line > 0 ? static_cast<unsigned long>(ctxt->input->line) : 0;
    return 0;
}

// The schema check in the parser's handlers for the span of a parse.
class SchemaPlug {
public:
    SchemaPlug(xmlSchemaValidCtxt* vctxt, xmlParserCtxt* parser)
        : plug_(xmlSchemaSAXPlug(vctxt, &parser->sax, &parser->userData)) {
        if (!plug_) throw std::bad_alloc();
    }
    ~SchemaPlug() { xmlSchemaSAXUnplug(plug_); }
    SchemaPlug(const SchemaPlug&) = delete;
    SchemaPlug& operator=(const SchemaPlug&) = delete;

private:
    xmlSchemaSAXPlugPtr plug_;
};

} // namespace

void Validator::Free::operator()(_xmlSchema* schema) const { xmlSchemaFree(schema); }

Validator::Validator(const std::string& xsd_path) {
    const XmlDocument xsd = XmlDocument::Read(xsd_path);
    std::unique_ptr<xmlSchemaParserCtxt, decltype(&xmlSchemaFreeParserCtxt)> pctxt(
        xmlSchemaNewDocParserCtxt(xsd.get()), xmlSchemaFreeParserCtxt);
    if (!pctxt) throw SchemaBuildError("out of memory making a schema parser for " + xsd_path);
    std::vector<XmlErrorEntry> found;
    xmlSchemaSetParserStructuredErrors(pctxt.get(), Collect, &found);
    schema_.reset(xmlSchemaParse(pctxt.get()));
    if (!schema_) {
        std::string why = "no valid schema";
        for (auto it = found.rbegin(); it != found.rend(); ++it)
            if (IsError(*it)) {
                why = it->message;
                break;
            }
        throw SchemaBuildError(why);
    }
}

Validator::~Validator() = default;

bool Validator::validate(const std::string& xml_path) {
    const xmlSAXHandler events = EventsWithoutTree();
    XmlPieces parser(xml_path, &events);
    std::unique_ptr<xmlSchemaValidCtxt, decltype(&xmlSchemaFreeValidCtxt)> vctxt(xmlSchemaNewValidCtxt(schema_.get()),
                                                                               xmlSchemaFreeValidCtxt);
    if (!vctxt) throw std::bad_alloc();
    std::vector<XmlErrorEntry> found;
    xmlSchemaSetValidStructuredErrors(vctxt.get(), Collect, &found);
    xmlSchemaValidateSetLocator(vctxt.get(), Locate, parser.Context());
    {
        const SchemaPlug plug(vctxt.get(), parser.Context());
        parser.Parse();
    }
    errors_ = std::move(found);
    // Valid only when the check met no error, an internal one included.
    return xmlSchemaIsValid(vctxt.get()) == 1;
}

int Validator::assert_validate(const std::string&) const {
    const XmlErrorEntry* last = nullptr;
    for (const auto& e : errors_)
        if (IsError(e)) last = &e;
    if (!last) return 0;
    auto& log = Log();
    log.log("domain_name: " + last->domain_name);
    log.log("domain: " + std::to_string(last->domain));
    log.log("filename: " + last->filename);
    log.log("level: " + std::to_string(last->level));
    log.log("level_name: " + last->level_name);
    log.log("line: " + std::to_string(last->line));
    log.log("message: " + last->message);
    log.log("type: " + std::to_string(last->type));
    log.log("type_name: " + last->type_name);
    return SharedDefs::FileCheckErr;
}

} // namespace OtpBuilder
