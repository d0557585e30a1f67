#pragma once
// A parsed XML document, owned. Every file is parsed with network access off
// and without loading external DTDs or substituting entities, so a document
// cannot make the tool read other files or reach the network.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

namespace OtpBuilder {

// A file that cannot be read or is no well-formed XML; the text is the
// parser's message after the file and the line it found the fault at
// ("<file>:<line>: <message>").
class XmlParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A document that passes the parser's bound on one comment, text node,
// CDATA section, processing instruction or attribute value (10,000,000
// bytes), which stays in force; the text names the file, the line and what
// passed it.
class XmlLimitError : public XmlParseError {
public:
    using XmlParseError::XmlParseError;
};

class XmlDocument {
public:
    // Parses the file at path, read in chunks; throws XmlParseError
    // (XmlLimitError for a comment or text past the parser's bound),
    // and SharedDefs::UserBreak at a stop.
    static XmlDocument Read(const std::string& path);

    _xmlDoc* get() const { return doc_.get(); }
    // The root element (a well-formed document always has one).
    _xmlNode* Root() const;

private:
    struct Free {
        void operator()(_xmlDoc* doc) const;
    };
    explicit XmlDocument(_xmlDoc* doc) : doc_(doc) {}
    std::unique_ptr<_xmlDoc, Free> doc_;
};

// The element's name; an element in an XML namespace has none, so that it
// matches no name the configuration format knows.
std::optional<std::string> ElementName(const _xmlNode* element);
// The element children of element, in document order.
std::vector<_xmlNode*> ChildElements(const _xmlNode* element);
// The element's text: its character data up to its first child node of
// another kind; nothing when there is none.
std::optional<std::string> ElementText(const _xmlNode* element);
// Makes text the element's text; its attributes and child nodes stay.
void SetElementText(_xmlNode* element, const std::string& text);

} // namespace OtpBuilder
