#include "pc/dos.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pc {

namespace fs = std::filesystem;

namespace {

constexpr FarPtr INT21_ENTRY{0x0000, Dos::CODE_SEGMENT};
constexpr uint8_t INT_DOS = 0x21;
constexpr uint8_t INT_VIDEO = 0x10;

constexpr char MCB_MIDDLE = 'M';
constexpr char MCB_LAST = 'Z';
constexpr uint16_t MCB_OWNER = 1;
constexpr uint16_t MCB_SIZE = 3;
constexpr uint16_t MCB_NAME = 8;
constexpr int MCB_NAME_BYTES = 8;

constexpr uint16_t PSP_INT20 = 0x00;
constexpr uint16_t PSP_TOP_OF_MEMORY = 0x02;
constexpr uint16_t PSP_PARENT = 0x16;
constexpr uint16_t PSP_ENVIRONMENT = 0x2C;
constexpr uint16_t PSP_TAIL = 0x80;
constexpr int TAIL_MAX = 126;

constexpr int FIRST_FILE_HANDLE = 5;  // 0-4 are the standard devices
constexpr uint8_t ACCESS_MODE_MASK = 0x07;
constexpr uint8_t ACCESS_READ_ONLY = 0x00;

// The find-first buffer at the transfer address.
constexpr uint16_t FIND_ATTRIBUTE = 0x15;
constexpr uint16_t FIND_TIME = 0x16;
constexpr uint16_t FIND_DATE = 0x18;
constexpr uint16_t FIND_SIZE = 0x1A;
constexpr uint16_t FIND_NAME = 0x1E;
constexpr int FIND_NAME_BYTES = 13;
constexpr uint8_t ATTR_DIRECTORY = 0x10;
constexpr uint8_t ATTR_ARCHIVE = 0x20;
// Every file on the drive shows the same time stamp: 1 January 1994, 12:00.
constexpr uint16_t FIXED_DATE = ((1994 - 1980) << 9) | (1 << 5) | 1;
constexpr uint16_t FIXED_TIME = 12 << 11;

constexpr uint8_t EXIT_TYPE_NORMAL = 0;
constexpr uint8_t EXIT_TYPE_RESIDENT = 3;

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool same_name(const std::string& a, const std::string& b) { return upper(a) == upper(b); }

// DOS wildcard match on a whole name ("*" any run, "?" any one character), ignoring case.
bool wildcard_match(const std::string& pattern, const std::string& name) {
  const std::string p = upper(pattern), n = upper(name);
  size_t pi = 0, ni = 0, star = std::string::npos, mark = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == '?' || p[pi] == n[ni])) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = ni;
    } else if (star != std::string::npos) {
      pi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && (p[pi] == '*' || p[pi] == '.')) ++pi;
  return pi == p.size();
}

