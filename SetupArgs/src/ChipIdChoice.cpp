// Chip-id choice lists of a flex section: the candidate files of a section
// with choose_path_by_chipid = 1, each tied to a chip id, either by ordered
// index (filepath/filepath1..5 beside index0..5_chipid) or by compare
// sequence (one file, the chip id of the first index<n>_compseq it satisfies).
#include <optional>

#include "CfgLoadLog.h"
#include "LoaderUtil.h"
#include "CfgGetOpt.h"
#include "FlexLoaders.h"
#include "SetupArgs/AbsentKey.h"
#include "SetupArgs/PathRules.h"
#include "SharedDefs/ConfigRefusal.h"
#include "SharedDefs/ErrorCodes.h"

namespace SetupArgs {

using SharedDefs::StrFormat;

namespace {

// Index 0's file key is "filepath" with no number, while later ones carry it: FileKey(2) is
// "filepath2".
std::string ChipIdKey(int i) { return StrFormat("index%d_chipid", i); }
std::string CompSeqKey(int i) { return StrFormat("index%d_compseq", i); }
std::string FileKey(int i) { return i == 0 ? std::string("filepath") : StrFormat("filepath%d", i); }

// The key's text when the section has it.
std::optional<std::string> ReadIfPresent(const IniFile& conf, const std::string& sect, const std::string& key) {
    // Checking presence first lets callers tell an absent key from one whose text is empty.
    if (!conf.HasOption(sect, key)) return std::nullopt;
    return FlexKeyText(conf, sect, key);
}

// The configured text is first run through TransPlatPath and then through GetImageAbsFile.
std::string ChoiceAbsPath(const std::string& configured) { return GetImageAbsFile(TransPlatPath(configured)); }

// A refused chip-id choice section: after the load's own lines, the cause
// and what to write, for the command's closing line.
int RefuseChoice(const std::string& text, const std::string& hint) {
    // Logs nothing itself: each caller writes its own error lines first, then returns this code.
    SharedDefs::NoteConfigRefusal(text, hint, SharedDefs::ParameterError);
    return SharedDefs::ParameterError;
}

constexpr const char* kModeHint = "set select_chipid_mode to file_chipid_by_ordered_index or file_chipid_by_compare_seq";

// The first index's two keys (a, b), one or both absent: named, with a key
// standing in the place of each; what tells what the pair gives.
int RefuseFirstPair(const IniFile& conf, const std::string& sect, const std::string& a, bool hasA,
                    const std::string& b, bool hasB, const std::string& what) {
    std::string text = "[" + sect + "] has no ";
    // Names both keys when both are missing, otherwise only the missing one.
    text += !hasA && !hasB ? a + " and no " + b : !hasA ? a : b;
    std::string hint = "give [" + sect + "] " + a + " and " + b + ": " + what;
    // Only the first missing key, a before b, for which NearKeyStanding finds a key adds its text
    // and replaces the hint; the loop stops there.
    for (const auto& [present, key] : {std::pair{hasA, a}, std::pair{hasB, b}})
        if (const auto near = present ? std::nullopt : NearKeyStanding(&conf, sect, key)) {
            text += " (" + near->text + ")";
            hint = near->hint;
            break;
        }
    return RefuseChoice(text, hint);
}

constexpr const char* kOrderedPair = "a choice file and the chip id it is for";

// A later index with one of its two keys: the list ends only where both are
// absent.
int RefuseUnpaired(const IniFile& conf, const std::string& sect, const std::string& present,
                   const std::string& missing) {
    // present is the key the section has and missing the one it lacks, which is the order the
    // ordered-index loader passes them in.
    std::string text = "[" + sect + "] has " + present + " and no " + missing;
    std::string hint = "give [" + sect + "] " + missing + " beside " + present + ", or remove " + present;
    if (const auto near = NearKeyStanding(&conf, sect, missing)) {
        text += " (" + near->text + ")";
        hint = near->hint;
    }
    return RefuseChoice(text, hint);
}

void ReadGetattrDbg(const IniFile& conf, TFleximg& fleximg) {
    // The flag is set only when the key is present; otherwise the field keeps the value it already
    // had.
    if (conf.HasOption(fleximg.flexname, "flxchoc_allow_getattr_dbg"))
        fleximg.flxchoc_allow_getattr_dbg = CfgGetBool(conf, fleximg.flexname, "flxchoc_allow_getattr_dbg", 0);
}

} // namespace

int LoadFlxChoiceInfo(const SharedDefs::ParaArgs& args, const IniFile& conf, TFleximg& fleximg) {
    const std::string& sect = fleximg.flexname;
    if (!conf.HasOption(sect, "select_chipid_mode")) {
        ParaLog().logError(StrFormat("LoadFlxChoiceInfo flexname %s,select_chipid_mode not exist", sect.c_str()));
        if (const auto near = NearKeyStanding(&conf, sect, "select_chipid_mode"))
            return RefuseChoice("[" + sect + "] has no select_chipid_mode (" + near->text + ")", near->hint);
        return RefuseChoice("[" + sect + "] has choose_path_by_chipid = 1 and no select_chipid_mode",
                            std::string(kModeHint) + " under [" + sect + "]");
    }
    // The mode is compared exactly with the two mode names, and it is stored before the loader is
    // called, because each loader starts by checking that field.
    const std::string mode = CfgGetStr(conf, sect, "select_chipid_mode", "");
    if (mode == FlxChocModeOrderedIndex) {
        fleximg.select_chipid_mode = mode;
        return LoadFlxChocByOrderedIndex(args, conf, fleximg);
    }
    if (mode == FlxChocModeCompareSeq) {
        fleximg.select_chipid_mode = mode;
        return LoadFlxChocByCompareSeq(args, conf, fleximg);
    }
    ParaLog().logError(StrFormat("LoadFlxChoiceInfo flexname %s,select_chipid_mode %s Error, not match", sect.c_str(),
                                 mode.c_str()));
    ParaLog().logError("Set select_chipid_mode to file_chipid_by_ordered_index or file_chipid_by_compare_seq");
    return RefuseChoice("[" + sect + "] select_chipid_mode \"" + mode + "\" is no chip-id choice mode",
                        std::string(kModeHint) + " under [" + sect + "]");
}

int LoadFlxChocByOrderedIndex(const SharedDefs::ParaArgs& args, const IniFile& conf, TFleximg& fleximg) {
    const std::string& sect = fleximg.flexname;
    const char* name = sect.c_str();
    ParaLog().log(StrFormat("LoadFlxChocByOrderedIndex entry, flexname %s", name));
    // Only reached when the loader is called with another mode stored; it returns ParameterError
    // without noting a refusal.
    if (fleximg.select_chipid_mode != FlxChocModeOrderedIndex) {
        ParaLog().logError(StrFormat("LoadFlxChocByOrderedIndex flexname %s,select_chipid_mode not valid", name));
        return SharedDefs::ParameterError;
    }
    // The path and size are reset, but flx_choice_item_list is only appended to here, never
    // cleared.
    fleximg.filepath = std::string();
    fleximg.choice_universal_data_size = 0;
    ReadGetattrDbg(conf, fleximg);

    bool firstPresent = false;
    std::string firstPath;
    for (int i = 0; i < max_choice_cnt; ++i) {
        const std::string fileKey = FileKey(i);
        const std::string cidKey = ChipIdKey(i);
        const std::optional<std::string> fileVal = ReadIfPresent(conf, sect, fileKey);
        const std::optional<std::string> chipid = ReadIfPresent(conf, sect, cidKey);
        const int fileFlag = fileVal ? 1 : 0;
        const int cidFlag = chipid ? 1 : 0;
        // Index 0 must have both keys. A later index ends the list when it has neither, and is
        // refused when it has just one.
        if (i == 0) {
            if (!fileVal || !chipid) {
                ParaLog().logError(StrFormat("flexname [%s],1st choice key, filepath: exist(%d), chipid_for_filepath "
                                             "exist(%d), config not valid",
                                             name, fileFlag, cidFlag));
                return RefuseFirstPair(conf, sect, fileKey, fileVal.has_value(), cidKey, chipid.has_value(),
                                       kOrderedPair);
            }
        } else if (!fileVal && !chipid) {
            return 0; // the list ends at the first index without both keys
        } else if (!fileVal || !chipid) {
            ParaLog().logError(StrFormat("[%s]%s, valid(%d) ", name, fileKey.c_str(), fileFlag));
            ParaLog().logError(StrFormat("[%s]%s, valid(%d) ", name, cidKey.c_str(), cidFlag));
            ParaLog().logError(
                StrFormat("[%s]%s, [%s]%s config not paired ", name, fileKey.c_str(), name, cidKey.c_str()));
            // The key the index has goes first, so the refusal reads "has <present> and no
            // <missing>".
            return fileVal ? RefuseUnpaired(conf, sect, fileKey, cidKey) : RefuseUnpaired(conf, sect, cidKey, fileKey);
        }

        const std::string absPath = ChoiceAbsPath(*fileVal);
        const bool present = loaders::PathExists(absPath);
        int64_t size = 0;
        // A missing file is logged but not refused at this point; its size stays 0, and the
        // comparisons below decide whether it passes.
        if (!present) {
            ParaLog().logError(StrFormat("flexname %s,file:%s not exist", name, absPath.c_str()));
        } else {
            size = loaders::FileSize(absPath).value_or(0);
            const std::string seqKey = CompSeqKey(i);
            // When this index also has a compare sequence, its file must satisfy it. The code from
            // CompSeqFlxChocFile is returned as it is, with no refusal noted here.
            if (conf.HasOption(sect, seqKey)) {
                const std::string seq = FlexKeyText(conf, sect, seqKey);
                if (int r = CompSeqFlxChocFile(args, absPath, seq)) {
                    ParaLog().logError(StrFormat("[%s]%s=%s, CompSeqFlxChocFile failed(0x%x) ", name, seqKey.c_str(),
                                                 seq.c_str(), static_cast<unsigned>(r)));
                    return r;
                }
            }
        }

        // Index 0 sets the reference values: whether its file exists, its path, and its size as
        // the universal size. Every later index is checked against these.
        if (i == 0) {
            firstPresent = present;
            firstPath = absPath;
            fleximg.choice_universal_data_size = size;
            ParaLog().log(StrFormat("flexname %s, set choice universal size %lld ", name, static_cast<long long>(size)));
        } else {
            // Files must all exist or all be absent. If none exists, every size is 0, so the list
            // is built from paths that do not exist.
            if (present != firstPresent) {
                ParaLog().logError(
                    StrFormat("flexname %s,file:%s exist(%d) ", name, firstPath.c_str(), firstPresent ? 1 : 0));
                ParaLog().logError(StrFormat("flexname %s,file:%s exist(%d) ", name, absPath.c_str(), present ? 1 : 0));
                ParaLog().logError(StrFormat("flexname %s, one file not exist, but the other exist.", name));
                const auto exists = [](bool there) { return there ? " exists" : " does not exist"; };
                return RefuseChoice("[" + sect + "] " + FileKey(0) + " " + firstPath + exists(firstPresent) + " and " +
                                        fileKey + " " + absPath + exists(present),
                                    "give [" + sect + "] choice files that all exist, or none that does");
            }
            // Every file must be as large as the first: with filepath at 4096 bytes and filepath1
            // at 4000, the section is refused.
            if (size != fleximg.choice_universal_data_size) {
                ParaLog().logError(StrFormat("flexname %s, previous choice universal size %lld ", name,
                                             static_cast<long long>(fleximg.choice_universal_data_size)));
                ParaLog().logError(StrFormat("flexname %s, file:%s, cur_size_value %lld ", name, absPath.c_str(),
                                             static_cast<long long>(size)));
                ParaLog().logError(StrFormat("[%s]%s=%s,file size not equal to choice universal size", name,
                                             fileKey.c_str(), fileVal->c_str()));
                return RefuseChoice(StrFormat("[%s] %s %s holds %lld bytes and %s %s %lld", name, fileKey.c_str(),
                                              absPath.c_str(), static_cast<long long>(size), FileKey(0).c_str(),
                                              firstPath.c_str(),
                                              static_cast<long long>(fleximg.choice_universal_data_size)),
                                    "give [" + sect + "] choice files of one size");
            }
        }
        // An empty chip id is checked only after the file checks, so a size or presence mismatch
        // at the same index is reported first.
        if (chipid->empty()) {
            ParaLog().logError(StrFormat("[%s]%s empty, not valid", name, cidKey.c_str()));
            return RefuseChoice("[" + sect + "] " + cidKey + " is empty",
                                "give [" + sect + "] " + cidKey + " the chip id " + fileKey + " is for");
        }
        // Entries are appended in index order, one per accepted index, holding the chip id and the
        // absolute path.
        fleximg.flx_choice_item_list.emplace_back(*chipid, absPath);
    }
    // Reached only when every one of the max_choice_cnt indices carried both keys.
    return 0;
}

int LoadFlxChocByCompareSeq(const SharedDefs::ParaArgs& args, const IniFile& conf, TFleximg& fleximg) {
    const std::string& sect = fleximg.flexname;
    const char* name = sect.c_str();
    ParaLog().log(StrFormat("LoadFlxChocByCompareSeq entry, flexname %s", name));
    if (fleximg.select_chipid_mode != FlxChocModeCompareSeq) {
        ParaLog().logError(StrFormat("LoadFlxChocByCompareSeq flexname %s,select_chipid_mode not valid", name));
        return SharedDefs::ParameterError;
    }

    // All pairs are collected before the file is looked at. Unlike the ordered-index mode, a later
    // index with just one of its keys ends the list with an info line instead of being refused.
    std::vector<std::pair<std::string, std::string>> chipid_compseq_pair_list;
    for (int i = 0; i < max_choice_cnt; ++i) {
        const std::optional<std::string> chipid = ReadIfPresent(conf, sect, ChipIdKey(i));
        const std::optional<std::string> seq = ReadIfPresent(conf, sect, CompSeqKey(i));
        const int cidFlag = chipid ? 1 : 0;
        const int seqFlag = seq ? 1 : 0;
        if (!chipid || !seq) {
            if (i == 0) {
                ParaLog().logError(StrFormat(
                    "flexname [%s],1st index_chipid_x_valid(%d), index_compseq_x_valid(%d), config not valid", name,
                    cidFlag, seqFlag));
                return RefuseFirstPair(conf, sect, ChipIdKey(0), chipid.has_value(), CompSeqKey(0), seq.has_value(),
                                       "a chip id and the compare sequence its file satisfies");
            }
            ParaLog().log(StrFormat("flexname [%s], idx %d index_chipid_x_valid(%d), index_compseq_x_valid(%d), break",
                                    name, i, cidFlag, seqFlag));
            break;
        }
        chipid_compseq_pair_list.emplace_back(*chipid, *seq);
    }

    // The reset happens after the pairs are read, so a refused first pair leaves the fields as
    // they were.
    fleximg.filepath = std::string();
    fleximg.choice_universal_data_size = 0;
    ReadGetattrDbg(conf, fleximg);

    const std::string absPath = ChoiceAbsPath(FlexKeyText(conf, sect, "filepath"));
    // Kept when the file does not exist: that case is logged but not refused, and the single entry
    // carries this id and size 0.
    std::string entryChipId = FlxChocNoChipId;
    int64_t size = 0;
    if (!loaders::PathExists(absPath)) {
        ParaLog().logError(StrFormat("flexname %s,file:%s not exist", name, absPath.c_str()));
    } else {
        size = loaders::FileSize(absPath).value_or(0);
        bool matched = false;
        // The first pair in index order whose sequence the file satisfies gives the chip id; later
        // pairs are not tried.
        for (const auto& [chipid, seq] : chipid_compseq_pair_list) {
            if (CompSeqFlxChocFile(args, absPath, seq) == 0) {
                entryChipId = chipid;
                matched = true;
                break;
            }
        }
        if (!matched) {
            ParaLog().logError(StrFormat("flexname %s,file:%s exist, compseq not found", name, absPath.c_str()));
            // The list holds at least index 0 here. One pair names "index0_compseq"; three give
            // "index0_compseq to index2_compseq".
            const std::string last = CompSeqKey(static_cast<int>(chipid_compseq_pair_list.size()) - 1);
            const std::string keys = chipid_compseq_pair_list.size() == 1 ? last : CompSeqKey(0) + " to " + last;
            return RefuseChoice("[" + sect + "] filepath " + absPath + " satisfies none of " + keys,
                                "check " + keys + " under [" + sect + "] against the file: \"<hex offset>:<hex "
                                "bytes>\" parts separated by \";\", each within the file (the load's lines say "
                                "where each one fails)");
        }
    }
    fleximg.choice_universal_data_size = size;
    // In this mode exactly one entry is appended, for the single configured file.
    fleximg.flx_choice_item_list.emplace_back(entryChipId, absPath);
    return 0;
}

} // namespace SetupArgs
