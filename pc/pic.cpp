#include "pc/pic.h"

#include <bit>

namespace pc {

namespace {
constexpr uint8_t ICW1_FLAG = 0x10;
constexpr uint8_t ICW1_NEEDS_ICW4 = 0x01;
constexpr uint8_t ICW1_SINGLE = 0x02;
constexpr uint8_t OCW3_FLAG = 0x08;
constexpr uint8_t OCW3_READ_REGISTER = 0x02;
constexpr uint8_t OCW3_SELECT_ISR = 0x01;
constexpr uint8_t OCW2_EOI = 0x20;
constexpr uint8_t OCW2_SPECIFIC = 0x40;
constexpr uint8_t OCW2_LEVEL_MASK = 0x07;
}  // namespace

void Pic::raise(int irq) {
  const uint8_t bit = uint8_t(1u << irq);
  if (irr_ & bit) {
    ++lost_;
    return;
  }
  irr_ |= bit;
  update_intr();
}

int Pic::highest_request() const {
  const unsigned candidates = irr_ & ~imr_ & 0xFFu;
  if (candidates == 0) return -1;
  // Bit 0 ranks highest: the request is the lowest set bit, and it is taken only when nothing
  // of equal or higher priority (that bit or a lower one) is in service.
  const int irq = std::countr_zero(candidates);
  const unsigned this_and_higher = (2u << irq) - 1;
  return (isr_ & this_and_higher) ? -1 : irq;
}

uint8_t Pic::acknowledge() {
  const int irq = highest_request();
  if (irq < 0) return uint8_t(vector_base_ + 7);  // spurious interrupt, as the chip gives IRQ 7
  irr_ &= uint8_t(~(1u << irq));
  isr_ |= uint8_t(1u << irq);
  // It was the highest unmasked request; in service it now blocks itself and every lower one.
  drive_intr(false);
  return uint8_t(vector_base_ + irq);
}

uint8_t Pic::port_in(uint16_t port) {
  if (port == DATA_PORT) return imr_;
  return read_isr_ ? isr_ : irr_;
}

void Pic::port_out(uint16_t port, uint8_t value) {
  write_register(port, value);
  update_intr();
}

void Pic::write_register(uint16_t port, uint8_t value) {
  if (port == COMMAND_PORT) {
    if (value & ICW1_FLAG) {  // ICW1: start of initialisation
      init_step_ = 2;
      icw4_needed_ = value & ICW1_NEEDS_ICW4;
      icw3_needed_ = !(value & ICW1_SINGLE);
      imr_ = 0;
      isr_ = 0;
      irr_ = 0;
      return;
    }
    if (value & OCW3_FLAG) {
      if (value & OCW3_READ_REGISTER) read_isr_ = value & OCW3_SELECT_ISR;
      return;
    }
    if (value & OCW2_EOI) {
      if (value & OCW2_SPECIFIC) {
        isr_ &= uint8_t(~(1u << (value & OCW2_LEVEL_MASK)));
      } else {
        isr_ &= uint8_t(isr_ - 1);  // the lowest set bit: the highest priority in service
      }
    }
    return;
  }
  // Data port.
  switch (init_step_) {
    case 2:
      vector_base_ = value & 0xF8;
      init_step_ = icw3_needed_ ? 3 : (icw4_needed_ ? 4 : 0);
      return;
    case 3:
      init_step_ = icw4_needed_ ? 4 : 0;
      return;
    case 4:
      init_step_ = 0;
      return;
    default:
      imr_ = value;
  }
}

}  // namespace pc
