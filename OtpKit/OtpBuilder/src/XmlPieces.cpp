#include "XmlPieces.h"

#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "OtpBuilder/XmlDocument.h"
#include "SharedDefs/InputFile.h"
#include "XmlSetup.h"

namespace OtpBuilder {

namespace {

// A piece takes a few hundredths of a second to parse, so a stop is seen
// well within half a second.
constexpr std::size_t kPiece = 256 << 10;

static_assert(SharedDefs::kSmallFileCap <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()),
              "the parser counts in int");

// What of a document passed the parser's bound on one comment, text or
// attribute value (XML_MAX_TEXT_LENGTH), by the error libxml2 raised for it; nullptr for any
// other error. The parser goes on after it and ends on a fault of its own
// making ("Extra content at the end of the document"), which is not the
// document's.
const char* PastTheTextBound(const xmlError& error) {
    const std::string_view message = error.message ? error.message : "";
    if (message.find("huge text node") != std::string_view::npos) return "a text node (the text between two tags)";
    if (message.starts_with("Comment too big")) return "a comment";
    if (message.starts_with("CData section too big")) return "a CDATA section";
    if (message.starts_with("PI ") && message.find(" too big") != std::string_view::npos)
        return "a processing instruction";
    if (message.starts_with("AttValue length too long")) return "an attribute value";
    return nullptr;
}

// The first text past the bound: what it was, and where.
struct BoundPassed {
    const char* what = nullptr;
    std::string file;
    int line = 0;
};

// Keeps the last message libxml2 raises outside the parser context (file
// errors) and the first text past the parser's bound, and what it
// says through its generic channel (a construct the schema checker does not
// handle), which it would otherwise print on standard error. The handlers
// are the calling thread's own.
class QuietErrors {
public:
    QuietErrors() {
        xmlSetStructuredErrorFunc(this, Keep);
        xmlSetGenericErrorFunc(nullptr, Drop);
    }
    ~QuietErrors() {
        xmlSetGenericErrorFunc(nullptr, nullptr);
        xmlSetStructuredErrorFunc(nullptr, nullptr);
    }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;
    const std::string& Last() const { return last_; }
    const BoundPassed& Bound() const { return bound_; }

private:
    static void Keep(void* self, xmlErrorPtr error) {
        if (!error) return;
        auto& quiet = *static_cast<QuietErrors*>(self);
        if (error->message) quiet.last_ = error->message;
        if (const char* what = PastTheTextBound(*error); what && !quiet.bound_.what)
            quiet.bound_ = {what, error->file ? error->file : "", error->line};
    }
    static void Drop(void*, const char*, ...) {}
    std::string last_;
    BoundPassed bound_;
};

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

} // namespace

struct XmlPieces::File {
    explicit File(SharedDefs::InputFile file) : in(std::move(file)) {}
    SharedDefs::InputFile in;
    std::vector<std::uint8_t> piece = std::vector<std::uint8_t>(kPiece);
    std::size_t at = 0, filled = 0;
    std::uint64_t total = 0;
    // What ended the read (a stop, a file that cannot be read), for Parse to
    // throw: nothing is thrown through the parser.
    std::exception_ptr fault;
};

int XmlPieces::ReadPiece(void* file, char* buffer, int len) {
    File& f = *static_cast<File*>(file);
    try {
        if (f.at == f.filled) {
            const long long n = SharedDefs::ReadInput(f.in, f.piece);
            if (n < 0) throw XmlParseError("cannot read " + f.in.path + ": " + std::strerror(errno));
            f.total += static_cast<std::uint64_t>(n);
            // A file that grew past the cap since it was opened.
            if (f.total > SharedDefs::kSmallFileCap)
                throw XmlParseError(f.in.path + " is larger than " + std::to_string(SharedDefs::kSmallFileCap) +
                                    " bytes");
            f.at = 0;
            f.filled = static_cast<std::size_t>(n);
        }
        const std::size_t count = std::min(static_cast<std::size_t>(std::max(len, 0)), f.filled - f.at);
        std::memcpy(buffer, f.piece.data() + f.at, count);
        f.at += count;
        return static_cast<int>(count);
    } catch (const SharedDefs::InputFileError& e) {
        f.fault = std::make_exception_ptr(XmlParseError(e.what()));
    } catch (...) {
        f.fault = std::current_exception();
    }
    return -1;
}

void XmlPieces::Free::operator()(xmlParserCtxt* ctxt) const {
    if (ctxt->myDoc) xmlFreeDoc(ctxt->myDoc);
    xmlFreeParserCtxt(ctxt);
}

XmlPieces::XmlPieces(const std::string& path, const xmlSAXHandler* sax) {
    EnsureXmlSetup();
    try {
        file_ = std::make_unique<File>(SharedDefs::OpenInputFile(path, SharedDefs::kSmallFileCap));
    } catch (const SharedDefs::InputFileError& e) {
        throw XmlParseError(e.what());
    }
    // The parser copies the handlers.
    ctxt_.reset(xmlCreateIOParserCtxt(const_cast<xmlSAXHandler*>(sax), nullptr, ReadPiece, nullptr, file_.get(),
                                      XML_CHAR_ENCODING_NONE));
    if (!ctxt_ || !ctxt_->input) throw XmlParseError("out of memory making a parser for " + path);
    xmlCtxtUseOptions(ctxt_.get(), kSafeParseOptions);
    // The path stays the document's address, for messages and relative
    // references.
    if (!ctxt_->input->filename)
        ctxt_->input->filename = reinterpret_cast<char*>(xmlStrdup(reinterpret_cast<const xmlChar*>(path.c_str())));
}

XmlPieces::~XmlPieces() = default;

void XmlPieces::Parse() {
    const QuietErrors quiet;
    const int ret = xmlParseDocument(ctxt_.get());
    if (file_->fault) std::rethrow_exception(file_->fault);
    // A text past the bound is the document's fault, whatever the
    // parse made of it after.
    if (const BoundPassed& bound = quiet.Bound(); bound.what) {
        const std::string file = bound.file.empty() ? file_->in.path : bound.file;
        throw XmlLimitError((bound.line > 0 ? file + ":" + std::to_string(bound.line) : file) + ": " + bound.what +
                            " longer than " + std::to_string(XML_MAX_TEXT_LENGTH) +
                            " bytes, the most the XML parser reads in one");
    }
    if (ret == 0 && ctxt_->wellFormed) return;
    const xmlError* err = xmlCtxtGetLastError(ctxt_.get());
    std::string why = Trimmed(err && err->message ? err->message : quiet.Last());
    if (why.empty()) why = "is no well-formed XML";
    const std::string file = err && err->file ? err->file : file_->in.path;
    const std::string where = err && err->line > 0 ? file + ":" + std::to_string(err->line) : file;
    throw XmlParseError(where + ": " + why);
}

xmlDoc* XmlPieces::TakeDoc() {
    xmlDoc* doc = ctxt_->myDoc;
    ctxt_->myDoc = nullptr;
    return doc;
}

} // namespace OtpBuilder
