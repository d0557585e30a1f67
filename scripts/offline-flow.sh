#!/usr/bin/env bash
# The offline tools end to end, no board needed: in a temporary tool folder
# (a copy of the program and its libraries, the sample configuration and
# logging configuration, and small generated image bodies) the BurnCore program generates signing keys,
# signed image headers, the public key as C source and an eFuse image, and
# lists the ports. Given a tool folder (an installed one), it runs in a copy
# of that folder in a temporary folder, its links followed, so that the
# folder's own configuration, keys, images and logs, and any file its links
# reach, stay as they are. The programs run
# with no environment variables set: they find their libraries and files
# beside themselves. The given folder may hold keys of its own (the README's
# offline commands make bl_priv.key and the others there): the copy's are set
# aside, and the folder is checked to be byte for byte as it was at the end.
#
# Usage: scripts/offline-flow.sh <bin folder of a build> [tool folder]
set -euo pipefail

bin=${1:?usage: $0 <bin folder holding the BurnCore program> [tool folder]}
bin=$(cd "$bin" && pwd)
repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/scripts/tool-config.sh"

step() { printf '\n== %s\n' "$*"; }
run() {
  printf '$ BurnCore %s\n' "$*"
  (cd "$tool" && env -i ./BurnCore "$@")
}

work=$(mktemp -d "${TMPDIR:-/tmp}/burncore-offline.XXXXXX")
trap 'rm -rf "$work"' EXIT
tool=$work/tool
if [[ -n ${2:-} ]]; then
  given=$(cd "$2" && pwd)
  [[ -x $given/BurnCore ]] || { echo "no BurnCore program in the tool folder $given" >&2; exit 1; }
  given_before=$(folder_state "$given")
  # The sample configuration, keys and images below are written into the
  # copy only, which holds no link out of itself.
  copy_tool_folder "$given" "$tool"
  # genkey never writes over a key file: the keys the folder holds under the
  # names made below stay in the folder, not in the copy. The files this
  # script writes below are made anew, whatever the folder held under their
  # names (a FIFO would hold the write, a device take it elsewhere).
  rm -rf -- "$tool/bl_priv.key" "$tool/bl_pub.key" "$tool/app_priv.key" "$tool/app_pub.key" \
    "$tool/config.ini" "$tool/bootloader.bin" "$tool/system.bin" "$tool/efuse_config.xsd" "$tool/efuse_config.xml"
  step "Tool folder $tool: a copy of $given, as installed"
else
  [[ -x $bin/BurnCore ]] || { echo "no BurnCore program in $bin" >&2; exit 1; }
  mkdir "$tool"
  step "Tool folder $tool: the program, its libraries and the product manager file"
  cp "$bin/BurnCore" "$bin/childreaper" "$bin"/lib*.so "$repo/config/logging.conf" "$tool/"
  printf '{"product_sets": []}\n' > "$tool/PRMgrCfg.json"
  if [[ -x $bin/OtpKit/OtpBuilder ]]; then
    mkdir -p "$tool/OtpKit"
    cp "$bin/OtpKit/OtpBuilder" "$tool/OtpKit/"
  fi
fi

step "Configuration: the sample config.ini with key files and image bodies named"
if [[ -f $repo/config/config.ini ]]; then
  cp "$repo/config/config.ini" "$tool/config.ini"
else
  cat > "$tool/config.ini" <<'EOF'
[config]
linenum = 1
line_0_com = /dev/ttyUSB0
[security]
hashtype = 1
curve_type = curve_256
use_key_union = 0
privkeyfilebl =
pubkeyfilebl =
privkeyfile =
pubkeyfile =
[bootloader]
blpath =
burnaddr = 0x800000
[system]
syspath =
burnaddr = 0x820000
[storage_cfg]
opt_storage_list = ap_flash
ap_flash_spec_images = cp_system
EOF
fi
name_keys_and_bodies "$tool/config.ini"
grep -E '^(privkeyfile|pubkeyfile|privkeyfilebl|pubkeyfilebl|blpath|syspath) *=' "$tool/config.ini"

step "Image bodies: bootloader.bin (16 KiB) and system.bin (64 KiB)"
head -c 16384 /dev/urandom > "$tool/bootloader.bin"
head -c 65536 /dev/urandom > "$tool/system.bin"

step "Signing keys for the bootloader and for the system image"
run --cfgfile config.ini genkey bl_priv.key bl_pub.key
run --cfgfile config.ini genkey app_priv.key app_pub.key

step "Signed image headers"
run --cfgfile config.ini genimghd bootloader
run --cfgfile config.ini genimghd system

step "The system key's public half as C source"
run --cfgfile config.ini genkeycsrc --input app_pub.key --output VerifyKeyFile.c
head -n 3 "$tool/VerifyKeyFile.c"

step "eFuse image from the sample eFuse XML, checked against its schema"
cp "$repo/config/efuse_config.xsd" "$repo/config/efuse_config.xml" "$tool/"
run --cfgfile config.ini otpbuilder -s efuse_config.xsd -m efuse_config.xml -o efuse_config.bin
if [[ -x $tool/OtpKit/OtpBuilder ]]; then
  printf '$ OtpKit/OtpBuilder -s efuse_config.xsd -m efuse_config.xml -o efuse_alone.bin\n'
  (cd "$tool" && env -i OtpKit/OtpBuilder -s efuse_config.xsd -m efuse_config.xml -o efuse_alone.bin >/dev/null)
  cmp "$tool/efuse_config.bin" "$tool/efuse_alone.bin" && echo "the program and the command write the same image"
fi

step "Serial ports present"
run --cfgfile config.ini list_com

step "Files made"
(cd "$tool" && ls -l ./*.key ./*_head.bin VerifyKeyFile.c ./efuse_*.bin)

if [[ -n ${given:-} ]]; then
  given_after=$(folder_state "$given")
  [[ $given_after == "$given_before" ]] \
    || { echo "the tool folder $given changed: $(diff <(echo "$given_before") <(echo "$given_after"))" >&2; exit 1; }
  step "The tool folder $given is byte for byte as it was"
fi
