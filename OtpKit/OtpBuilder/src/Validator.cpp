// Schema validation on libxml2 with structured error reports.
#include "OtpBuilder/Validator.h"

#include <libxml/xmlschemas.h>

#include "BuilderLog.h"
#include "XmlErrorNames.h"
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
    const XmlDocument doc = XmlDocument::Read(xml_path);
    errors_.clear();
    std::unique_ptr<xmlSchemaValidCtxt, decltype(&xmlSchemaFreeValidCtxt)> vctxt(xmlSchemaNewValidCtxt(schema_.get()),
                                                                               xmlSchemaFreeValidCtxt);
    if (!vctxt) throw std::bad_alloc();
    xmlSchemaSetValidStructuredErrors(vctxt.get(), Collect, &errors_);
    // 0 valid, positive invalid, negative an internal failure: only 0 passes.
    return xmlSchemaValidateDoc(vctxt.get(), doc.get()) == 0;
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
