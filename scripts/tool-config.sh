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
