// The resident music system: one image of code and a few variables in emulated memory, entered
// only through its two far entries, `music_start` and `music_stop`, and through the timer
// interrupt that its output devices install.
//
// The image lies at `image_segment`:0000, IMAGE_BYTES long, in memory its owner keeps for as long
// as the music system stays resident (the loader keeps it in its own program block while it runs
// the parts as children). Its far entries and its three sample interrupts are routines registered
// at addresses inside the image; DOS forgets them when the owner's memory is freed.
//
// `music_start` (DS:SI at a `PlayerParams` block) stops any music that plays, obtains a
// workspace (067Fh paragraphs from DOS, owned by the calling process and never freed by the
// music system), copies the parameters, loads the named module file if there is one, reads and
// converts the module in place, builds the tables, resets the player and starts the output
// device. It returns AX the result code with the carry set on failure, DS:SI at the workspace's
// copy of the parameters, the direction flag clear and every other register as it was.
// `music_stop` stops the device and frees a module that was loaded from a file; it preserves
// every register and does nothing when no music plays.
//
// What a start does in the cases the calling protocol leaves open:
// - A start while music plays copies the parameters from the caller's DS:SI, as a first start
//   does (passing back the DS:SI that a start returned restarts with the same parameters).
//   Such a restart marks the music idle once it has stopped the old device and freed the old
//   module, so that a restart that then fails leaves nothing for `music_stop` to stop or free
//   (keeping the old "active" mark would make the next stop free a block the music system does
//   not own).
// - Parameters the tables cannot work with are refused with MUSIC_ERR_DEVICE before anything
//   is loaded or converted: a rate below 300 Hz, a device parameter outside 1-8000h, a speaker
//   pulse range above 254, a Sound Blaster base port whose low byte is above F3h.
// - A module file must hold its whole header and every pattern its order list names, within
//   64 KB, or the start ends with MUSIC_ERR_FILE and the file's block freed. So must a read
//   that returns fewer bytes than it asked for (the file is shorter than find-first said). Samples that run
//   past the file's end are kept and clamped to the bytes the file has (see `Mixer`).
#pragma once

#include <cstdint>

#include "music/devices.h"
#include "music/mixer.h"
#include "music/music.h"
#include "music/player.h"
#include "pc/cpu.h"

namespace music {

// The music image: its entry addresses and its own variables.
namespace music_image {
constexpr uint16_t MUSIC_START = 0x0000;
constexpr uint16_t MUSIC_STOP = 0x0010;
constexpr uint16_t SPEAKER_INTERRUPT = 0x0020;
constexpr uint16_t DAC_INTERRUPT = 0x0030;
constexpr uint16_t BLASTER_INTERRUPT = 0x0040;
constexpr uint16_t MUSIC_ACTIVE = 0x0050;        // byte: 1 from a successful start to a stop
constexpr uint16_t MUSIC_DATA_SEGMENT = 0x0052;  // word: paragraph of the current workspace
constexpr uint16_t FIND_BUFFER = 0x0054;         // 43 bytes for DOS find-first, 7 spare after it
constexpr uint16_t FIND_BUFFER_BYTES = 43 + 7;
constexpr uint16_t FIND_FILE_SIZE = 0x1A;        // dword in the find buffer
constexpr uint16_t LOADED_BLOCK = 0x0086;        // the file loader's words
constexpr uint16_t NEXT_READ_SEGMENT = 0x0088;
constexpr uint16_t FILE_NAME_OFFSET = 0x008A;
constexpr uint16_t FILE_NAME_SEGMENT = 0x008C;
constexpr uint16_t BYTES = 0x0090;
}  // namespace music_image

class MusicSystem {
 public:
  static constexpr uint16_t IMAGE_BYTES = music_image::BYTES;

  // Sets up the image at `image_segment`:0000 (no music playing, no workspace) and registers its
  // routines there.
  MusicSystem(pc::Cpu& cpu, uint16_t image_segment);
  MusicSystem(const MusicSystem&) = delete;
  MusicSystem& operator=(const MusicSystem&) = delete;

  pc::FarPtr start_entry() const { return {music_image::MUSIC_START, image_segment_}; }
  pc::FarPtr stop_entry() const { return {music_image::MUSIC_STOP, image_segment_}; }

  bool music_active() const;
  uint16_t music_data_segment() const;

  // For tests and diagnostics.
  const Player& player() const { return player_; }
  const Mixer& mixer() const { return mixer_; }
  const OutputDevices& devices() const { return devices_; }

 private:
  void music_start(pc::Regs& regs);
  void music_stop(pc::Regs& regs);
  uint16_t start(uint16_t caller_ds, uint16_t caller_si);
  void stop_playing();
  uint16_t load_module_file(uint32_t& file_bytes);
  bool dos(pc::Regs& regs);  // INT 21h; true when DOS reports success
  void free_block(uint16_t segment);

  pc::Cpu& cpu_;
  uint16_t image_segment_;
  Mixer mixer_;
  Player player_;
  OutputDevices devices_;
};

}  // namespace music
