#!/usr/bin/env bash
# The writers planted to prove that the door's check
# (scripts/writes-through-door.sh) catches every way of writing a file: one
# small C++ function each, `int PlantedWriter_<name>(const char* p)`, with
# the writer the check must name.
#
#   scripts/planted-writers.sh list             # <name> <suffix> <writer pattern>, a line each
#   scripts/planted-writers.sh source <name>    # the writer's C++ text
#   scripts/planted-writers.sh sources <dir>    # <dir>/<name>.cpp for each (.cxx,
#                                               # or .cpp including .inl, as its suffix says)
#
# The suffix is where the writer's text lies: cpp, or cxx or inl, a file that
# a .cpp includes. The writer pattern is an extended regex of the writer's
# name the check must report (scripts/writer-imports.sh): some spellings
# import one writer when built plainly and another when built optimised.
set -euo pipefail

names=() suffix=() writer=() headers=() body=()
row() {
  names+=("$1") suffix+=("$2") writer+=("$3") headers+=("$4") body+=("$5")
}

# The spellings a check of the source text caught.
row ofstream cpp 'std::basic_ofstream|std::basic_filebuf::open' 'fstream' \
  'std::ofstream out(p); out << 1; return out ? 0 : 1;'
row fopen_for_writing cpp fopen 'cstdio' \
  'std::FILE* f = std::fopen(p, "w"); return f ? std::fclose(f) : 1;'
row open_wronly cpp open 'fcntl.h' \
  'return ::open(p, O_WRONLY | O_CREAT, 0600);'
row rename cpp rename 'cstdio' \
  'return std::rename(p, "planted");'
row link cpp link 'unistd.h' \
  'return ::link(p, "planted");'
row symlink cpp symlink 'unistd.h' \
  'return ::symlink(p, "planted");'
row creat cpp creat 'fcntl.h' \
  'return ::creat(p, 0600);'
row mkstemp cpp mkstemp 'cstdlib string' \
  'std::string name = std::string(p) + "XXXXXX"; return ::mkstemp(name.data());'
row tmpfile cpp tmpfile 'cstdio' \
  '(void)p; return std::tmpfile() ? 0 : 1;'
row truncate cpp truncate 'unistd.h' \
  'return ::truncate(p, 0);'
row copy_file cpp std::filesystem::copy_file 'filesystem' \
  'return std::filesystem::copy_file(p, "planted") ? 0 : 1;'
row create_hard_link cpp std::filesystem::create_hard_link 'filesystem' \
  'std::filesystem::create_hard_link(p, "planted"); return 0;'
row create_symlink cpp std::filesystem::create_symlink 'filesystem' \
  'std::filesystem::create_symlink(p, "planted"); return 0;'

# The spellings it missed.
row open_flags_in_variable cpp open 'fcntl.h' \
  'int flags = O_WRONLY; flags |= O_TRUNC; return ::open(p, flags);'
row openat_flags_in_variable cpp openat 'fcntl.h' \
  'int flags = O_RDWR; flags |= O_CREAT; return ::openat(AT_FDCWD, p, flags, 0600);'
row filebuf_open cpp std::basic_filebuf::open 'fstream' \
  'std::filebuf buf; return buf.open(p, std::ios::out) ? 0 : 1;'
row fstream cpp 'std::basic_fstream|std::basic_filebuf::open' 'fstream' \
  'std::fstream f(p, std::ios::in | std::ios::out); return f ? 0 : 1;'
row fdopen cpp fdopen 'cstdio cstdlib' \
  'std::FILE* f = ::fdopen(std::atoi(p), "w"); return f ? 0 : 1;'
row ftruncate cpp ftruncate 'cstdlib unistd.h' \
  'return ::ftruncate(std::atoi(p), 0);'
row resize_file cpp std::filesystem::resize_file 'filesystem' \
  'std::filesystem::resize_file(p, 0); return 0;'
row unlink cpp unlink 'unistd.h' \
  'return ::unlink(p);'
row remove cpp remove 'cstdio' \
  'return std::remove(p);'
row filesystem_remove cpp std::filesystem::remove 'filesystem' \
  'return std::filesystem::remove(p) ? 0 : 1;'
row remove_all cpp std::filesystem::remove_all 'filesystem' \
  'return static_cast<int>(std::filesystem::remove_all(p));'
row copy_symlink cpp std::filesystem::copy_symlink 'filesystem' \
  'std::filesystem::copy_symlink(p, "planted"); return 0;'
row xmlSaveFormatFile cpp xmlSaveFormatFile 'libxml/tree.h' \
  'xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0"); const int n = xmlSaveFormatFile(p, doc, 1); xmlFreeDoc(doc); return n;'
