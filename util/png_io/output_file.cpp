/*
 * Writes a file through a stdio stream in one of two ways, chosen in the constructor and
 * remembered in `temporary_`: a name there means a file still to be renamed or removed, an empty
 * path means direct writing. The caller writes to the stream and then calls `commit` once, which
 * takes the stream out of the object, closes it and renames the file. Failures and the destructor
 * go through `discard`, which does nothing when the name is empty.
 */
#include "util/png_io/output_file.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

namespace {

constexpr mode_t NEW_FILE_MODE = 0666;  // as fopen makes a file, less the umask

// The process's umask, read once (reading it means setting it, so it is set straight back).
mode_t process_umask() {
  // Set on the first call and kept: a umask changed later in the run is not noticed.
  static const mode_t mask = [] {
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
  }();
  return mask;
}

std::string reason(int error) { return std::strerror(error); }

}  // namespace

OutputFile::OutputFile(const std::filesystem::path& destination) : destination_(destination) {
  const std::string name = destination.string();
  if (name.empty()) throw std::runtime_error("cannot create a file without a name");
  struct stat st {};
  if (::stat(destination.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) throw std::runtime_error("cannot create " + name + ": it is a folder");
    // A pipe or a device: written as it is, never replaced or removed.
    const int fd = ::open(destination.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot create " + name + ": " + reason(errno));
    stream_ = ::fdopen(fd, "wb");
    if (!stream_) {
      ::close(fd);
      throw std::runtime_error("cannot create " + name + ": " + reason(errno));
    }
    target_ = destination;
    return;
  }
  std::error_code ec;
  target_ = std::filesystem::weakly_canonical(std::filesystem::absolute(destination, ec), ec);
  // A path that ends in a slash has no file name left to build the temporary name from.
  if (ec || target_.filename().empty()) throw std::runtime_error("cannot create " + name);
  std::string hidden_name = ".";
  hidden_name += target_.filename().string();
  hidden_name += ".XXXXXX";
  // In the destination's own folder, because a rename cannot cross file systems.
  std::string pattern = (target_.parent_path() / hidden_name).string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) throw std::runtime_error("cannot create " + name + ": " + reason(errno));
  // `mkstemp` has put the real name into `pattern`. It is recorded only after success, so
  // `discard` cannot unlink a name that was not created here. The file starts with mode 0600,
  // hence the change of mode next: a umask of 022 gives 0644.
  temporary_ = pattern;
  ::fchmod(fd, NEW_FILE_MODE & ~process_umask());
  stream_ = ::fdopen(fd, "wb");
  if (!stream_) {
    // Saved first, since closing and unlinking may change errno.
    const int error = errno;
    ::close(fd);
    // Needed by hand: the destructor does not run when a constructor throws.
    discard();
    throw std::runtime_error("cannot create " + name + ": " + reason(error));
  }
  seekable_ = true;
}

OutputFile::~OutputFile() {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  discard();
}

void OutputFile::discard() {
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

void OutputFile::commit() {
  if (!stream_) throw std::logic_error("output file committed twice: " + destination_.string());
  std::FILE* f = stream_;
  // Cleared before anything can throw, so the destructor does not close the stream a second time.
  stream_ = nullptr;
  // An earlier write failure leaves only this flag, with no errno to trust, so `error` stays 0 and
  // the message gives no reason.
  bool ok = std::ferror(f) == 0;
  int error = 0;
  if (ok && std::fflush(f) != 0) {
    ok = false;
    error = errno;
  }
  // Closed even after a failure, to release the stream; the first error found is the one reported.
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    discard();
    throw std::runtime_error("cannot write " + destination_.string() + (error ? ": " + reason(error) : ""));
  }
  if (temporary_.empty()) return;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    error = errno;
    discard();
    throw std::runtime_error("cannot write " + destination_.string() + ": " + reason(error));
  }
  temporary_.clear();
}

}  // namespace files
