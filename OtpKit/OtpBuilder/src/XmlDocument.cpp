// Parsing and the few tree operations the generator needs, on libxml2.
#include "OtpBuilder/XmlDocument.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "XmlPieces.h"

namespace OtpBuilder {

// Deleter for the owning pointer; xmlFreeDoc releases the document together with every node in its
// tree.
void XmlDocument::Free::operator()(_xmlDoc* doc) const { xmlFreeDoc(doc); }

// Null handlers make the parser build a tree. Parse throws on an unreadable or ill-formed file
// before TakeDoc runs, and TakeDoc clears the parser's pointer, so the parser's deleter does not
// free the returned document.
XmlDocument XmlDocument::Read(const std::string& path) {
    XmlPieces parser(path, nullptr);
    parser.Parse();
    xmlDocPtr doc = parser.TakeDoc();
    // A parse that reports success but leaves no document still throws, so a returned XmlDocument
    // never wraps a null tree.
    if (!doc) throw XmlParseError(path + ": no document");
    return XmlDocument(doc);
}

_xmlNode* XmlDocument::Root() const { return xmlDocGetRootElement(doc_.get()); }

// Only names with no namespace are returned; an element in any namespace gives nullopt.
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

// Joins only the leading run of text and CDATA children and stops at the first other node, so
// "ab<b/>tail" gives "ab". No leading character data gives nullopt, not an empty string.
std::optional<std::string> ElementText(const _xmlNode* element) {
    std::optional<std::string> text;
    for (const xmlNode* c = element->children; c && IsCharData(c); c = c->next)
        text = text.value_or("") + (c->content ? reinterpret_cast<const char*>(c->content) : "");
    return text;
}

void SetElementText(_xmlNode* element, const std::string& text) {
    // Removes and frees the same leading run that ElementText reads, leaving later children such
    // as "<b/>" and "tail" where they are.
    while (element->children && IsCharData(element->children)) {
        xmlNode* old = element->children;
        xmlUnlinkNode(old);
        xmlFreeNode(old);
    }
    // Empty text leaves no leading text node, so ElementText afterwards gives nullopt.
    if (text.empty()) return;
    xmlNode* node = xmlNewDocTextLen(element->doc, reinterpret_cast<const xmlChar*>(text.data()),
                                     static_cast<int>(text.size()));
    if (!node) throw std::bad_alloc();
    // The new node goes before the first remaining child, so it becomes the leading run again; if
    // no children are left, it is appended.
    if (element->children)
        xmlAddPrevSibling(element->children, node);
    else
        xmlAddChild(element, node);
}

} // namespace OtpBuilder
