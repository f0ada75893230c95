#pragma once

#include "tests/emulator/Emulator.h"

// The download of a 16 KB image, or of the whole 128 KB one, on the main window's open port.
void BenchDownload(emu::Emulator& emulator, bool fullImage);
