# Sourced by scripts that set up a temporary tool folder: points its
# config.ini at the key files and image bodies they generate there.
name_keys_and_bodies() {
  sed -i -e 's|^privkeyfilebl *=.*|privkeyfilebl = bl_priv.key|' \
         -e 's|^pubkeyfilebl *=.*|pubkeyfilebl = bl_pub.key|' \
         -e 's|^privkeyfile *=.*|privkeyfile = app_priv.key|' \
         -e 's|^pubkeyfile *=.*|pubkeyfile = app_pub.key|' \
         -e 's|^blpath *=.*|blpath = bootloader.bin|' \
         -e 's|^syspath *=.*|syspath = system.bin|' "$1"
}
