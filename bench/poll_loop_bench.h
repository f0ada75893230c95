#pragma once

namespace emu {
class Emulator;
}

// The polling loop against an emulator that answers at once: its cycle period and the CPU
// the console uses while it polls. Needs MainForm with the emulator's port open.
void BenchPollingLoop(emu::Emulator& emulator);
