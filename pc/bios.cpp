#include "pc/bios.h"

#include <array>
#include <cstring>
#include <vector>

#include "pc/vga/vga.h"
#include "pc/fonts/rom_fonts.h"

namespace pc {

namespace {

// Where the BIOS routines live in the system ROM (the offsets the original PC BIOS used for
// its entry points; any free addresses would do).
constexpr FarPtr INT08_ENTRY{0xFEA5, Bios::CODE_SEGMENT};
constexpr FarPtr INT09_ENTRY{0xE987, Bios::CODE_SEGMENT};
constexpr FarPtr INT10_ENTRY{0xF065, Bios::CODE_SEGMENT};
constexpr FarPtr IRET_ENTRY{0xFF53, Bios::CODE_SEGMENT};

constexpr uint8_t INT_TIMER = 0x08;
constexpr uint8_t INT_KEYBOARD = 0x09;
constexpr uint8_t INT_VIDEO = 0x10;
constexpr uint8_t INT_USER_TICK = 0x1C;

constexpr uint16_t EQUIPMENT = 0x10;
constexpr uint16_t MEMORY_KIB = 0x13;
constexpr uint16_t SHIFT_FLAGS = 0x17;
constexpr uint16_t VIDEO_COLUMNS = 0x4A;
constexpr uint16_t CURSOR_POS = 0x50;
constexpr uint16_t MIDNIGHT_FLAG = 0x70;
constexpr uint16_t BUFFER_START_PTR = 0x80;
constexpr uint16_t BUFFER_END_PTR = 0x82;
constexpr uint16_t BDA_BYTES = 0x100;

constexpr uint16_t CONVENTIONAL_KIB = 640;
constexpr uint16_t EQUIPMENT_VGA_NO_FLOPPY = 0x0020;  // 80x25 colour initial video mode

constexpr uint8_t PIC_COMMAND = 0x20;
constexpr uint8_t PIC_MASK = 0x21;
constexpr uint8_t PIC_MASK_TIMER_AND_KEYBOARD = 0xFC;
constexpr uint8_t PIT_CHANNEL0 = 0x40;
constexpr uint8_t PIT_CONTROL = 0x43;
constexpr uint8_t PIT_CHANNEL0_SQUARE_WAVE = 0x36;
constexpr uint8_t EOI = 0x20;
constexpr uint8_t KBD_DATA = 0x60;
constexpr uint8_t KBD_PORT_B = 0x61;
constexpr uint8_t KBD_ACK = 0x80;

constexpr uint16_t TEXT_SEGMENT = 0xB800;
constexpr uint16_t CRTC_INDEX = 0x3D4;
constexpr uint16_t CRTC_DATA = 0x3D5;
constexpr uint8_t CRTC_CURSOR_HIGH = 0x0E;
constexpr uint8_t CRTC_CURSOR_LOW = 0x0F;
constexpr int TEXT_COLUMNS = 80;
constexpr int TEXT_ROWS = 25;
constexpr uint8_t TEXT_ATTRIBUTE = 0x07;

// Shift-flag bits at 0040:0017 and the make codes that set them.
struct ShiftKey {
  uint8_t make;
  uint8_t flag;
};
constexpr std::array<ShiftKey, 4> SHIFT_KEYS{{{0x36, 0x01}, {0x2A, 0x02}, {0x1D, 0x04}, {0x38, 0x08}}};
constexpr uint8_t FLAG_SHIFT = 0x03;
constexpr uint8_t FLAG_CTRL = 0x04;

// Scan code set 1 make codes 00h-39h to ASCII, unshifted and shifted (US layout).
constexpr char UNSHIFTED[] =
    "\0\x1b" "1234567890-=\b\tqwertyuiop[]\r\0asdfghjkl;'`\0\\zxcvbnm,./\0*\0 ";
constexpr char SHIFTED[] =
    "\0\x1b" "!@#$%^&*()_+\b\tQWERTYUIOP{}\r\0ASDFGHJKL:\"~\0|ZXCVBNM<>?\0*\0 ";
constexpr uint8_t LAST_ASCII_MAKE = 0x39;

// Our own video BIOS image: the option-ROM signature and length, a jump over the name, the
// name, then bytes of a simple generator (what a program reads as "the ROM's code").
std::vector<uint8_t> make_video_rom() {
  std::vector<uint8_t> rom(VIDEO_ROM_BYTES, 0);
  rom[0] = 0x55;
  rom[1] = 0xAA;
  rom[2] = uint8_t(VIDEO_ROM_BYTES / 512);
  rom[3] = 0xEB;  // JMP short over the name
  const char name[] = "HOMEBREW VGA BIOS 1.0  (C) THE EMULATED PC PROJECT  ";
  rom[4] = uint8_t(sizeof name - 1);
  std::memcpy(&rom[5], name, sizeof name - 1);
  uint32_t x = 0x2F6E2B1u;
  for (size_t i = 5 + sizeof name - 1; i < rom.size(); ++i) {
    x = x * 1103515245u + 12345u;
    rom[i] = uint8_t(x >> 16);
  }
  uint8_t sum = 0;  // the option-ROM checksum: all bytes add up to 0
  for (size_t i = 0; i + 1 < rom.size(); ++i) sum = uint8_t(sum + rom[i]);
  rom.back() = uint8_t(-sum);
  return rom;
}

}  // namespace

Bios::Bios(Cpu& cpu, Vga& vga) : cpu_(cpu), vga_(vga) {}

void Bios::build_roms() {
  Memory& m = cpu_.mem();
  const std::vector<uint8_t> rom = make_video_rom();
  m.load_rom(VIDEO_ROM_START, rom.data(), rom.size());
  m.load_rom(FONT_8X8_ADDRESS.linear(), FONT_8X8, sizeof FONT_8X8);
}

void Bios::power_on() {
  Memory& m = cpu_.mem();
  for (uint16_t i = 0; i < BDA_BYTES; ++i) m.write8(DATA_SEGMENT, i, 0);
  m.write16(DATA_SEGMENT, EQUIPMENT, EQUIPMENT_VGA_NO_FLOPPY);
  m.write16(DATA_SEGMENT, MEMORY_KIB, CONVENTIONAL_KIB);
  m.write16(DATA_SEGMENT, KEY_HEAD, KEY_BUFFER_START);
  m.write16(DATA_SEGMENT, KEY_TAIL, KEY_BUFFER_START);
  m.write16(DATA_SEGMENT, BUFFER_START_PTR, KEY_BUFFER_START);
  m.write16(DATA_SEGMENT, BUFFER_END_PTR, KEY_BUFFER_END);
  build_roms();

  cpu_.register_routine(INT08_ENTRY, "BIOS timer tick", [this](Regs& r) { int08(r); });
  cpu_.register_routine(INT09_ENTRY, "BIOS keyboard", [this](Regs& r) { int09(r); });
  cpu_.register_routine(INT10_ENTRY, "BIOS video", [this](Regs& r) { int10(r); });
  cpu_.register_routine(IRET_ENTRY, "BIOS IRET", [](Regs&) {});
  cpu_.set_vector(INT_TIMER, INT08_ENTRY);
  cpu_.set_vector(INT_KEYBOARD, INT09_ENTRY);
  cpu_.set_vector(INT_VIDEO, INT10_ENTRY);
  cpu_.set_vector(INT_USER_TICK, IRET_ENTRY);

  // The timer at its standard rate (count 65536: 18.2 Hz, mode 3) and only the timer and the
  // keyboard enabled at the interrupt controller, as the BIOS leaves a PC with no other cards.
  cpu_.out8(PIT_CONTROL, PIT_CHANNEL0_SQUARE_WAVE);
  cpu_.out8(PIT_CHANNEL0, 0);
  cpu_.out8(PIT_CHANNEL0, 0);
  cpu_.out8(PIC_MASK, PIC_MASK_TIMER_AND_KEYBOARD);

  Regs r;
  r.ax = 0x0003;
  int10(r);
}

void Bios::int08(Regs&) {
  Memory& m = cpu_.mem();
  uint32_t ticks = m.read16(DATA_SEGMENT, TIMER_TICKS) | (uint32_t(m.read16(DATA_SEGMENT, TIMER_TICKS + 2)) << 16);
  if (++ticks >= TICKS_PER_DAY) {
    ticks = 0;
    m.write8(DATA_SEGMENT, MIDNIGHT_FLAG, 1);
  }
  m.write16(DATA_SEGMENT, TIMER_TICKS, uint16_t(ticks));
  m.write16(DATA_SEGMENT, TIMER_TICKS + 2, uint16_t(ticks >> 16));
  Regs user;
  cpu_.software_int(INT_USER_TICK, user);
  cpu_.out8(PIC_COMMAND, EOI);
}

void Bios::int09(Regs&) {
  Memory& m = cpu_.mem();
  const uint8_t code = cpu_.in8(KBD_DATA);
  // Acknowledge the byte the PC/XT way: pulse port 61h bit 7.
  const uint8_t b = cpu_.in8(KBD_PORT_B);
  cpu_.out8(KBD_PORT_B, uint8_t(b | KBD_ACK));
  cpu_.out8(KBD_PORT_B, b);

  const bool is_break = code & 0x80;
  const uint8_t make = code & 0x7F;
  uint8_t flags = m.read8(DATA_SEGMENT, SHIFT_FLAGS);
  bool shift_key = false;
  for (const ShiftKey& k : SHIFT_KEYS) {
    if (k.make == make) {
      flags = is_break ? uint8_t(flags & ~k.flag) : uint8_t(flags | k.flag);
      shift_key = true;
    }
  }
  m.write8(DATA_SEGMENT, SHIFT_FLAGS, flags);

  if (!is_break && !shift_key) {
    uint8_t ascii = 0;
    if (make <= LAST_ASCII_MAKE) ascii = uint8_t((flags & FLAG_SHIFT) ? SHIFTED[make] : UNSHIFTED[make]);
    if ((flags & FLAG_CTRL) && ascii >= 'a' && ascii <= 'z') ascii = uint8_t(ascii - 'a' + 1);
    const uint16_t head = m.read16(DATA_SEGMENT, KEY_HEAD);
    const uint16_t tail = m.read16(DATA_SEGMENT, KEY_TAIL);
    uint16_t next = uint16_t(tail + 2);
    if (next >= KEY_BUFFER_END) next = KEY_BUFFER_START;
    if (next != head) {  // a full buffer drops the key
      m.write16(DATA_SEGMENT, tail, uint16_t(ascii | (make << 8)));
      m.write16(DATA_SEGMENT, KEY_TAIL, next);
    }
  }
  cpu_.out8(PIC_COMMAND, EOI);
}

void Bios::int10(Regs& r) {
  Memory& m = cpu_.mem();
  switch (r.ah()) {
    case 0x00: {
      const uint8_t mode = r.al() & 0x7F;
      if (!vga_.set_mode(r.al())) return;
      m.write8(DATA_SEGMENT, VIDEO_MODE, mode);
      m.write16(DATA_SEGMENT, VIDEO_COLUMNS, (mode == 0x0D || mode == 0x13) ? 40 : 80);
      set_cursor(0);
      return;
    }
    case 0x02:
      set_cursor(uint16_t(r.dl() | (r.dh() << 8)));
      return;
    case 0x03:
      r.dx = m.read16(DATA_SEGMENT, CURSOR_POS);
      return;
    case 0x0E:
      teletype(r.al());
      return;
    case 0x0F:
      r.set_al(m.read8(DATA_SEGMENT, VIDEO_MODE));
      r.set_ah(uint8_t(m.read16(DATA_SEGMENT, VIDEO_COLUMNS)));
      r.set_bh(0);
      return;
    default:
      return;  // other video functions are not used by these programs
  }
}

void Bios::teletype(uint8_t ch) {
  Memory& m = cpu_.mem();
  console_.push_back(char(ch));
  if (m.read8(DATA_SEGMENT, VIDEO_MODE) != 0x03) return;  // text is only drawn in mode 3
  const uint16_t pos = m.read16(DATA_SEGMENT, CURSOR_POS);
  int col = pos & 0xFF;
  int row = pos >> 8;
  switch (ch) {
    case '\r': col = 0; break;
    case '\n': ++row; break;
    case '\b': if (col > 0) --col; break;
    case 0x07: break;  // bell: no sound here
    default:
      m.write8(TEXT_SEGMENT, uint16_t((row * TEXT_COLUMNS + col) * 2), ch);
      m.write8(TEXT_SEGMENT, uint16_t((row * TEXT_COLUMNS + col) * 2 + 1), TEXT_ATTRIBUTE);
      if (++col >= TEXT_COLUMNS) {
        col = 0;
        ++row;
      }
  }
  if (row >= TEXT_ROWS) {  // scroll up one line
    for (int i = 0; i < (TEXT_ROWS - 1) * TEXT_COLUMNS * 2; ++i)
      m.write8(TEXT_SEGMENT, uint16_t(i), m.read8(TEXT_SEGMENT, uint16_t(i + TEXT_COLUMNS * 2)));
    for (int i = 0; i < TEXT_COLUMNS; ++i) {
      m.write8(TEXT_SEGMENT, uint16_t(((TEXT_ROWS - 1) * TEXT_COLUMNS + i) * 2), ' ');
      m.write8(TEXT_SEGMENT, uint16_t(((TEXT_ROWS - 1) * TEXT_COLUMNS + i) * 2 + 1), TEXT_ATTRIBUTE);
    }
    row = TEXT_ROWS - 1;
  }
  set_cursor(uint16_t(col | (row << 8)));
}

void Bios::set_cursor(uint16_t position) {
  cpu_.mem().write16(DATA_SEGMENT, CURSOR_POS, position);
  // The hardware cursor follows: CRTC 0Eh/0Fh hold the cell's offset from the page start
  // (page 0, start address 0), row x columns + column. The BIOS's own port writes take no
  // virtual time here, as its mode set does not.
  const uint16_t cell = uint16_t((position >> 8) * TEXT_COLUMNS + (position & 0xFF));
  vga_.port_out(CRTC_INDEX, CRTC_CURSOR_HIGH);
  vga_.port_out(CRTC_DATA, uint8_t(cell >> 8));
  vga_.port_out(CRTC_INDEX, CRTC_CURSOR_LOW);
  vga_.port_out(CRTC_DATA, uint8_t(cell));
}

}  // namespace pc