// Splits a DOS path into its names; false when it holds ".." (which could leave the drive).
bool split_dos_path(const std::string& dos_path, std::vector<std::string>& names) {
  std::string p = dos_path;
  if (p.size() >= 2 && p[1] == ':') p = p.substr(2);
  std::string cur;
  for (char c : p + "\\") {
    if (c == '\\' || c == '/') {
      if (cur == "..") return false;
      if (!cur.empty() && cur != ".") names.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  return true;
}

std::string basename_upper(const std::string& dos_path) {
  std::vector<std::string> names;
  if (!split_dos_path(dos_path, names) || names.empty()) return "";
  return upper(names.back());
}

uint16_t paragraphs_for(uint32_t bytes) { return uint16_t((bytes + 15) / 16); }

}  // namespace

Dos::Dos(Cpu& cpu, fs::path drive_root) : cpu_(cpu), root_(std::move(drive_root)), files_(MAX_FILES) {}

void Dos::power_on() {
  cpu_.register_routine(INT21_ENTRY, "DOS INT 21h", [this](Regs& r) { int21(r); });
  cpu_.set_vector(INT_DOS, INT21_ENTRY);
  write_mcb(ARENA_START, MCB_LAST, OWNER_FREE, uint16_t(ARENA_END - ARENA_START - 1));
}

void Dos::install_program(const std::string& name, ProgramFactory factory) {
  programs_[upper(name)] = std::move(factory);
}

// ---------------------------------------------------------------------------------------------
// Paths

std::optional<fs::path> Dos::resolve(const std::string& dos_path) const {
  std::vector<std::string> names;
  if (!split_dos_path(dos_path, names)) return std::nullopt;
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(root_, ec);
  if (ec) return std::nullopt;
  fs::path here = root;
  for (const std::string& name : names) {
    fs::path next = here / name;
    if (!fs::exists(next, ec) && fs::is_directory(here, ec)) {
      for (const fs::directory_entry& e : fs::directory_iterator(here, ec)) {
        if (same_name(e.path().filename().string(), name)) {
          next = e.path();
          break;
        }
      }
    }
    here = next;
  }
  // Refuse anything whose real location (after links) is outside the drive.
  const fs::path real = fs::weakly_canonical(here, ec);
  if (ec) return std::nullopt;
  const auto [r_end, p_end] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
  if (r_end != root.end()) return std::nullopt;
  return real;
}

Dos::HostFd& Dos::HostFd::operator=(HostFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

Dos::HostFd::~HostFd() {
  if (fd_ >= 0) ::close(fd_);
}

int Dos::HostFd::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

std::optional<Dos::DriveEntry> Dos::open_on_drive(const std::string& dos_path) const {
  const std::optional<fs::path> real = resolve(dos_path);
  if (!real) return std::nullopt;
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(root_, ec);
  if (ec) return std::nullopt;
  struct stat resolved {};
  if (::stat(real->c_str(), &resolved) != 0) return std::nullopt;

  // From the drive's folder down, one name at a time, following no link: if any name on the
  // way was replaced by a link since `resolve` looked, the open fails instead of leaving.
  // O_NONBLOCK: a FIFO on the drive must not stall the open; O_NOCTTY: a terminal there must
  // not become ours.
  HostFd fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  const fs::path inside = real->lexically_relative(root);
  std::vector<std::string> names;
  for (const fs::path& name : inside)
    if (!name.empty() && name != ".") names.push_back(name.string());
  for (size_t i = 0; i < names.size(); ++i) {
    const bool last = i + 1 == names.size();
    const int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | (last ? O_NONBLOCK : O_DIRECTORY);
    HostFd next(::openat(fd.get(), names[i].c_str(), flags));
    if (!next) return std::nullopt;
    fd = std::move(next);
  }
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0) return std::nullopt;
  // The file opened must be the one resolved (not one swapped in under its name meanwhile).
  if (opened.st_dev != resolved.st_dev || opened.st_ino != resolved.st_ino) return std::nullopt;
  DriveEntry entry;
  entry.is_directory = S_ISDIR(opened.st_mode);
  entry.is_regular = S_ISREG(opened.st_mode);
  entry.size_bytes = entry.is_regular ? uint64_t(opened.st_size) : 0;
  entry.fd = std::move(fd);
  return entry;
}

std::string Dos::read_asciiz(uint16_t segment, uint16_t offset, size_t max) {
  std::string s;
  for (size_t i = 0; i < max; ++i) {
    const uint8_t c = cpu_.mem().read8(segment, uint16_t(offset + i));
    if (c == 0) break;
    s.push_back(char(c));
  }
  return s;
}

// ---------------------------------------------------------------------------------------------
// INT 21h

void Dos::fail(Regs& r, uint16_t error) {
  r.ax = error;
  r.carry = true;
}

void Dos::int21(Regs& r) {
  cpu_.sti();  // DOS runs with interrupts enabled, whatever its caller had
  Memory& m = cpu_.mem();
  switch (r.ah()) {
    case 0x09: {
      for (uint32_t i = 0; i < 0x10000; ++i) {
        const uint8_t c = m.read8(r.ds, uint16_t(r.dx + i));
        if (c == '$') break;
        Regs v;
        v.ax = uint16_t(0x0E00 | c);
        cpu_.software_int(INT_VIDEO, v);
      }
      r.set_al('$');
      return;
    }
    case 0x1A:
      dta_ = FarPtr{r.dx, r.ds};
      return;
    case 0x25:
      cpu_.set_vector(r.al(), FarPtr{r.dx, r.ds});
      return;
    case 0x35: {
      const FarPtr v = cpu_.vector(r.al());
      r.bx = v.offset;
      r.es = v.segment;
      return;
    }
    case 0x31:
      throw ProgramExit{r.al(), true, r.dx};
    case 0x3D:
      open_file(r);
      return;
    case 0x3E:
      close_file(r);
      return;
    case 0x3F:
      read_file(r);
      return;
    case 0x48: {
      uint16_t largest = 0;
      const uint16_t seg = allocate(r.bx, current_psp_, largest);
      if (seg == 0) {
        r.bx = largest;
        fail(r, walk_ok() ? ERR_NO_MEMORY : ERR_ARENA_TRASHED);
        return;
      }
      r.ax = seg;
      succeed(r);
      return;
    }
    case 0x49: {
      const uint16_t err = free_block(r.es);
      if (err) fail(r, err); else succeed(r);
      return;
    }
    case 0x4A: {
      uint16_t largest = 0;
      const uint16_t err = resize_block(r.es, r.bx, largest);
      if (err) {
        if (err == ERR_NO_MEMORY) r.bx = largest;
        fail(r, err);
      } else {
        succeed(r);
      }
      return;
    }
    case 0x4B:
      exec(r);
      return;
    case 0x4C:
      throw ProgramExit{r.al(), false, 0};
    case 0x4D:
      r.ax = uint16_t(last_exit_code_ | (last_exit_type_ << 8));
      succeed(r);
      return;
    case 0x4E:
      find_first(r);
      return;
    default:
      fail(r, ERR_INVALID_FUNCTION);
  }
}

// ---------------------------------------------------------------------------------------------
// Memory arena

void Dos::write_mcb(uint16_t mcb, char kind, uint16_t owner, uint16_t paragraphs) {
  Memory& m = cpu_.mem();
  m.write8(mcb, 0, uint8_t(kind));
  m.write16(mcb, MCB_OWNER, owner);
  m.write16(mcb, MCB_SIZE, paragraphs);
}

std::vector<Dos::Block> Dos::blocks() const {
  std::vector<Block> out;
  Memory& m = cpu_.mem();
  uint32_t mcb = ARENA_START;
  while (mcb < ARENA_END) {
    const uint8_t kind = m.read8(uint16_t(mcb), 0);
    if (kind != MCB_MIDDLE && kind != MCB_LAST) break;
    const uint16_t size = m.read16(uint16_t(mcb), MCB_SIZE);
    out.push_back(Block{uint16_t(mcb + 1), m.read16(uint16_t(mcb), MCB_OWNER), size});
    if (kind == MCB_LAST) break;
    mcb += 1u + size;
  }
  return out;
}

bool Dos::walk_ok() const {
  const std::vector<Block> b = blocks();
  if (b.empty()) return false;
  return uint32_t(b.back().segment) + b.back().paragraphs == ARENA_END;
}

uint16_t Dos::largest_free() const {
  uint16_t largest = 0;
  for (const Block& b : blocks())
    if (b.owner == OWNER_FREE) largest = std::max(largest, b.paragraphs);
  return largest;
}

void Dos::merge_free() {
  Memory& m = cpu_.mem();
  uint32_t mcb = ARENA_START;
  while (mcb < ARENA_END) {
    const char kind = char(m.read8(uint16_t(mcb), 0));
    if (kind != MCB_MIDDLE) break;
    const uint16_t owner = m.read16(uint16_t(mcb), MCB_OWNER);
    const uint16_t size = m.read16(uint16_t(mcb), MCB_SIZE);
    const uint32_t next = mcb + 1u + size;
    if (owner == OWNER_FREE && m.read16(uint16_t(next), MCB_OWNER) == OWNER_FREE) {
      const char next_kind = char(m.read8(uint16_t(next), 0));
      const uint16_t next_size = m.read16(uint16_t(next), MCB_SIZE);
      write_mcb(uint16_t(mcb), next_kind, OWNER_FREE, uint16_t(size + 1 + next_size));
      continue;  // look again at the grown block
    }
    mcb = next;
  }
}

uint16_t Dos::allocate(uint16_t paragraphs, uint16_t owner, uint16_t& largest) {
  largest = 0;
  if (!walk_ok()) return 0;
  Memory& m = cpu_.mem();
  for (const Block& b : blocks()) {
    if (b.owner != OWNER_FREE) continue;
    largest = std::max(largest, b.paragraphs);
    if (b.paragraphs < paragraphs || paragraphs == 0) continue;
    const uint16_t mcb = uint16_t(b.segment - 1);
    const char kind = char(m.read8(mcb, 0));
    if (b.paragraphs > paragraphs) {
      write_mcb(uint16_t(b.segment + paragraphs), kind, OWNER_FREE, uint16_t(b.paragraphs - paragraphs - 1));
      write_mcb(mcb, MCB_MIDDLE, owner, paragraphs);
    } else {
      write_mcb(mcb, kind, owner, paragraphs);
    }
    for (int i = 0; i < MCB_NAME_BYTES; ++i) m.write8(mcb, uint16_t(MCB_NAME + i), 0);
    return b.segment;
  }
  return 0;
}

uint16_t Dos::free_block(uint16_t segment) {
  for (const Block& b : blocks()) {
    if (b.segment != segment) continue;
    if (b.owner == OWNER_FREE) return ERR_INVALID_BLOCK;
    cpu_.mem().write16(uint16_t(segment - 1), MCB_OWNER, OWNER_FREE);
    cpu_.unregister_range(uint32_t(segment) << 4, (uint32_t(segment) + b.paragraphs) << 4);
    merge_free();
    return 0;
  }
  return walk_ok() ? ERR_INVALID_BLOCK : ERR_ARENA_TRASHED;
}

uint16_t Dos::resize_block(uint16_t segment, uint16_t paragraphs, uint16_t& largest) {
  Memory& m = cpu_.mem();
  const std::vector<Block> all = blocks();
  for (size_t i = 0; i < all.size(); ++i) {
    const Block& b = all[i];
    if (b.segment != segment) continue;
    if (b.owner == OWNER_FREE) return ERR_INVALID_BLOCK;
    const uint16_t mcb = uint16_t(segment - 1);
    const char kind = char(m.read8(mcb, 0));
    if (paragraphs <= b.paragraphs) {
      if (paragraphs < b.paragraphs) {
        write_mcb(uint16_t(segment + paragraphs), kind, OWNER_FREE, uint16_t(b.paragraphs - paragraphs - 1));
        write_mcb(mcb, MCB_MIDDLE, b.owner, paragraphs);
        cpu_.unregister_range((uint32_t(segment) + paragraphs) << 4, (uint32_t(segment) + b.paragraphs) << 4);
        merge_free();
      }
      return 0;
    }
    // Growing: only into a free block right after this one.
    uint32_t room = b.paragraphs;
    if (i + 1 < all.size() && all[i + 1].owner == OWNER_FREE) room += 1u + all[i + 1].paragraphs;
    if (room < paragraphs) {
      largest = uint16_t(room);
      return ERR_NO_MEMORY;
    }
    const char last_kind = char(m.read8(uint16_t(all[i + 1].segment - 1), 0));
    if (room > paragraphs) {
      write_mcb(uint16_t(segment + paragraphs), last_kind, OWNER_FREE, uint16_t(room - paragraphs - 1));
      write_mcb(mcb, MCB_MIDDLE, b.owner, paragraphs);
    } else {
      write_mcb(mcb, last_kind, b.owner, paragraphs);
    }
    return 0;
  }
  return walk_ok() ? ERR_INVALID_BLOCK : ERR_ARENA_TRASHED;
}

void Dos::free_all_of(uint16_t owner) {
  for (const Block& b : blocks())
    if (b.owner == owner) free_block(b.segment);
}

// ---------------------------------------------------------------------------------------------
// Files

void Dos::open_file(Regs& r) {
  const std::string name = read_asciiz(r.ds, r.dx);
  if ((r.al() & ACCESS_MODE_MASK) != ACCESS_READ_ONLY) return fail(r, ERR_ACCESS_DENIED);  // a read-only drive
  std::optional<DriveEntry> entry = open_on_drive(name);
  if (!entry) return fail(r, ERR_FILE_NOT_FOUND);
  // Directories, devices and pipes on the drive are no files a program can read.
  if (!entry->is_regular) return fail(r, ERR_ACCESS_DENIED);
  for (int h = FIRST_FILE_HANDLE; h < MAX_FILES; ++h) {
    if (!files_[h]) {
      files_[h] = OpenFile{std::move(entry->fd), 0, current_psp_};
      r.ax = uint16_t(h);
      return succeed(r);
    }
  }
  fail(r, ERR_TOO_MANY_FILES);
}

void Dos::close_file(Regs& r) {
  if (r.bx >= MAX_FILES || !files_[r.bx]) return fail(r, ERR_INVALID_HANDLE);
  files_[r.bx].reset();
  succeed(r);
}

void Dos::read_file(Regs& r) {
  if (r.bx >= MAX_FILES || !files_[r.bx]) return fail(r, ERR_INVALID_HANDLE);
  OpenFile& f = *files_[r.bx];
  std::vector<uint8_t> buf(r.cx);
  size_t got = 0;
  while (got < buf.size()) {
    const ssize_t n = ::pread(f.fd.get(), buf.data() + got, buf.size() - got, off_t(f.position) + off_t(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(r, ERR_ACCESS_DENIED);
    if (n == 0) break;  // end of file
    got += size_t(n);
  }
  Memory& m = cpu_.mem();
  // The buffer is DS:DX onwards in linear memory, as the bytes land on the real machine.
  const uint32_t base = Memory::lin(r.ds, r.dx);
  for (size_t i = 0; i < got; ++i) m.write8(base + uint32_t(i), buf[i]);
  f.position += uint32_t(got);
  r.ax = uint16_t(got);
  succeed(r);
}

void Dos::find_first(Regs& r) {
  const std::string spec = read_asciiz(r.ds, r.dx);
  std::vector<std::string> names;
  if (!split_dos_path(spec, names) || names.empty()) return fail(r, ERR_FILE_NOT_FOUND);
  const std::string pattern = names.back();
  std::string dir_path;
  for (size_t i = 0; i + 1 < names.size(); ++i) dir_path += names[i] + "\\";
  std::optional<DriveEntry> dir = open_on_drive(dir_path);
  if (!dir || !dir->is_directory) return fail(r, ERR_PATH_NOT_FOUND);

  // The names in the directory that was opened (not in whatever its path names by now).
  std::vector<std::string> entries;
  if (DIR* listing = ::fdopendir(dir->fd.release())) {
    while (const dirent* e = ::readdir(listing)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") entries.push_back(n);
    }
    ::closedir(listing);
  }
  // Sorted, with a name of exactly the pattern's case first: the one `open` would choose.
  std::sort(entries.begin(), entries.end(), [&](const std::string& a, const std::string& b) {
    if ((a == pattern) != (b == pattern)) return a == pattern;
    return a < b;
  });

  struct Found {
    std::string name;
    uint32_t size;
    uint8_t attribute;
  };
  std::optional<Found> found;
  for (const std::string& n : entries) {
    if (!wildcard_match(pattern, n)) continue;
    // Each entry is looked at exactly as `open` would reach it: a link that leads out of the
    // drive is not there.
    const std::optional<DriveEntry> e = open_on_drive(dir_path + n);
    if (!e) continue;
    if (e->is_directory && !(r.cx & ATTR_DIRECTORY)) continue;
    found = Found{upper(n), uint32_t(std::min<uint64_t>(e->size_bytes, UINT32_MAX)),
                  e->is_directory ? ATTR_DIRECTORY : ATTR_ARCHIVE};
    break;
  }
  if (!found && dir_path.empty()) {
    for (const auto& [name, factory] : programs_) {
      if (wildcard_match(pattern, name)) {
        found = Found{name, 0, ATTR_ARCHIVE};
        break;
      }
    }
  }
  if (!found) return fail(r, ERR_NO_MORE_FILES);
  Memory& m = cpu_.mem();
  m.write8(dta_.segment, uint16_t(dta_.offset + FIND_ATTRIBUTE), found->attribute);
  m.write16(dta_.segment, uint16_t(dta_.offset + FIND_TIME), FIXED_TIME);
  m.write16(dta_.segment, uint16_t(dta_.offset + FIND_DATE), FIXED_DATE);
  m.write16(dta_.segment, uint16_t(dta_.offset + FIND_SIZE), uint16_t(found->size));
  m.write16(dta_.segment, uint16_t(dta_.offset + FIND_SIZE + 2), uint16_t(found->size >> 16));
  const std::string short_name = found->name.substr(0, FIND_NAME_BYTES - 1);
  for (int i = 0; i < FIND_NAME_BYTES; ++i)
    m.write8(dta_.segment, uint16_t(dta_.offset + FIND_NAME + i),
             i < int(short_name.size()) ? uint8_t(short_name[i]) : 0);
  r.ax = 0;
  succeed(r);
}

// ---------------------------------------------------------------------------------------------
// Processes

void Dos::exec(Regs& r) {
  if (r.al() != 0x00) return fail(r, ERR_INVALID_FUNCTION);
  const std::string name = read_asciiz(r.ds, r.dx);
  std::string tail;
  // Parameter block at ES:BX: +2 far pointer to the command tail (length byte, text, 0Dh).
  const FarPtr tail_ptr = cpu_.mem().read_far(r.es, uint16_t(r.bx + 2));
  if (tail_ptr.segment || tail_ptr.offset) {
    const uint8_t len = std::min<uint8_t>(cpu_.mem().read8(tail_ptr.segment, tail_ptr.offset), TAIL_MAX);
    for (uint8_t i = 0; i < len; ++i)
      tail.push_back(char(cpu_.mem().read8(tail_ptr.segment, uint16_t(tail_ptr.offset + 1 + i))));
    while (!tail.empty() && tail.front() == ' ') tail.erase(tail.begin());
  }
  uint16_t error = 0;
  run_child(name, tail, error);
  if (error) return fail(r, error);
  succeed(r);
}

uint8_t Dos::exec_from_host(const std::string& name, const std::string& command_tail) {
  uint16_t error = 0;
  const uint8_t code = run_child(name, command_tail, error);
  if (error) throw MachineFault(0, "DOS could not start " + name + " (error " + std::to_string(error) + ")");
  return code;
}

uint8_t Dos::run_child(const std::string& name, const std::string& tail, uint16_t& error) {
  error = 0;
  auto found = programs_.find(basename_upper(name));
  if (found == programs_.end()) {
    error = ERR_FILE_NOT_FOUND;
    return 0;
  }
  std::unique_ptr<Program> program = found->second();
  const std::vector<ImagePiece> pieces = program->image();
  uint32_t needed = PSP_PARAGRAPHS;
  for (const ImagePiece& p : pieces) needed += paragraphs_for(std::max<uint32_t>(p.size_bytes, uint32_t(p.bytes.size())));

  // Like DOS for an .EXE that asks for all memory: the largest free block.
  const uint16_t largest = largest_free();
  uint16_t ignored = 0;
  if (largest < needed) {
    error = ERR_NO_MEMORY;
    return 0;
  }
  // The PSP's block is owned by the PSP itself: allocate, then name the owner.
  const uint16_t psp = allocate(largest, 0xFFFF, ignored);
  Memory& m = cpu_.mem();
  m.write16(uint16_t(psp - 1), MCB_OWNER, psp);
  const std::string short_name = basename_upper(name).substr(0, basename_upper(name).find('.'));
  for (int i = 0; i < MCB_NAME_BYTES; ++i)
    m.write8(uint16_t(psp - 1), uint16_t(MCB_NAME + i), i < int(short_name.size()) ? uint8_t(short_name[i]) : 0);

  // The program segment prefix.
  for (uint16_t i = 0; i < PSP_PARAGRAPHS * 16; ++i) m.write8(psp, i, 0);
  m.write8(psp, PSP_INT20, 0xCD);
  m.write8(psp, PSP_INT20 + 1, 0x20);
  m.write16(psp, PSP_TOP_OF_MEMORY, uint16_t(psp + largest));
  m.write16(psp, PSP_PARENT, current_psp_);
  m.write16(psp, PSP_ENVIRONMENT, 0);
  const std::string t = tail.substr(0, TAIL_MAX);
  m.write8(psp, PSP_TAIL, uint8_t(t.size()));
  for (size_t i = 0; i < t.size(); ++i) m.write8(psp, uint16_t(PSP_TAIL + 1 + i), uint8_t(t[i]));
  m.write8(psp, uint16_t(PSP_TAIL + 1 + t.size()), 0x0D);

  ProgramContext context{cpu_, psp, {}, t};
  uint16_t seg = uint16_t(psp + PSP_PARAGRAPHS);
  for (const ImagePiece& p : pieces) {
    context.piece_segments.push_back(seg);
    const uint32_t size = std::max<uint32_t>(p.size_bytes, uint32_t(p.bytes.size()));
    const uint32_t at = uint32_t(seg) << 4;
    if (!p.bytes.empty()) m.load(at, p.bytes.data(), p.bytes.size());
    const std::vector<uint8_t> zeros(size - p.bytes.size(), 0);
    if (!zeros.empty()) m.load(at + uint32_t(p.bytes.size()), zeros.data(), zeros.size());
    seg = uint16_t(seg + paragraphs_for(size));
  }

  const uint16_t parent = current_psp_;
  const FarPtr parent_dta = dta_;
  current_psp_ = psp;
  dta_ = FarPtr{PSP_TAIL, psp};
  ProgramExit end{0, false, 0};
  try {
    program->main(context);
  } catch (const ProgramExit& e) {
    end = e;
  } catch (...) {
    // A host stop or a machine fault: the machine is abandoned; keep the program object alive
    // for routines that might still be referenced while the stack unwinds.
    resident_.push_back(std::move(program));
    current_psp_ = parent;
    throw;
  }
  if (end.stay_resident) {
    uint16_t unused = 0;
    resize_block(psp, std::max<uint16_t>(end.resident_paragraphs, PSP_PARAGRAPHS), unused);
    resident_.push_back(std::move(program));
  } else {
    free_all_of(psp);
  }
  for (auto& f : files_)
    if (f && f->owner == psp) f.reset();
  current_psp_ = parent;
  dta_ = parent_dta;
  last_exit_code_ = end.code;
  last_exit_type_ = end.stay_resident ? EXIT_TYPE_RESIDENT : EXIT_TYPE_NORMAL;
  return end.code;
}

}  // namespace pc
