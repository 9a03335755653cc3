#include "pc/dos/drive.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pc/dos/error.h"

namespace pc {

namespace fs = std::filesystem;

namespace {

constexpr int FIRST_FILE_HANDLE = 5;  // 0-4 are the standard devices
constexpr uint8_t ACCESS_MODE_MASK = 0x07;
constexpr uint8_t ACCESS_READ_ONLY = 0x00;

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

}  // namespace

DosDrive::DosDrive(fs::path root) : root_(std::move(root)), files_(MAX_FILES) {}

void DosDrive::install_program(const std::string& name, ProgramFactory factory) {
  programs_[upper(name)] = std::move(factory);
}

const DosDrive::ProgramFactory* DosDrive::program(const std::string& dos_path) const {
  const auto found = programs_.find(file_name(dos_path));
  return found == programs_.end() ? nullptr : &found->second;
}

std::string DosDrive::file_name(const std::string& dos_path) {
  std::vector<std::string> names;
  if (!split_dos_path(dos_path, names) || names.empty()) return "";
  return upper(names.back());
}

// ---------------------------------------------------------------------------------------------
// Paths

std::optional<fs::path> DosDrive::resolve(const std::string& dos_path) const {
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

DosDrive::HostFd& DosDrive::HostFd::operator=(HostFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

DosDrive::HostFd::~HostFd() {
  if (fd_ >= 0) ::close(fd_);
}

int DosDrive::HostFd::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

std::optional<DosDrive::DriveEntry> DosDrive::open_on_drive(const std::string& dos_path) const {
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

// ---------------------------------------------------------------------------------------------
// Handles

uint16_t DosDrive::open(const std::string& dos_path, uint8_t access_mode, uint16_t owner, uint16_t& handle) {
  if ((access_mode & ACCESS_MODE_MASK) != ACCESS_READ_ONLY) return ERR_ACCESS_DENIED;  // a read-only drive
  std::optional<DriveEntry> entry = open_on_drive(dos_path);
  if (!entry) return ERR_FILE_NOT_FOUND;
  // Directories, devices and pipes on the drive are no files a program can read.
  if (!entry->is_regular) return ERR_ACCESS_DENIED;
  for (int h = FIRST_FILE_HANDLE; h < MAX_FILES; ++h) {
    if (!files_[h]) {
      files_[h] = OpenFile{std::move(entry->fd), 0, owner};
      handle = uint16_t(h);
      return 0;
    }
  }
  return ERR_TOO_MANY_FILES;
}

uint16_t DosDrive::close(uint16_t handle) {
  if (handle >= MAX_FILES || !files_[handle]) return ERR_INVALID_HANDLE;
  files_[handle].reset();
  return 0;
}

void DosDrive::close_all_of(uint16_t owner) {
  for (auto& f : files_)
    if (f && f->owner == owner) f.reset();
}

uint16_t DosDrive::read(uint16_t handle, uint16_t count, std::vector<uint8_t>& bytes) {
  if (handle >= MAX_FILES || !files_[handle]) return ERR_INVALID_HANDLE;
  OpenFile& f = *files_[handle];
  bytes.assign(count, 0);
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::pread(f.fd.get(), bytes.data() + got, bytes.size() - got, off_t(f.position) + off_t(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ERR_ACCESS_DENIED;
    if (n == 0) break;  // end of file
    got += size_t(n);
  }
  bytes.resize(got);
  f.position += uint32_t(got);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Find first

uint16_t DosDrive::find_first(const std::string& spec, uint16_t attributes, Found& found) const {
  std::vector<std::string> names;
  if (!split_dos_path(spec, names) || names.empty()) return ERR_FILE_NOT_FOUND;
  const std::string pattern = names.back();
  std::string dir_path;
  for (size_t i = 0; i + 1 < names.size(); ++i) dir_path += names[i] + "\\";
  std::optional<DriveEntry> dir = open_on_drive(dir_path);
  if (!dir || !dir->is_directory) return ERR_PATH_NOT_FOUND;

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

  for (const std::string& n : entries) {
    if (!wildcard_match(pattern, n)) continue;
    // Each entry is looked at exactly as `open` would reach it: a link that leads out of the
    // drive is not there.
    const std::optional<DriveEntry> e = open_on_drive(dir_path + n);
    if (!e) continue;
    if (e->is_directory && !(attributes & ATTR_DIRECTORY)) continue;
    found = Found{upper(n), uint32_t(std::min<uint64_t>(e->size_bytes, UINT32_MAX)),
                  e->is_directory ? ATTR_DIRECTORY : ATTR_ARCHIVE};
    return 0;
  }
  if (dir_path.empty()) {
    for (const auto& [name, factory] : programs_) {
      if (wildcard_match(pattern, name)) {
        found = Found{name, 0, ATTR_ARCHIVE};
        return 0;
      }
    }
  }
  return ERR_NO_MORE_FILES;
}

}  // namespace pc
