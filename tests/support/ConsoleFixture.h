// The real console window under the offscreen platform, with the emulator as the validator.
#pragma once

#include "core/MainUnit.h"
#include "tests/emulator/Emulator.h"
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// Points COM1 to COM4 at the given device paths; an empty path names a missing device.
void MapPorts(const std::vector<std::string>& paths);

// A device path that never opens.
std::string MissingDevice();

class ConsoleFixture : public ::testing::Test {
  protected:
    void TearDown() override;

    // COM1 is the emulator, COM2 to COM4 are missing; creates the window as the program does
    // (the start-up search runs), then clears the log and the recorded frames.
    void StartConsole();
    // Creates the window with the ports as they are mapped now; keeps the log.
    void CreateConsole();

    // The log's texts, one per AddMessage line (not per shown line).
    std::vector<std::string> Log() const;
    void ClearLog();
    // Frames the emulator received, in order.
    std::vector<emu::Bytes> Sent() const;

    emu::Emulator emulator;
    ScriptedDialogs dialogs;
    TMainForm* form = nullptr;
};
