#pragma once

#include <string>

// True when the name's last three characters are "hex" or "HEX".
bool IsHexFileName(const std::string& name);
