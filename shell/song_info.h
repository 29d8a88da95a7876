#pragma once
// The text of the " Song Information " box, shared by the Info menu and `korvan --info`.
#include <string>

std::string songInformationText(const std::string& fileName);
// One line per instrument slot in use: number, name, length, loop start and end, c2Rate,
// volume (the listing of `korvan --info`).
std::string instrumentListText();
