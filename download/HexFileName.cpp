/*
 * Compares the last three characters exactly, so "Hex" is refused; a shorter name is compared
 * whole.
 */
#include "download/HexFileName.h"

bool IsHexFileName(const std::string& name) {
    const std::string ending = name.size() < 3 ? name : name.substr(name.size() - 3);
    return ending == "hex" || ending == "HEX";
}
