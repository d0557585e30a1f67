# Sourced by scripts that set up a temporary tool folder.

# Points its config.ini at the key files and image bodies they generate there.
name_keys_and_bodies() {
  sed -i -e 's|^privkeyfilebl *=.*|privkeyfilebl = bl_priv.key|' \
         -e 's|^pubkeyfilebl *=.*|pubkeyfilebl = bl_pub.key|' \
         -e 's|^privkeyfile *=.*|privkeyfile = app_priv.key|' \
         -e 's|^pubkeyfile *=.*|pubkeyfile = app_pub.key|' \
         -e 's|^blpath *=.*|blpath = bootloader.bin|' \
         -e 's|^syspath *=.*|syspath = system.bin|' "$1"
}

# Copies the tool folder given to copy (a name not taken yet) with every link
# followed: the copy holds no link, so nothing written into it lands outside
# it (the operator's own file a linked config.ini reaches, the image in
# images/ a linked body reaches). A link that leads to no file (dangling, or
# in a loop) is refused before anything is copied.
# Usage: copy_tool_folder <tool folder> <copy>
copy_tool_folder() {
  local given=$1 copy=$2 broken
  if ! broken=$(find -L "$given" -type l 2>&1) || [[ -n $broken ]]; then
    printf 'the tool folder %s holds links that lead to no file (dangling, or in a loop), so it is not copied:\n%s\n' \
      "$given" "$broken" >&2
    return 1
  fi
  cp -RL --preserve=mode,timestamps -- "$given" "$copy"
}

# Every file's path, kind, mode and bytes under a folder: equal before and
# after a run that must leave the folder as it was.
folder_state() {
  (cd "$1" && find . -printf '%p %y %m %l\n' | LC_ALL=C sort && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum)
}

# The part of a simulated boards' config.ini after [config]: the agent, the
# bootloader at 0x800000 and the system image at 0x840000 of the AP flash
# (agentboot.bin, bootloader.bin, system.bin), no board reset (the boards
# have no reset pins).
ap_images_config() {
  cat <<'CFG'
[agentboot]
agpath = agentboot.bin
[bootloader]
blpath = bootloader.bin
burnaddr = 0x800000
[system]
syspath = system.bin
burnaddr = 0x840000
[control]
detect = 0
externreset = dummy
[storage_cfg]
opt_storage_list = ap_flash
CFG
}

