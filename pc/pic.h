// The 8259A programmable interrupt controller (the PC's master; no cascade), as the programs use
// it. Ports: 20h command (ICW1, OCW2 end of interrupt, OCW3 register select), 21h data
// (ICW2-ICW4 during initialisation, otherwise the interrupt mask, OCW1).
//
// Registers:
//   IRR  request register   bit n set when IRQ n has an edge not yet acknowledged
//   ISR  in-service register bit n set from acknowledge until end of interrupt
//   IMR  mask register       bit n set = IRQ n masked (00h here; the BIOS sets its own)
//   vector base              ICW2, 08h on the PC (IRQ n -> INT 08h + n)
// Fixed priority, IRQ 0 highest. A non-specific EOI (20h to port 20h) clears the highest bit in
// service. Requests are edge-triggered: a second edge while IRQ n is still requested is lost, as
// on the chip. A masked request stays in IRR and is delivered when unmasked.
#pragma once

#include <cstdint>

#include "pc/cpu.h"
#include "pc/ports.h"

namespace pc {

class Pic : public PortDevice, public InterruptController {
 public:
  static constexpr uint16_t COMMAND_PORT = 0x20;
  static constexpr uint16_t DATA_PORT = 0x21;
  static constexpr uint8_t NONSPECIFIC_EOI = 0x20;
  static constexpr uint8_t PC_VECTOR_BASE = 0x08;

  // An edge on IRQ line `irq` (0-7).
  void raise(int irq);

  uint8_t acknowledge() override;

  uint8_t port_in(uint16_t port) override;
  void port_out(uint16_t port, uint8_t value) override;

  uint8_t irr() const { return irr_; }
  uint8_t isr() const { return isr_; }
  uint8_t imr() const { return imr_; }
  uint64_t lost_requests() const { return lost_; }

 private:
  int highest_request() const;  // -1 if none deliverable
  void write_register(uint16_t port, uint8_t value);
  // After every change of IRR, ISR or IMR: INTR follows whether a request is deliverable.
  void update_intr() { drive_intr(highest_request() >= 0); }

  uint8_t irr_ = 0, isr_ = 0, imr_ = 0;
  uint8_t vector_base_ = PC_VECTOR_BASE;
  bool read_isr_ = false;  // OCW3 selects which register a read of port 20h returns
  int init_step_ = 0;      // 0 = not initialising; 2..4 = next ICW expected
  bool icw4_needed_ = false;
  bool icw3_needed_ = false;
  uint64_t lost_ = 0;
};

}  // namespace pc
