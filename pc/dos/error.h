// DOS error codes: an INT 21h function that fails sets the carry flag and returns one in AX.
#pragma once

#include <cstdint>

namespace pc {

enum DosError : uint16_t {
  ERR_INVALID_FUNCTION = 1,
  ERR_FILE_NOT_FOUND = 2,
  ERR_PATH_NOT_FOUND = 3,
  ERR_TOO_MANY_FILES = 4,
  ERR_ACCESS_DENIED = 5,
  ERR_INVALID_HANDLE = 6,
  ERR_ARENA_TRASHED = 7,
  ERR_NO_MEMORY = 8,
  ERR_INVALID_BLOCK = 9,
  ERR_BAD_FORMAT = 11,
  ERR_NO_MORE_FILES = 0x12,
};

}  // namespace pc
