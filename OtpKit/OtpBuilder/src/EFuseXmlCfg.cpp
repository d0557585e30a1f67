// The public key written into a time-stamped copy of the eFuse XML.
#include "OtpBuilder/EFuseXmlCfg.h"

#include <libxml/tree.h>

#include <memory>
#include <stdexcept>

#include "BuilderLog.h"
#include "CurveKeys/KeyArgs.h"
#include "CurveKeys/KeyExport.h"
#include "OtpBuilder/Validator.h"
#include "SharedDefs/OutputDoor.h"
#include "SharedDefs/Bytes.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FileStat.h"
#include "SharedDefs/LocalTime.h"
#include "SharedDefs/RunFiles.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/UserBreak.h"

namespace OtpBuilder {

using SharedDefs::Bytes;
using SharedDefs::StrFormat;

namespace {


// Splits at every '/' and keeps empty pieces: "a//b" gives "a", "", "b", and "" gives one empty
// piece. The last piece takes the rest of the string, because substr clamps the npos length.
std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto slash = path.find('/', start);
        parts.push_back(path.substr(start, slash - start));
        if (slash == std::string::npos) return parts;
        start = slash + 1;
    }
}

} // namespace

XmlDocument EFuseXmlCfg::read_xml(const std::string& in_path) const { return XmlDocument::Read(in_path); }

void EFuseXmlCfg::write_xml(const XmlDocument& tree, const std::string& out_path) const {
    xmlChar* mem = nullptr;
    int size = 0;
    // A format value of 0 writes the tree as it stands, without adding indentation.
    xmlDocDumpFormatMemoryEnc(tree.get(), &mem, &size, "UTF-8", 0);
    if (!mem) throw std::runtime_error("cannot serialise the XML document for " + out_path);
    struct FreeXml {
        void operator()(xmlChar* p) const { xmlFree(p); }
    };
    // Owning the libxml buffer frees it even when WriteOutput throws.
    const std::unique_ptr<xmlChar, FreeXml> owned(mem);
    SharedDefs::WriteOutput({out_path, SharedDefs::OutputRole::EfuseXml, ""},
                            std::string_view(reinterpret_cast<const char*>(mem), size));
}

// Matching starts among the root's children, level by level, so the root's own name is never part
// of the path. An empty piece or a namespaced element matches nothing, and the result is then
// empty.
std::vector<_xmlNode*> EFuseXmlCfg::find_nodes(const XmlDocument& tree, const std::string& path) const {
    std::vector<_xmlNode*> level{tree.Root()};
    for (const std::string& name : SplitPath(path)) {
        std::vector<_xmlNode*> next;
        for (const _xmlNode* parent : level)
            for (_xmlNode* child : ChildElements(parent))
                if (ElementName(child) == name) next.push_back(child);
        level = std::move(next);
    }
    return level;
}

void EFuseXmlCfg::change_node_text(const std::vector<_xmlNode*>& nodelist, const std::string& text, bool is_add,
                                   bool is_delete) const {
    // is_add wins over is_delete. An empty list changes nothing, and the caller still writes the
    // unchanged copy.
    for (_xmlNode* node : nodelist) {
        if (is_add)
            SetElementText(node, ElementText(node).value_or("") + text);
        else
            SetElementText(node, is_delete ? "" : text);
    }
}

std::string EFuseXmlCfg::RenameXml(const std::string& xmlfile, std::optional<std::time_t> now) const {
    const std::string stamp = SharedDefs::LocalTimeText(now.value_or(std::time(nullptr)), "%Y%m%d_%H%M%S");

    // Only the last '/' separates folder from name, so dots in folder names do not count. A path
    // ending in '/' has an empty base and throws below.
    const auto slash = xmlfile.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : xmlfile.substr(0, slash);
    const std::string base = slash == std::string::npos ? xmlfile : xmlfile.substr(slash + 1);
    const auto dot = base.find('.');
    if (dot == std::string::npos) throw std::invalid_argument("xmlfile " + xmlfile + ": the file name has no '.'");
    // The second piece runs up to the next dot or the end; the match is case-sensitive, so "a.XML"
    // gives "a.XML.tmp".
    const auto second = base.substr(dot + 1, base.find('.', dot + 1) - dot - 1);
    if (second != "xml") return xmlfile + ".tmp";
    // Cut the four characters ".xml" after the first piece, as the name has
    // always been cut, even where more pieces follow ("a.xml.bak").
    const std::string copy = base.substr(0, base.size() - 4) + stamp + ".xml";
    // A bare file name keeps its copy in the current folder.
    return slash == std::string::npos ? copy : folder + "/" + copy;
}