row xmlNewTextWriterFilename cpp xmlNewTextWriterFilename 'libxml/xmlwriter.h' \
  'xmlTextWriterPtr w = xmlNewTextWriterFilename(p, 0); if (!w) return 1; xmlFreeTextWriter(w); return 0;'
row BIO_new_file cpp BIO_new_file 'openssl/bio.h' \
  'return BIO_free(BIO_new_file(p, "w"));'
row posix_spawn_file_actions_addopen cpp posix_spawn_file_actions_addopen 'fcntl.h spawn.h' \
  'posix_spawn_file_actions_t a; ::posix_spawn_file_actions_init(&a); const int e = ::posix_spawn_file_actions_addopen(&a, 1, p, O_WRONLY | O_CREAT | O_TRUNC, 0600); ::posix_spawn_file_actions_destroy(&a); return e;'
row system cpp system 'cstdlib' \
  'return std::system(p);'
row popen cpp popen 'cstdio' \
  'std::FILE* f = ::popen(p, "w"); return f ? ::pclose(f) : 1;'
row slashes_in_a_string_first cpp rename 'cstdio string' \
  'const std::string to = std::string("//") + p; return std::rename(p, to.c_str());'
row writer_in_an_inl inl unlink 'unistd.h' \
  'return ::unlink(p);'
row writer_in_a_cxx cxx creat 'fcntl.h' \
  'return ::creat(p, 0644);'

# More spellings of the same writers, and this system's own writes that skip
# the door's check.
row open64 cpp open 'fcntl.h' \
  'return ::open64(p, O_WRONLY | O_APPEND);'
row renameat2 cpp renameat2 'cstdio fcntl.h' \
  'return ::renameat2(AT_FDCWD, p, AT_FDCWD, "planted", RENAME_NOREPLACE);'
row BIO_write_filename_macro cpp BIO_s_file 'openssl/bio.h' \
  'BIO* b = BIO_new(BIO_s_file()); const long r = BIO_write_filename(b, const_cast<char*>(p)); BIO_free(b); return static_cast<int>(r);'
row posix_spawn cpp posix_spawn 'spawn.h' \
  'pid_t pid; char* argv[] = {const_cast<char*>(p), nullptr}; return ::posix_spawn(&pid, p, nullptr, nullptr, argv, nullptr);'
row filesystem_rename cpp std::filesystem::rename 'filesystem' \
  'std::filesystem::rename(p, "planted"); return 0;'
row write_file_atomic cpp SharedDefs::WriteFileAtomic 'SharedDefs/AtomicFile.h' \
  'SharedDefs::WriteFileAtomic(p, std::string_view("planted")); return 0;'
row unique_fd_open_for_writing cpp SharedDefs::UniqueFd::Open 'fcntl.h SharedDefs/UniqueFd.h' \
  'return SharedDefs::UniqueFd::Open(p, O_WRONLY | O_TRUNC).valid() ? 0 : 1;'

index_of() {
  local i
  for i in "${!names[@]}"; do [[ ${names[i]} == "$1" ]] && { echo "$i"; return 0; }; done
  echo "no planted writer is called $1" >&2
  return 1
}

# The writer's C++ text: its headers, then its function.
source_of() {
  local i=$1 h
  for h in ${headers[i]}; do echo "#include <$h>"; done
  echo "int PlantedWriter_${names[i]}(const char* p);"
  echo "int PlantedWriter_${names[i]}(const char* p) { ${body[i]} }"
}

# Writes $2 only when its text changes, so that a new configure rebuilds nothing.
put() {
  local text=$1 file=$2
  [[ -f $file && $(<"$file") == "$text" ]] || printf '%s\n' "$text" >"$file"
}

case ${1:-} in
  list)
    for i in "${!names[@]}"; do echo "${names[i]} ${suffix[i]} ${writer[i]}"; done ;;
  source)
    source_of "$(index_of "${2:?which writer}")" ;;
  sources)
    dir=${2:?which folder}
    mkdir -p "$dir"
    for i in "${!names[@]}"; do
      case ${suffix[i]} in
        cpp) put "$(source_of "$i")" "$dir/${names[i]}.cpp" ;;
        cxx) put "$(source_of "$i")" "$dir/${names[i]}.cxx" ;;
        inl) put "$(source_of "$i")" "$dir/${names[i]}.inl"
             put "#include \"${names[i]}.inl\"" "$dir/${names[i]}.cpp" ;;
      esac
    done ;;
  *)
    echo "usage: $0 list | source <name> | sources <dir>" >&2
    exit 2 ;;
esac