# Fails unless the folder holds everything an install lays out: the
# programs, every library, the samples to edit and the host kit.
check_tool_folder() {
  local tool=$1 f missing=()
  for f in BurnCore romprobe_test childreaper OtpKit/OtpBuilder \
           config.ini PRMgrCfg.json logging.conf efuse_config.xsd efuse_config.xml \
           include/BurnCore/DoMain.h lib/cmake/BurnTool/BurnToolConfig.cmake \
           lib/cmake/BurnTool/BurnToolConfigVersion.cmake lib/cmake/BurnTool/BurnToolTargets.cmake; do
    [[ -e $tool/$f ]] || missing+=("$f")
  done
  for f in SharedDefs Journal StoreKinds CurveKeys PokeScript Image ProductDeck SetupArgs RomProbe Download \
           HostMsgs OtpAccess LoaderCalls OtpBuilder RebuildShared BundleWarden BurnCore; do
    [[ -e $tool/lib$f.so ]] || missing+=("lib$f.so")
  done
  if ((${#missing[@]})); then
    echo "the tool folder $tool lacks ${missing[*]}" >&2
    return 1
  fi
}

# After an install whose output is out: the edited config.ini and
# PRMgrCfg.json (copies saved as <name>.edited) stayed as they were, the
# samples of the sample folder lie beside them as <name>.sample, and the
# install said it kept them. The saved copies are removed.
# Usage: check_edits_kept <tool folder> <sample folder> <install output>
check_edits_kept() {
  local tool=$1 samples=$2 out=$3 f
  for f in config.ini PRMgrCfg.json; do
    cmp -s "$tool/$f" "$tool/$f.edited" || { echo "the install replaced the edited $f" >&2; return 1; }
    cmp -s "$tool/$f.sample" "$samples/$f" || { echo "no new sample beside the edited $f" >&2; return 1; }
    [[ $out == *"Kept: $tool/$f, the operator's own"* ]] || { echo "the install did not say it kept $f: $out" >&2; return 1; }
    rm "$tool/$f.edited"
  done
}

# Installs again over the tool folder after the operator edited config.ini
# and PRMgrCfg.json and a program was damaged: the edited files stay as they
# are, with the new samples beside them, and the install says so; the
# unedited samples stay alone; the program is replaced.
# Usage: check_reinstall_keeps_edits <tool folder> <install command...>
check_reinstall_keeps_edits() {
  local tool=$1 repo out f
  shift
  repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  printf '\n# the operator edited this\n' >> "$tool/config.ini"
  printf '\n' >> "$tool/PRMgrCfg.json"
  for f in config.ini PRMgrCfg.json; do cp "$tool/$f" "$tool/$f.edited"; done
  echo "not a program" > "$tool/romprobe_test"
  out=$("$@" 2>&1) || { echo "the second install failed: $out" >&2; return 1; }
  check_edits_kept "$tool" "$repo/config" "$out" || return 1
  for f in logging.conf efuse_config.xsd efuse_config.xml; do
    cmp -s "$tool/$f" "$repo/config/$f" || { echo "the second install changed the unedited $f" >&2; return 1; }
    [[ ! -e $tool/$f.sample ]] || { echo "a sample beside the unedited $f" >&2; return 1; }
  done
  ! echo "not a program" | cmp -s - "$tool/romprobe_test" || { echo "the second install kept a damaged program" >&2; return 1; }
  check_tool_folder "$tool"
}

# The samples an install puts into the tool folder.
tool_samples=(config.ini PRMgrCfg.json logging.conf efuse_config.xsd efuse_config.xml)

# Installs again over a tool folder no one edited, from the same samples:
# every sample stays equal to its source, none is kept as the operator's and
# none gets a .sample beside it, and the install keeps each one's checksum.
# Usage: check_reinstall_unchanged <tool folder> <sample folder> <install command...>
check_reinstall_unchanged() {
  local tool=$1 samples=$2 out f
  shift 2
  out=$("$@" 2>&1) || { echo "the install over an unedited folder failed: $out" >&2; return 1; }
  for f in "${tool_samples[@]}"; do
    cmp -s "$tool/$f" "$samples/$f" || { echo "the unchanged install left $f unlike its sample" >&2; return 1; }
    [[ ! -e $tool/$f.sample ]] || { echo "the unchanged install put a sample beside the unedited $f" >&2; return 1; }
    [[ $out != *"Kept: $tool/$f"* ]] || { echo "the unchanged install kept the unedited $f as the operator's" >&2; return 1; }
    grep -qx "$(sha256sum < "$samples/$f" | cut -d' ' -f1)  $f" "$tool/sample-checksums.sha256" \
      || { echo "the install kept no checksum of $f" >&2; return 1; }
  done
}

# After check_reinstall_keeps_edits (config.ini and PRMgrCfg.json edited):
# every sample of the source folder changes and the tool is installed again.
# The unedited samples are replaced by the new ones and the install says so;
# the edited ones stay as they are with the new sample beside them. Then,
# in a folder whose install kept no checksums, a changed sample is kept as
# the operator's, as before checksums were kept.
# Usage: check_new_samples_replace_unedited <tool folder> <sample folder> <install command...>
check_new_samples_replace_unedited() {
  local tool=$1 samples=$2 out f
  shift 2
  for f in config.ini PRMgrCfg.json; do cp "$tool/$f" "$tool/$f.edited"; done
  printf '\n# changed in this release\n' >> "$samples/config.ini"
  printf '\n# changed in this release\n' >> "$samples/logging.conf"
  printf '\t\n' >> "$samples/PRMgrCfg.json" # unlike the operator's edit, a line break
  printf '<!-- changed in this release -->\n' >> "$samples/efuse_config.xsd"
  printf '<!-- changed in this release -->\n' >> "$samples/efuse_config.xml"
  out=$("$@" 2>&1) || { echo "the install of changed samples failed: $out" >&2; return 1; }
  for f in logging.conf efuse_config.xsd efuse_config.xml; do
    cmp -s "$tool/$f" "$samples/$f" || { echo "the install did not replace the unedited $f with its new sample" >&2; return 1; }
    [[ ! -e $tool/$f.sample ]] || { echo "a sample beside the replaced $f" >&2; return 1; }
    [[ $out == *"Replaced: $tool/$f, unedited since the last install"* ]] \
      || { echo "the install did not say it replaced $f: $out" >&2; return 1; }
  done
  check_edits_kept "$tool" "$samples" "$out" || return 1
  rm "$tool/sample-checksums.sha256"
  printf '# changed again\n' >> "$samples/logging.conf"
  out=$("$@" 2>&1) || { echo "the install over a folder without checksums failed: $out" >&2; return 1; }
  ! cmp -s "$tool/logging.conf" "$samples/logging.conf" \
    || { echo "without checksums the install replaced logging.conf" >&2; return 1; }
  cmp -s "$tool/logging.conf.sample" "$samples/logging.conf" \
    || { echo "without checksums no new sample beside logging.conf" >&2; return 1; }
  check_tool_folder "$tool"
}

# Installs again with a leftover sample-checksums.sha256.tmp in the tool
# folder that is a link out of it: to a file there, and dangling. The file
# stays as it was (a dangling link's target is not created), the record is
# a regular file with the checksum of every sample installed as it is, and
# no temporary record is left behind.
# Usage: check_record_not_written_through_link <tool folder> <sample folder> <install command...>
check_record_not_written_through_link() {
  local tool=$1 samples=$2 out f outside kind
  shift 2
  outside=$(mktemp -d "${TMPDIR:-/tmp}/burncore-outside.XXXXXX")
  printf 'not a checksum record\n' > "$outside/file"
  for kind in file dangling; do
    ln -sfn "$outside/$kind" "$tool/sample-checksums.sha256.tmp"
    out=$("$@" 2>&1) || { echo "the install with a linked .tmp ($kind) failed: $out" >&2; rm -rf "$outside"; return 1; }
    rm "$tool/sample-checksums.sha256.tmp"
    if [[ $(cat "$outside/file") != "not a checksum record" || -e $outside/dangling ]]; then
      echo "the install wrote through the linked .tmp ($kind) into $outside" >&2; rm -rf "$outside"; return 1
    fi
    [[ -f $tool/sample-checksums.sha256 && ! -L $tool/sample-checksums.sha256 ]] \
      || { echo "no regular checksum record after the install with a linked .tmp ($kind)" >&2; rm -rf "$outside"; return 1; }
    for f in "${tool_samples[@]}"; do
      cmp -s "$tool/$f" "$samples/$f" || continue
      grep -qx "$(sha256sum < "$samples/$f" | cut -d' ' -f1)  $f" "$tool/sample-checksums.sha256" \
        || { echo "the record lacks the checksum of $f ($kind)" >&2; rm -rf "$outside"; return 1; }
    done
    if compgen -G "$tool/sample-checksums.sha256.*" >/dev/null; then
      echo "a temporary record was left behind: $(ls "$tool"/sample-checksums.sha256.*)" >&2; rm -rf "$outside"; return 1
    fi
  done
  rm -rf "$outside"
}
