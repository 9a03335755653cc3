#include "pc/vga/vga.h"

namespace pc {

Vga::Vga(Clock& clock) : clock_(clock) {}
uint8_t Vga::port_in(uint16_t) { return 0xFF; }
void Vga::port_out(uint16_t, uint8_t) {}
uint8_t Vga::window_read(uint32_t) { return 0xFF; }
void Vga::window_write(uint32_t, uint8_t) {}
void Vga::on_event(int, Picoseconds) {}
bool Vga::set_mode(uint8_t) { return true; }

}  // namespace pc
