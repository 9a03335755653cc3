/*
 * Turns far calls at two addresses in the image into starts and stops of module playback. A start
 * fills one workspace segment in emulated memory with parameters, module offsets and tables, binds
 * the mixer and player to it, and only then lets the output device begin interrupting. The active
 * byte and the workspace segment live in the image rather than in C++ members, so each call finds
 * its state there. A stop reads the device and file name back from the workspace copy, which must
 * therefore stay intact while music plays.
 */
#include "music/music_system.h"

#include <algorithm>

#include "music/module.h"
#include "music/tables.h"
#include "pc/services.h"

namespace music {

namespace {
constexpr uint8_t OPEN_READ_ONLY = 0x00;
// A directory of the given name thus passes find-first and gets a block; the open then fails, so
// the result is MUSIC_ERR_FILE, not MUSIC_ERR_MEMORY.
constexpr uint16_t FIND_ANY_ATTRIBUTE = 0x00FF;  // hidden, system and directories are found too
using pc::PARAGRAPH_BYTES;
constexpr uint16_t LOW_BYTE = 0x00FF;
constexpr int HIGH_WORD_SHIFT = 16;
constexpr uint32_t MAX_PARAGRAPHS = 0xFFFF;
// Fits the 16-bit count of a DOS read and is a whole number of paragraphs (800h), so each chunk
// can start at offset 0 of its own segment.
constexpr uint16_t READ_CHUNK_BYTES = 0x8000;
constexpr uint16_t READ_CHUNK_PARAGRAPHS = READ_CHUNK_BYTES / PARAGRAPH_BYTES;

constexpr uint16_t PARAMS_RATE = workspace::PARAMS + player_params::RATE;
constexpr uint16_t PARAMS_MODULE_SEGMENT = workspace::PARAMS + player_params::MODULE_SEGMENT;
constexpr uint16_t PARAMS_DEVICE = workspace::PARAMS + player_params::DEVICE;
constexpr uint16_t PARAMS_DEVICE_PARAMETER = workspace::PARAMS + player_params::DEVICE_PARAMETER;
constexpr uint16_t PARAMS_FILE_NAME = workspace::PARAMS + player_params::MODULE_FILE_NAME;

// Judges the workspace copy before any table is built from it. Device numbers without a driver
// pass here and are refused later by the device's init.
bool parameters_usable(SegmentView ws) {
  const uint16_t rate = ws.word(PARAMS_RATE);
  const uint16_t parameter = ws.word(PARAMS_DEVICE_PARAMETER);
  const uint8_t device = ws.byte(PARAMS_DEVICE);
  // A slice lasts rate / 300 interrupts: 8000 Hz gives 26, 299 Hz would give 0.
  if (rate < player_params::MIN_RATE_HZ) return false;
  if (parameter < player_params::MIN_DEVICE_PARAMETER || parameter > player_params::MAX_DEVICE_PARAMETER)
    return false;
  if (device == DEVICE_SPEAKER && parameter > player_params::MAX_SPEAKER_PULSE_RANGE) return false;
  // Register ports are reached by adding to the low byte alone: F3h + 0Ch = FFh still fits, while
  // a base of 2F4h would carry.
  if (device == DEVICE_SOUND_BLASTER && (parameter & LOW_BYTE) > dsp::MAX_BASE_LOW_BYTE) return false;
  return true;
}
}  // namespace

const char* result_text(uint16_t code) {
  switch (code) {
    case MUSIC_OK: return "The music plays.";
    case MUSIC_ERR_MEMORY: return "Not enough memory for the music, or the module file was not found or is too large.";
    case MUSIC_ERR_FILE: return "The module file cannot be opened or read, or is not a four-channel module.";
    case MUSIC_ERR_DEVICE: return "The sound output device did not start.";
    default: return "The music system reported an unknown error.";
  }
}

MusicSystem::MusicSystem(pc::Cpu& cpu, uint16_t image_segment)
    : cpu_(cpu),
      image_segment_(image_segment),
      mixer_(cpu.mem()),
      player_(cpu.mem(), mixer_),
      devices_(cpu, mixer_, player_) {
  pc::Memory& m = cpu_.mem();
  // Zeroes the active byte and the workspace segment; a leftover 1 would make the first start stop
  // music that never played.
  for (uint16_t i = 0; i < IMAGE_BYTES; ++i) m.write8(image_segment_, i, 0);
  devices_.set_interrupt_entries({{music_image::SPEAKER_INTERRUPT, image_segment_},
                                  {music_image::DAC_INTERRUPT, image_segment_},
                                  {music_image::BLASTER_INTERRUPT, image_segment_}});
  // The registered routines capture `this`, so the object has to stay at its address for as long
  // as they can be called.
  cpu_.register_routine(start_entry(), "music_start", [this](pc::Regs& r) { music_start(r); });
  cpu_.register_routine(stop_entry(), "music_stop", [this](pc::Regs& r) { music_stop(r); });
  cpu_.register_routine({music_image::SPEAKER_INTERRUPT, image_segment_}, "speaker_interrupt",
                        [this](pc::Regs&) { devices_.speaker_interrupt(); });
  cpu_.register_routine({music_image::DAC_INTERRUPT, image_segment_}, "dac_interrupt",
                        [this](pc::Regs&) { devices_.dac_interrupt(); });
  cpu_.register_routine({music_image::BLASTER_INTERRUPT, image_segment_}, "blaster_interrupt",
                        [this](pc::Regs&) { devices_.blaster_interrupt(); });
}

bool MusicSystem::music_active() const { return cpu_.mem().read8(image_segment_, music_image::MUSIC_ACTIVE) == 1; }

uint16_t MusicSystem::music_data_segment() const {
  return cpu_.mem().read16(image_segment_, music_image::MUSIC_DATA_SEGMENT);
}

bool MusicSystem::dos(pc::Regs& regs) {
  cpu_.software_int(pc::DOS_INT, regs);
  return !regs.carry;
}

// Uses registers of its own and ignores DOS's answer, so a refused free goes unnoticed by the
// caller.
void MusicSystem::free_block(uint16_t segment) {
  pc::Regs d;
  d.set_ah(pc::DOS_FREE);
  d.es = segment;
  dos(d);
}

void MusicSystem::music_start(pc::Regs& regs) {
  regs.direction = false;
  const uint16_t result = start(regs.ds, regs.si);
  regs.ax = result;
  regs.carry = result != MUSIC_OK;
  // Read after `start`, which may have changed the workspace. If the allocation failed, this is
  // still the previous segment, or 0 when there was none.
  regs.ds = music_data_segment();
  regs.si = workspace::PARAMS;
}

void MusicSystem::music_stop(pc::Regs&) {
  if (music_active()) stop_playing();
}

void MusicSystem::stop_playing() {
  // The device stops before a loaded module is freed: no interrupt reads freed memory.
  SegmentView ws(cpu_.mem(), music_data_segment());
  devices_.shutdown(ws.byte(PARAMS_DEVICE), ws.segment());
  // A non-empty file name marks the module as loaded here; a module supplied by the caller stays
  // the caller's and is not freed.
  if (ws.byte(PARAMS_FILE_NAME) != 0) free_block(ws.word(PARAMS_MODULE_SEGMENT));
  cpu_.mem().write8(image_segment_, music_image::MUSIC_ACTIVE, 0);
}

// Works on register sets of its own, which is why `music_start` can hand the caller's other
// registers back unchanged.
uint16_t MusicSystem::start(uint16_t caller_ds, uint16_t caller_si) {
  pc::Memory& m = cpu_.mem();
  if (music_active()) {
    stop_playing();  // the workspace is reused
  } else {
    pc::Regs d;
    d.set_ah(pc::DOS_ALLOCATE);
    d.bx = workspace::PARAGRAPHS;
    if (!dos(d)) return MUSIC_ERR_MEMORY;
    m.write16(image_segment_, music_image::MUSIC_DATA_SEGMENT, d.ax);
  }
  const SegmentView ws(m, music_data_segment());

  // Runs after the old music has stopped, since stopping needs the old parameters. If the caller
  // passes the workspace's own copy, each byte is written onto itself.
  for (uint16_t i = 0; i < player_params::BYTES; ++i)
    ws.set_byte(uint16_t(workspace::PARAMS + i), m.read8(caller_ds, uint16_t(caller_si + i)));
  if (!parameters_usable(ws)) return MUSIC_ERR_DEVICE;

  uint32_t file_bytes = 0;
  const bool from_file = ws.byte(PARAMS_FILE_NAME) != 0;
  if (from_file) {
    const uint16_t result = load_module_file(file_bytes);
    if (result != MUSIC_OK) return result;
    const uint16_t block = m.read16(image_segment_, music_image::LOADED_BLOCK);
    if (check_module_file(SegmentView(m, block), file_bytes) != MUSIC_OK) {
      free_block(block);
      return MUSIC_ERR_FILE;
    }
    // From here on `stop_playing` finds the block to free in this word.
    ws.set_word(PARAMS_MODULE_SEGMENT, block);
  }

  const uint16_t module_segment = ws.word(PARAMS_MODULE_SEGMENT);
  const SegmentView module(m, module_segment);
  const uint32_t module_first = uint32_t(module_segment) * PARAGRAPH_BYTES;
  // Measured before the conversion below rewrites the patterns in place. Without a file the size
  // has to come from the module's own header.
  const uint32_t module_bytes = from_file ? file_bytes : declared_module_bytes(module, detect_layout(module));
  const uint32_t module_end = std::min<uint32_t>(module_first + module_bytes, pc::RAM_END);

  read_module_layout(ws);
  convert_patterns(ws);
  build_volume_tables(ws);
  // The slice length comes out of the step table build and is needed by `reset_player`, so this
  // build has to precede it.
  const uint16_t slice_length = build_step_table(ws);
  build_note_table(ws);
  build_vibrato_table(ws);
  mixer_.bind(ws.segment(), module_first, module_end);
  player_.reset_player(ws.segment(), slice_length);

  // Interrupts can arrive before `init` returns, so tables, mixer and player must be complete by
  // now. The active byte follows only on success, so after a failed init `music_stop` does
  // nothing.
  if (!devices_.init(ws.byte(PARAMS_DEVICE), ws.segment())) return MUSIC_ERR_DEVICE;
  m.write8(image_segment_, music_image::MUSIC_ACTIVE, 1);
  return MUSIC_OK;
}

// Returns the size through `file_bytes` and the block through the image's LOADED_BLOCK word. The
// caller checks the contents.
uint16_t MusicSystem::load_module_file(uint32_t& file_bytes) {
  pc::Memory& m = cpu_.mem();
  const uint16_t ws = music_data_segment();
  m.write16(image_segment_, music_image::FILE_NAME_OFFSET, PARAMS_FILE_NAME);
  m.write16(image_segment_, music_image::FILE_NAME_SEGMENT, ws);

  // The transfer address stays at the find buffer afterwards.
  pc::Regs d;
  d.set_ah(pc::DOS_SET_TRANSFER_ADDRESS);
  d.ds = image_segment_;
  d.dx = music_image::FIND_BUFFER;
  dos(d);

  d = pc::Regs{};
  d.set_ah(pc::DOS_FIND_FIRST);
  d.cx = FIND_ANY_ATTRIBUTE;
  d.ds = ws;
  d.dx = PARAMS_FILE_NAME;
  if (!dos(d)) return MUSIC_ERR_MEMORY;

  const uint16_t size_at = music_image::FIND_BUFFER + music_image::FIND_FILE_SIZE;
  file_bytes = m.read16(image_segment_, size_at) | uint32_t(m.read16(image_segment_, uint16_t(size_at + 2))) << HIGH_WORD_SHIFT;
  // Always at least one paragraph, even for an empty file: 32 bytes give 32 / 16 + 1 = 3. At
  // FFFF0h bytes the count reaches 10000h, which no longer fits BX and is refused below.
  const uint32_t paragraphs = file_bytes / PARAGRAPH_BYTES + 1;
  if (paragraphs > MAX_PARAGRAPHS) return MUSIC_ERR_MEMORY;

  d = pc::Regs{};
  d.set_ah(pc::DOS_ALLOCATE);
  d.bx = uint16_t(paragraphs);
  if (!dos(d)) return MUSIC_ERR_MEMORY;
  const uint16_t block = d.ax;
  m.write16(image_segment_, music_image::LOADED_BLOCK, block);
  m.write16(image_segment_, music_image::NEXT_READ_SEGMENT, block);

  d = pc::Regs{};
  d.ax = uint16_t(pc::DOS_OPEN << 8 | OPEN_READ_ONLY);
  d.ds = ws;
  d.dx = PARAMS_FILE_NAME;
  if (!dos(d)) {
    free_block(block);
    return MUSIC_ERR_FILE;
  }
  // The handle stays open until the calling process ends.
  const uint16_t handle = d.ax;

  uint32_t left = file_bytes;
  for (;;) {
    // For 13000h bytes the counts are 8000h, 8000h and 3000h.
    const uint16_t count = left >= READ_CHUNK_BYTES ? READ_CHUNK_BYTES : uint16_t(left);
    const uint16_t target = m.read16(image_segment_, music_image::NEXT_READ_SEGMENT);
    d = pc::Regs{};
    d.set_ah(pc::DOS_READ);
    d.bx = handle;
    d.cx = count;
    d.ds = target;
    d.dx = 0;
    // Fewer bytes than asked for: the file is shorter than find-first said (it changed
    // between the two, or the name found another file), and the block holds less than the
    // size every later check relies on.
    if (!dos(d) || d.ax != count) {
      free_block(block);
      return MUSIC_ERR_FILE;
    }
    // Only a short chunk ends the loop, so a file of exactly 8000h bytes takes a second read of 0
    // bytes.
    if (count < READ_CHUNK_BYTES) break;
    left -= READ_CHUNK_BYTES;
    m.write16(image_segment_, music_image::NEXT_READ_SEGMENT, uint16_t(target + READ_CHUNK_PARAGRAPHS));
  }
  return MUSIC_OK;
}

}  // namespace music
