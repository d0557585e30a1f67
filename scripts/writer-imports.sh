#!/usr/bin/env bash
# Prints, for each object file given, every function it imports (an undefined
# symbol, demangled) that can write, truncate, remove or rename a file, or
# hands a name to something that does:
#
#   <object> TAB <writer> TAB <imported symbol>
#
# <writer> is the function's common name: the 64-bit (open64) and fortified
# (__open_2) spellings are the same writer as the plain one, and a C++ name
# drops its arguments and template arguments (std::basic_filebuf::open).
# Fails when an object cannot be read.
#
#   scripts/writer-imports.sh <object>...
#
# Not writers here, by choice: what only acts on a descriptor already open
# (write, pwrite, fallocate, fchmod, sendfile, fsync): a descriptor open for
# writing comes from one of the openers below. What makes a new name and
# cannot take an existing one's place (mkdir, mkdtemp, mkfifo, create_directory,
# create_directories): no file of the run changes. What changes only a named
# file's bits, owner or times (chmod, chown, utimensat, permissions,
# last_write_time): no byte or name of it changes. What only makes up a name
# (tmpnam, mktemp): whatever opens it is a writer.
set -euo pipefail

# C functions, by name.
c_writers=(
  # open or create a file by name (the caller's flags may write)
  open openat creat fopen freopen fdopen tmpfile mkstemp mkostemp mkstemps mkostemps
  # put a file in a name's place, or take it away
  rename renameat renameat2 link linkat symlink symlinkat unlink unlinkat remove
  truncate ftruncate
  # hand names to another program, or make any call at all
  system popen posix_spawn posix_spawnp posix_spawn_file_actions_addopen
  execv execve execvp execvpe execl execle execlp fexecve syscall
  # OpenSSL: a file BIO opens a name (BIO_write_filename and its kin are
  # BIO_ctrl on a BIO_s_file BIO); the random seed file
  BIO_new_file BIO_s_file RAND_write_file
  # zlib: a compressed file opened by name
  gzopen gzopen_w
  # libserialport: a port opened read-write by name
  sp_open
  # libxml2: what writes a document to a name, a FILE or a descriptor, or binds
  # a saver or writer to one (writing to memory is not here)
  xmlSaveFile xmlSaveFileEnc xmlSaveFileTo xmlSaveFormatFile xmlSaveFormatFileEnc
  xmlSaveFormatFileTo xmlSaveToFilename xmlSaveToFd xmlSaveToIO
  xmlDocDump xmlDocFormatDump xmlElemDump xmlNewTextWriter xmlNewTextWriterFilename
  xmlOutputBufferCreateFilename xmlOutputBufferCreateFile xmlOutputBufferCreateFd
  xmlOutputBufferCreateIO xmlC14NDocSave xmlC14NDocSaveTo
  htmlSaveFile htmlSaveFileEnc htmlSaveFileFormat htmlDocDump htmlNodeDumpFile htmlNodeDumpFileFormat
)
declare -A is_c_writer=()
for w in "${c_writers[@]}"; do is_c_writer[$w]=1; done

# C++ functions, by demangled name: the pattern, then the writer's name.
cxx_writers=(
  # the file streams: any part of an output or in-out stream, and the
  # buffer's open that every stream's open ends in (inlined at -O2)
  '^((vtable|VTT|typeinfo|construction vtable) for )?std::basic_ofstream<' 'std::basic_ofstream'
  '^((vtable|VTT|typeinfo|construction vtable) for )?std::basic_fstream<'  'std::basic_fstream'
  '^std::basic_filebuf<.*>::open\('                                        'std::basic_filebuf::open'
  '^std::__basic_file<.*>::(sys_)?open\('                                  'std::__basic_file::open'
  # the file system library's writers
  '^std::(experimental::)?filesystem::((__cxx11|v1)::)*(copy|copy_file|copy_symlink|create_hard_link|create_symlink|create_directory_symlink|remove|remove_all|rename|resize_file)(\[abi:cxx11\])?\(' 'std::filesystem::'
  # this system's own functions that open with the caller's flags, write
  # without the output door's check, or start a program with the caller's
  # arguments: importing one is writing
  '^SharedDefs::(UniqueFd::Open|detail::OpenRegular|detail::WriteInPlace|WriteFileAtomic|CopyFileAtomic|WriteSecretFile|StagedFile::(Write|Copy|OldContentOf)|temps::(Create|RemoveStale)|RunChild|detail::SpawnProgram)\(' 'SharedDefs::'
)

# Sets writer to the writer's name of one demangled symbol, or to nothing.
writer_of() {
  local sym=$1 name i
  writer=
  if [[ $sym != *[\(:\ ]* ]]; then
    name=$sym
    [[ $name =~ ^__(.+)_2$ ]] && name=${BASH_REMATCH[1]}
    [[ -n ${is_c_writer[$name]+x} ]] || name=${name%64}
    [[ -z ${is_c_writer[$name]+x} ]] || writer=$name
    return 0
  fi
  for ((i = 0; i < ${#cxx_writers[@]}; i += 2)); do
    if [[ $sym =~ ${cxx_writers[i]} ]]; then
      name=${cxx_writers[i + 1]}
      # A family named by its prefix takes the function's own name.
      if [[ $name == *:: ]]; then
        name=${sym%%(*}
        name=${name%\[abi:cxx11\]}
        name=${name//__cxx11::/}
        name=${name//v1::/}
      fi
      writer=$name
      return 0
    fi
  done
}

# A first cut, loose, so that the exact rules above read a few lines only.
c_names=$(IFS='|'; echo "${c_writers[*]}")
rough=": +[Uw] ((__)?($c_names)(64)?(_2)?\$|.*(basic_ofstream|basic_fstream|basic_filebuf|__basic_file|filesystem::|SharedDefs::))"

# One nm for every object: a program started per object costs more than
# reading them all.
(($#)) || exit 0
for obj in "$@"; do
  [[ $obj != *:* ]] || { echo "cannot read $obj: its path holds a ':'" >&2; exit 1; }
done
status=0
syms=$(nm --print-file-name --undefined-only --demangle -- "$@") || status=1
while IFS= read -r line; do
  obj=${line%%:*}
  sym=${line#*:}
  sym=${sym#"${sym%%[! ]*}"}  # "U name", or "w name" when weak
  writer_of "${sym#? }"
  [[ -z $writer ]] || printf '%s\t%s\t%s\n' "$obj" "$writer" "${sym#? }"
done < <(grep -E "$rough" <<<"$syms" || true)
[[ $status -eq 0 ]] || echo "cannot read the symbols of every object given (nm said why)" >&2
exit $status
