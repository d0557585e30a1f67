#pragma once
// A public key into the eFuse XML: the key's 128 lower-case hex digits become
// the text of every "efuse-config/sw-ecdsa" of a time-stamped copy written
// beside the input; the input itself is never changed.
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "OtpBuilder/XmlDocument.h"
#include "SharedDefs/Bytes.h"
#include "SharedDefs/ParaArgs.h"

namespace OtpBuilder {

class EFuseXmlCfg {
public:
    std::string xmlfile_out; // the copy's path, once named

    XmlDocument read_xml(const std::string& in_path) const;
    // The whole document, UTF-8 with an XML declaration, not re-indented,
    // through the atomic file write.
    void write_xml(const XmlDocument& tree, const std::string& out_path) const;
    // Elements reached by path ("a/b"), names taken from the root's children
    // down, in document order.
    std::vector<_xmlNode*> find_nodes(const XmlDocument& tree, const std::string& path) const;
    // Each element's text becomes text (is_add appends it, is_delete empties).
    void change_node_text(const std::vector<_xmlNode*>& nodelist, const std::string& text, bool is_add = false,
                          bool is_delete = false) const;
    // "<folder>/<name without .xml><YYYYmmdd_HHMMSS>.xml" when the base
    // name's second dot-separated piece is "xml", else the path plus ".tmp".
    // A bare file name gets its copy in the current folder. A base name
    // without a dot throws std::invalid_argument. now: the time stamp's time
    // (the local time at the call when absent).
    std::string RenameXml(const std::string& xmlfile, std::optional<std::time_t> now = std::nullopt) const;
    // Zero bytes appended up to 64; longer input unchanged.
    SharedDefs::Bytes PadTo64Bytes(const SharedDefs::Bytes& src_bytes) const;
    // The edit: FileNotExistErr for a missing xmlfile, else 0 with the copy
    // written. Key read failures throw.
    int EfuseCfgXmlPubKey(const SharedDefs::ParaArgs& args, const std::string& keyfile, const std::string& xmlfile);
};

// Key file (args.pubkeyfilebl), schema and XML must exist (FileNotExistErr
// for the first missing one). The input is checked against the schema before
// the edit and the copy after it; a failed check is reported, the copy is
// still made, and the answer is FileCheckErr. 0 when both checks passed and
// the copy was written. A schema that cannot be built, an XML input
// that is no well-formed XML, a key that cannot be read and a copy that
// cannot be written throw; so does a stop (SharedDefs::UserBreak), looked
// for while the files are read and before the copy is written.
int CfgToXml(const SharedDefs::ParaArgs& args);

} // namespace OtpBuilder
