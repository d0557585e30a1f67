#pragma once
// One way to parse an XML file: libxml2's parser takes its bytes through a
// read callback that reads the file through the one reader a piece at a
// time, so that a stop is looked for between the pieces (the reader throws
// SharedDefs::UserBreak) and a file of many megabytes is given up within a
// piece's time.
#include <libxml/parser.h>

#include <memory>
#include <string>

namespace OtpBuilder {

class XmlPieces {
public:
    // A parser for the file at path, opened and checked (a regular file of at
    // most SharedDefs::kSmallFileCap bytes), with the safe options
    // (XmlSetup.h). sax null builds the document tree; else the parser calls
    // sax's handlers. Throws XmlParseError when the file cannot be read.
    XmlPieces(const std::string& path, const xmlSAXHandler* sax);
    ~XmlPieces();
    XmlPieces(const XmlPieces&) = delete;
    XmlPieces& operator=(const XmlPieces&) = delete;

    // The parser, to plug a validation into before Parse.
    xmlParserCtxt* Context() const { return ctxt_.get(); }

    // Reads and parses the whole file. Throws XmlParseError naming the file
    // and line of a document that is no well-formed XML (or the read's
    // fault), XmlLimitError for a comment or text past the parser's bound,
    // UserBreak at a stop.
    void Parse();

    // The document built (sax null), now the caller's.
    xmlDoc* TakeDoc();

private:
    struct Free {
        void operator()(xmlParserCtxt* ctxt) const;
    };
    struct File;
    static int ReadPiece(void* file, char* buffer, int len);
    std::unique_ptr<File> file_;
    std::unique_ptr<xmlParserCtxt, Free> ctxt_;
};

} // namespace OtpBuilder