Bytes EFuseXmlCfg::PadTo64Bytes(const Bytes& src_bytes) const {
    // A 33-byte key gets 31 zero bytes; a 64-byte or longer key is returned as it is.
    if (src_bytes.size() >= 64) return src_bytes;
    const std::size_t pad = 64 - src_bytes.size();
    Log().log(StrFormat("src bytes len %zu, pad zero len %zu, pad to 64 bytes ", src_bytes.size(), pad));
    Bytes out = src_bytes;
    out.resize(64, 0);
    return out;
}

int EFuseXmlCfg::EfuseCfgXmlPubKey(const SharedDefs::ParaArgs& args, const std::string& keyfile,
                                   const std::string& xmlfile) {
    auto& log = Log();
    if (!SharedDefs::PathExists(xmlfile)) {
        log.logError(StrFormat("xmlfile %s does not exist", xmlfile.c_str()));
        return SharedDefs::FileNotExistErr;
    }
    log.log(StrFormat("EfuseCfgXml pubkey from keyfile %s", keyfile.c_str()));
    log.log(StrFormat("EfuseCfgXml xmlfile %s ", xmlfile.c_str()));
    // The key is read before the XML is parsed, so a bad key throws before any XML work.
    const auto key = CurveKeys::GetPubkeyGeneral(CurveKeys::KeyArgsFrom(args), keyfile);
    if (!key) throw std::runtime_error("no public key in " + keyfile);
    const Bytes padded = PadTo64Bytes(*key);
    const XmlDocument tree = read_xml(xmlfile);
    // The 64 padded bytes become 128 lower-case hex digits, set as the text of every matching
    // element in the in-memory tree only.
    change_node_text(find_nodes(tree, "efuse-config/sw-ecdsa"), SharedDefs::HexLower(padded));
    // xmlfile_out is named before the claim, so it holds the name even when nothing is written.
    xmlfile_out = RenameXml(xmlfile);
    // The copy is the command's output: never an input of the run, and no
    // log output writes into it from here on.
    using SharedDefs::InputRole;
    if (const std::string clash = SharedDefs::ClaimOutput(
            {xmlfile_out, SharedDefs::OutputRole::EfuseXml, "", &args,
             {{xmlfile, InputRole::CommandInput}, {keyfile, InputRole::CommandInput},
              {args.xsdfile, InputRole::CommandInput}}});
        !clash.empty()) {
        log.logError("xmlfile copy " + clash + ", nothing written");
        // Refused when the copy's name collides with an input of the run, such as a stamp that
        // names the input itself.
        return SharedDefs::ParameterError;
    }
    // A stopped command writes nothing.
    if (SharedDefs::CommandStopped()) throw SharedDefs::UserBreak();
    log.log(StrFormat("EfuseCfgXml xmlfile update cfg to %s ", xmlfile_out.c_str()));
    write_xml(tree, xmlfile_out);
    return 0;
}

int CfgToXml(const SharedDefs::ParaArgs& args) {
    auto& log = Log();
    const std::string& keyfile = args.pubkeyfilebl;
    if (!SharedDefs::PathExists(keyfile)) {
        log.logError(StrFormat("keyfile %s does not exist", keyfile.c_str()));
        return SharedDefs::FileNotExistErr;
    }
    if (!SharedDefs::PathExists(args.xsdfile)) {
        log.logError(StrFormat("xsdfile %s does not exist", args.xsdfile.c_str()));
        return SharedDefs::FileNotExistErr;
    }
    // The schema is compiled before the XML's existence is checked, so a broken schema throws even
    // when the XML is missing.
    Validator validator(args.xsdfile);
    if (!SharedDefs::PathExists(args.xmlfile)) {
        log.logError(StrFormat("xmlfile %s does not exist", args.xmlfile.c_str()));
        return SharedDefs::FileNotExistErr;
    }
    int ret = 0;
    if (validator.validate(args.xmlfile)) {
        log.log("Input xml file Valid! :)");
    } else {
        log.logError("Input xml file not valid! :(");
        // Logs the last error's nine lines; its return value is unused because ret is set
        // directly.
        validator.assert_validate(args.xmlfile);
        ret = SharedDefs::FileCheckErr;
    }
    EFuseXmlCfg cfg;
    // The XML file can only have gone since it was found: then there is no
    // copy to check.
    if (const int r = cfg.EfuseCfgXmlPubKey(args, keyfile, args.xmlfile); r != 0) return r;
    // The check that matters is the one of the copy a later generation reads.
    if (validator.validate(cfg.xmlfile_out)) {
        log.log("Cfg xml file Valid! :)");
    } else {
        log.logError("Cfg xml file not valid! :(");
        validator.assert_validate(cfg.xmlfile_out);
        ret = SharedDefs::FileCheckErr;
    }
    return ret;
}

} // namespace OtpBuilder
