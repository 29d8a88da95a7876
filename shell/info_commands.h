#pragma once
// The Info menu: song information, the memory report, the about box and the help topics. Each
// shows one message box or menu and changes nothing.
#include <cstdint>
#include <string>

void registerInfoCommands();

void songInformationCommand();
void memoryReportCommand();
void aboutCommand();
void helpTopicsCommand();

// The report's text for the memory free at start-up and now (bytes). The figures of the flat
// heap stand where the original reported extended memory ("XMS").
std::string memoryReportText(uint32_t startBase, uint32_t startXms, uint32_t nowBase, uint32_t nowXms);
// A value as the report shows it: shifted right by 10 bits while above 9,999, with the letter
// of the unit (' ', 'K', 'M', 'G').
void scaleMemoryValue(int64_t bytes, long& shown, char& unit);

// The help file the help topics read: korvan.hlp where the data files are, unless a caller (a
// test) names another.
void setHelpTopicsFile(const std::string& path);
