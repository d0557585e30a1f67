// Parsing and the few tree operations the generator needs, on libxml2.
#include "OtpBuilder/XmlDocument.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <libxml/xmlerror.h>

#include <limits>
#include <mutex>

#include "SharedDefs/InputFile.h"
#include "XmlSetup.h"

namespace OtpBuilder {

void XmlDocument::Free::operator()(_xmlDoc* doc) const { xmlFreeDoc(doc); }

namespace {

// Keeps the last message libxml2 raises outside the parser context (file
// errors), which it would otherwise print on standard error. The handler is
// the calling thread's own.
class QuietErrors {
public:
    QuietErrors() { xmlSetStructuredErrorFunc(this, Keep); }
    ~QuietErrors() { xmlSetStructuredErrorFunc(nullptr, nullptr); }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;
    const std::string& Last() const { return last_; }

private:
    static void Keep(void* self, xmlErrorPtr error) {
        if (error && error->message) static_cast<QuietErrors*>(self)->last_ = error->message;
    }
    std::string last_;
};

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

} // namespace

static_assert(SharedDefs::kSmallFileCap <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()),
              "the parser takes the length as an int");

XmlDocument XmlDocument::Read(const std::string& path) {
    EnsureXmlSetup();
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> ctxt(xmlNewParserCtxt(), xmlFreeParserCtxt);
    if (!ctxt) throw XmlParseError("out of memory making a parser for " + path);
    std::string text;
    try {
        text = SharedDefs::ReadInputText(path, SharedDefs::kSmallFileCap);
    } catch (const SharedDefs::InputFileError& e) {
        throw XmlParseError(e.what());
    }
    const QuietErrors quiet;
    // The path stays the document's address, for messages and relative references.
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt.get(), text.data(), static_cast<int>(text.size()), path.c_str(), nullptr,
                                      kSafeParseOptions);
    if (!doc) {
        const xmlError* err = xmlCtxtGetLastError(ctxt.get());
        std::string why = err && err->message ? err->message : quiet.Last();
        if (why.empty()) why = "cannot be read";
        throw XmlParseError(path + ": " + Trimmed(why));
    }
    return XmlDocument(doc);
}

_xmlNode* XmlDocument::Root() const { return xmlDocGetRootElement(doc_.get()); }

std::optional<std::string> ElementName(const _xmlNode* element) {
    if (element->ns) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(element->name));
}

std::vector<_xmlNode*> ChildElements(const _xmlNode* element) {
    std::vector<_xmlNode*> out;
    for (xmlNode* c = element->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) out.push_back(c);
    return out;
}

namespace {

bool IsCharData(const xmlNode* n) { return n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE; }

} // namespace

std::optional<std::string> ElementText(const _xmlNode* element) {
    std::optional<std::string> text;
    for (const xmlNode* c = element->children; c && IsCharData(c); c = c->next)
        text = text.value_or("") + (c->content ? reinterpret_cast<const char*>(c->content) : "");
    return text;
}

void SetElementText(_xmlNode* element, const std::string& text) {
    while (element->children && IsCharData(element->children)) {
        xmlNode* old = element->children;
        xmlUnlinkNode(old);
        xmlFreeNode(old);
    }
    if (text.empty()) return;
    xmlNode* node = xmlNewDocTextLen(element->doc, reinterpret_cast<const xmlChar*>(text.data()),
                                     static_cast<int>(text.size()));
    if (!node) throw std::bad_alloc();
    if (element->children)
        xmlAddPrevSibling(element->children, node);
    else
        xmlAddChild(element, node);
}

} // namespace OtpBuilder
