/*
 * Lists the file paths that a configuration file's values could name. A missing file yields an
 * empty result; any other input problem, or a line the reader refuses, yields only a one-line note
 * in unlisted. Otherwise every non-empty option value of every section is joined to the file's
 * folder and to the script folder when it can be found. Each value is tried as written and in its
 * host-platform spelling.
 */
#include "SetupArgs/ConfigValuePlaces.h"

#include <exception>

#include "SetupArgs/IniFile.h"
#include "SetupArgs/PathRules.h"
#include "SharedDefs/InputFile.h"

namespace SetupArgs {

namespace {

// A value past this many bytes names no file a system could open.
constexpr std::size_t kMaxPathValue = 4096;

// An absolute value, or an empty folder, leaves the value unchanged. Otherwise one slash joins the
// two parts: "cfg" with "a.bin" and "cfg/" with "a.bin" both give "cfg/a.bin".
std::string Joined(const std::string& folder, const std::string& value, Platform plat) {
    if (IsAbsPath(value, plat) || folder.empty()) return value;
    return folder.back() == '/' ? folder + value : folder + "/" + value;
}

} // namespace

ValuePlaces PlacesNamedInConfig(const std::string& cfgfile) {
    ValuePlaces out;
    const std::string problem = SharedDefs::InputProblem(cfgfile);
    // A configuration file that does not exist is no problem here: the result has no places and no
    // note.
    if (problem == "does not exist") return out;
    if (!problem.empty()) {
        out.unlisted = cfgfile + " " + problem;
        return out;
    }
    IniFile ini;
    try {
        const std::string text = SharedDefs::ReadInputText(cfgfile, SharedDefs::kSmallFileCap);
        // A single refused line makes the whole file unlisted rather than partly listed.
        if (const std::size_t refused = ini.ReadStringPassingOver(text, cfgfile); refused != 0) {
            out.unlisted = cfgfile + ": the reader refuses " + std::to_string(refused) + " of its lines";
            return out;
        }
    } catch (const std::exception& e) {
        out.unlisted = e.what();
        return out;
    }
    const Platform plat = HostPlatform();
    std::vector<std::string> folders{DirPart(cfgfile, plat)};
    // The script folder is optional; when it cannot be found, only the configuration file's folder
    // is used.
    try {
        folders.push_back(GetPyExeScriptDir());
    } catch (const std::exception&) {
    }
    // The default section comes first, then every named section in the reader's order.
    std::vector<std::string> sections{std::string(IniFile::DefaultSection)};
    for (std::string& section : ini.Sections()) sections.push_back(std::move(section));
    for (const std::string& section : sections)
        for (const std::string& key : ini.OwnOptions(section)) {
            std::string value;
            try {
                value = ini.Get(section, key);
            } catch (const std::exception&) {
                continue; // a reference the reader cannot give: no value, no name
            }
            if (value.empty() || value.size() > kMaxPathValue) continue;
            const std::string told = "[" + section + "] " + key;
            // Each value gives spellings × folders places, for example 2 × 2 = 4. Duplicates are
            // kept when both spellings match.
            for (const std::string& spelt : {value, TransPlatPath(value, plat)})
                for (const std::string& folder : folders)
                    out.places.push_back({Joined(folder, spelt, plat), SharedDefs::InputRole::NamedByConfiguration,
                                          told});
        }
    return out;
}

} // namespace SetupArgs
