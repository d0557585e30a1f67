/*
 * Reads a public key out of a key file and turns it into key bytes or a C source file.
 * GetPubkeyGeneral and GetPubkey check that the file exists, then ReadAndLog reads it through a
 * KeyFileClass as a union or a public key file. GenKeyCSrcFile resolves the path from --input or
 * the configured key and reads the key, noting any refusal for the closing line. It checks for a
 * stop and the output place, and only then writes.
 */
#include "CurveKeys/KeyExport.h"

#include <cstdio>
#include <filesystem>
#include <utility>

#include "KeyErrors.h"
#include "KeyFileClass.h"
#include "KeyLog.h"
#include "SafeFile.h"
#include "SharedDefs/ConfigRefusal.h"
#include "SharedDefs/ErrorCodes.h"
#include "SharedDefs/FileCause.h"
#include "SharedDefs/InputFile.h"
#include "SharedDefs/OutputPlace.h"
#include "SharedDefs/StrFormat.h"
#include "SharedDefs/UserBreak.h"

namespace CurveKeys {

using namespace detail;
using SharedDefs::StrFormat;

namespace {

Bytes ReadPub(const KeyFileClass& reader, const KeyArgs& args, const std::string& keyfile) {
    // Only a flag of exactly 1 reads a union file. KeyArgsFrom maps any other non-zero value to
    // -1, which reads a public key file here.
    return args.use_key_union == 1 ? reader.GetPubKeyUnion(keyfile) : reader.GetPubKeyFromFile(keyfile);
}

// X and Y of key bytes as hexadecimal numbers, for the log.
std::pair<std::string, std::string> HexXY(const Bytes& key, int w) {
    // The first w bytes are X and the rest are Y. Each is read as a little-endian integer and
    // printed as hex without leading zeros.
    return {getint(Bytes(key.begin(), key.begin() + w)).Hex(), getint(Bytes(key.begin() + w, key.end())).Hex()};
}

std::optional<Bytes> ReadAndLog(const KeyFileClass& reader, const KeyArgs& args, const std::string& keyfile) {
    Bytes key = ReadPub(reader, args, keyfile);
    auto [x, y] = HexXY(key, reader.num_bytes);
    LogInfo(StrFormat("GetPubkey from keyfile:%s, %s, %s", keyfile.c_str(), x.c_str(), y.c_str()));
    return key;
}

// What genkeycsrc reads its key from, as the operator named it.
struct KeySource {
    std::string path;
    std::string origin; // "--input", or the [security] key that names it
    SharedDefs::PathLookup lookup;
};

// The kind of key file genkeycsrc reads, and what to give in its place.
std::pair<std::string, std::string> KindRead(const KeyFileClass& reader, const KeyArgs& args,
                                             const std::string& origin) {
    // Tests for exactly 1, as ReadPub does, so the kind named is the kind that was read. A
    // curve_256 union file is described as 96 bytes.
    if (args.use_key_union == 1)
        return {StrFormat("a union key file of %s (%d bytes: X, Y and d)", args.curve_type.c_str(),
                          3 * reader.num_bytes),
                "give " + origin + " the union key file genkey made (use_key_union = 1 under [security])"};
    return {"a PEM public key file of " + args.curve_type,
            "give " + origin + " the public key file genkey made (genkey <private key file> <public key file>)"};
}

// A key file that could not be read as the key, noted for the closing line:
// what stands there where it is no file to read, else that it holds no key
// of the kind read.
void NoteUnreadKey(const KeySource& source, const KeyFileClass& reader, const KeyArgs& args,
                   const KeyFileError& e) {
    const std::string named = source.path + " (" + source.origin + ")";
    // A non-empty InputProblem text means nothing readable stands at the path. That problem is
    // noted instead of the key error.
    if (const std::string problem = SharedDefs::InputProblem(source.path); !problem.empty()) {
        SharedDefs::NoteInputProblem(named, problem, source.lookup);
        return;
    }
    std::string why = e.what();
    // Cuts "<path>: <reason>" down to "<reason>", because named already carries the path.
    if (why.starts_with(source.path + ": ")) why.erase(0, source.path.size() + 2);
    const auto [kind, give] = KindRead(reader, args, source.origin);
    SharedDefs::NoteConfigRefusal(named + " is not " + kind + ": " + why, give + ", and run the command again",
                                  e.code());
}

} // namespace

std::optional<Bytes> GetPubkeyGeneral(const KeyArgs& args, const std::string& keyfile) {
    // Called only so that an unknown curve type throws before any log line; the returned curve is
    // unused.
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
    // Uses the shared curve_256 reader whatever args.curve_type says. A missing file returns no
    // key without logging.
    return ReadAndLog(tKeyFileCls(), args, keyfile);
}

std::string KeyCSourceText(const Bytes& key) {
    std::string out = "unsigned char gVerifyPubKey[] = {\n";
    for (size_t i = 0; i < key.size(); ++i) {
        // %x prints without zero padding, so 0x05 appears as 0x5. Five bytes 01 ab 00 10 07 give
        // "0x1,0xab,0x0,0x10," then a line "0x7", then "};".
        out += StrFormat("0x%x", key[i]);
        if (i + 1 < key.size()) out += ',';
        if ((i + 1) % 4 == 0 && i + 1 < key.size()) out += '\n';
    }
    out += "\n};\n";
    return out;
}

int GenKeyCSrcFile(const KeyArgs& args) {
    // Constructed first, so an unknown curve type throws before any file is looked at.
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
        // Without --input, the union keyfile is used when use_key_union is 1, else pubkeyfile. A
        // missing default is only logged and returns FileNotExistErr with no note.
        path = args.use_key_union == 1 ? args.keyfile : args.pubkeyfile;
        LogWarn(StrFormat("GetPubkey default keyfile is used:%s ", path.c_str()));
        if (!PathExists(path)) {
            LogInfo(StrFormat("GetPubkey from keyfile:%s failed", path.c_str()));
            return SharedDefs::FileNotExistErr;
        }
    }
    const bool given = args.input && !args.input->empty();
    const bool relative = std::filesystem::path(path).is_relative();
    // The origin names the option or [security] key the operator used. The lookup is kept only for
    // a relative --input path, and both end up in the refusal text.
    const KeySource source{path,
                           given ? "--input" : args.use_key_union == 1 ? "[security] keyfile" : "[security] pubkeyfile",
                           given && relative ? SharedDefs::FromCurrentFolder() : SharedDefs::PathLookup{}};
    Bytes key;
    try {
        key = ReadPub(reader, args, path);
    } catch (const KeyFileError& e) {
        LogError(StrFormat("GetPubkey from keyfile:%s failed: %s", path.c_str(), e.what()));
        NoteUnreadKey(source, reader, args, e);
        return e.code();
    }
    try {
        auto [x, y] = HexXY(key, reader.num_bytes);
        LogInfo(StrFormat("GetPubkey from keyfile:%s ", path.c_str()));
        LogInfo(StrFormat("GetPubkey:%s, %s", x.c_str(), y.c_str()));
        // A stopped command writes nothing.
        if (SharedDefs::CommandStopped()) throw SharedDefs::UserBreak();
        if (const SharedDefs::OutputPlaceRefusal refusal = SharedDefs::CheckOutputPlace("C source file", args.output)) {
            LogError(StrFormat("GenKeyCSrcFile %s, nothing written", refusal.text.c_str()));
            SharedDefs::NoteConfigRefusal(refusal.text, refusal.hint, SharedDefs::FileCheckErr);
            return SharedDefs::FileCheckErr;
        }
        // Existing::Replace lets the output overwrite an earlier C source file; it is written with
        // mode 0644.
        WriteKeyFile(KeySourceOutput(args.output), KeyCSourceText(key), 0644, Existing::Replace);
    } catch (const KeyFileError& e) {
        LogError(StrFormat("GetPubkey from keyfile:%s failed: %s", path.c_str(), e.what()));
        // A key file error raised while writing is returned as its code without a note. A
        // UserBreak is not caught here and leaves the function.
        return e.code();
    }
    LogInfo(StrFormat("Generate key c source file %s from keyfile success:%s ", args.output.c_str(), path.c_str()));
    return SharedDefs::Success;
}

} // namespace CurveKeys
