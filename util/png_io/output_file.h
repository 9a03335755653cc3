// An output file that appears under its name only when it is complete.
//
// The bytes go to a new temporary file beside the destination (".NAME.XXXXXX", made with
// mkstemp, so never an existing file), and `commit` renames it over the destination. A run
// that fails, or is abandoned before `commit`, removes the temporary file it made and leaves the
// destination as it was: nothing that this object did not create is ever removed.
//
// A destination that exists and is no regular file (a pipe, a terminal, /dev/null, /dev/full)
// cannot be replaced: it is written directly, and `seekable()` is false. A destination that is
// a link is resolved first: the file it leads to is replaced, the link stays.
#pragma once

#include <cstdio>
#include <filesystem>

namespace files {

class OutputFile {
 public:
  // Throws std::runtime_error naming the destination when the file cannot be made.
  explicit OutputFile(const std::filesystem::path& destination);
  ~OutputFile();  // without `commit`: the temporary file is removed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  std::FILE* stream() const { return stream_; }
  // Whether the writer may seek back (to fix up a header): a regular file, not a pipe.
  bool seekable() const { return seekable_; }
  const std::filesystem::path& destination() const { return destination_; }

  // Flushes and closes the file and puts it in place; throws std::runtime_error naming the
  // destination (with the reason) on any write error, after removing the temporary file.
  void commit();

 private:
  void discard();

  std::filesystem::path destination_;  // as given, for messages
  std::filesystem::path target_;       // where the file goes (links resolved)
  std::filesystem::path temporary_;    // empty when writing the destination directly
  std::FILE* stream_ = nullptr;
  bool seekable_ = false;
};

}  // namespace files
