#include "CurveKeys/KeyExport.h"

#include <cstdio>
#include <filesystem>

#include "KeyErrors.h"
#include "KeyFileClass.h"
#include "KeyLog.h"
#include "SafeFile.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FileCause.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/UserBreak.h"

namespace CurveKeys {

using namespace detail;
using SharedDefs::StrFormat;

namespace {

Bytes ReadPub(const KeyFileClass& reader, const KeyArgs& args, const std::string& keyfile) {
    return args.use_key_union == 1 ? reader.GetPubKeyUnion(keyfile) : reader.GetPubKeyFromFile(keyfile);
}

// X and Y of key bytes as hexadecimal numbers, for the log.
std::pair<std::string, std::string> HexXY(const Bytes& key, int w) {
    return {getint(Bytes(key.begin(), key.begin() + w)).Hex(), getint(Bytes(key.begin() + w, key.end())).Hex()};
}

std::optional<Bytes> ReadAndLog(const KeyFileClass& reader, const KeyArgs& args, const std::string& keyfile) {
    Bytes key = ReadPub(reader, args, keyfile);
    auto [x, y] = HexXY(key, reader.num_bytes);
    LogInfo(StrFormat("GetPubkey from keyfile:%s, %s, %s", keyfile.c_str(), x.c_str(), y.c_str()));
    return key;
}

} // namespace

std::optional<Bytes> GetPubkeyGeneral(const KeyArgs& args, const std::string& keyfile) {
    CurveByType(args.curve_type);
    LogInfo(StrFormat("GetPubkeyGeneral %s entry ", args.curve_type.c_str()));
    KeyFileClass reader(args.curve_type);
    if (!PathExists(keyfile)) {
        LogWarn(StrFormat("GetPubkeyGeneral keyfile not exist:%s ", keyfile.c_str()));
        return std::nullopt;
    }
    return ReadAndLog(reader, args, keyfile);
}

std::optional<Bytes> GetPubkey(const KeyArgs& args, const std::string& keyfile) {
    if (!PathExists(keyfile)) return std::nullopt;
    return ReadAndLog(tKeyFileCls(), args, keyfile);
}

std::string KeyCSourceText(const Bytes& key) {
    std::string out = "unsigned char gVerifyPubKey[] = {\n";
    for (size_t i = 0; i < key.size(); ++i) {
        out += StrFormat("0x%x", key[i]);
        if (i + 1 < key.size()) out += ',';
        if ((i + 1) % 4 == 0 && i + 1 < key.size()) out += '\n';
    }
    out += "\n};\n";
    return out;
}

int GenKeyCSrcFile(const KeyArgs& args) {
    KeyFileClass reader(args.curve_type);
    std::string path;
    if (args.input && !args.input->empty()) {
        path = *args.input;
        if (!PathExists(path)) {
            // A relative name given to the command starts at the current
            // folder, which the line names: the caller may stand elsewhere.
            const bool relative = std::filesystem::path(path).is_relative();
            const SharedDefs::PathLookup lookup = relative ? SharedDefs::FromCurrentFolder() : SharedDefs::PathLookup{};
            const std::string where = relative ? " (" + SharedDefs::LookedUpFrom(lookup) + ")" : "";
            std::string text = StrFormat("GetPubkey from keyfile:%s failed", path.c_str()) + where;
            std::printf("%s\n", text.c_str());
            std::fflush(stdout);
            LogError(text);
            SharedDefs::NoteFileCause(SharedDefs::FileCause::Missing, path + " does not exist" + where, lookup);
            return SharedDefs::FileNotExistErr;
        }
    } else {
        path = args.use_key_union == 1 ? args.keyfile : args.pubkeyfile;
        LogWarn(StrFormat("GetPubkey default keyfile is used:%s ", path.c_str()));
        if (!PathExists(path)) {
            LogInfo(StrFormat("GetPubkey from keyfile:%s failed", path.c_str()));
            return SharedDefs::FileNotExistErr;
        }
    }
    try {
        Bytes key = ReadPub(reader, args, path);
        auto [x, y] = HexXY(key, reader.num_bytes);
        LogInfo(StrFormat("GetPubkey from keyfile:%s ", path.c_str()));
        LogInfo(StrFormat("GetPubkey:%s, %s", x.c_str(), y.c_str()));
        // A stopped command writes nothing.
        if (SharedDefs::CommandStopped()) throw SharedDefs::UserBreak();
        WriteKeyFile(KeySourceOutput(args.output), KeyCSourceText(key), 0644, Existing::Replace);
    } catch (const KeyFileError& e) {
        LogError(StrFormat("GetPubkey from keyfile:%s failed: %s", path.c_str(), e.what()));
        return e.code();
    }
    LogInfo(StrFormat("Generate key c source file %s from keyfile success:%s ", args.output.c_str(), path.c_str()));
    return SharedDefs::Success;
}

} // namespace CurveKeys
