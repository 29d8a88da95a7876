#pragma once
// Library entries: one line of INSTLIB.INI per instrument, seven comma-separated fields
// "name,file,rate,volume,bits,loop start,loop end"; the last five may be left out from the end.
#include <cstdint>
#include <string>

struct LibraryEntry {
  std::string name;
  std::string file;  // as written in the line
  uint32_t c2Rate = 8288;
  int32_t volume = 64;
  int32_t bits = 0;
  uint32_t loopStart = 0;
  uint32_t loopEnd = 0;  // 0: no loop
};

// Reads a line. Fields that are missing or not numbers take the defaults; a line without a
// comma is a bare file name, which also names the instrument. Values the song cannot hold are
// limited: a volume to 64, a rate to 4000..65535 (0 is the default rate).
LibraryEntry parseEntry(const std::string& line);
// A sample rate as the instruments take it: 0 is the default 8288, others within 4000..65535.
uint32_t limitRate(uint32_t rate);
// "%s,%s,%u,%d,%d,%lu,%lu". Characters that would end a field or change how INSTLIB.INI reads
// the line (",", ";", "=") are replaced in the name, and a leading "[" too.
std::string entryLine(const LibraryEntry& entry);
// A file field that the line could not hold as it stands (holding "," ";" or "=").
bool fileFieldFits(const std::string& file);
// The line with its second field replaced: field 1, ",", the new text, and everything of the
// old line from its second comma on.
std::string withFileField(const std::string& line, const std::string& file);

// A file field holding "/" is a path of its own; any other is taken relative to the
// instrument directory.
std::string samplePath(const std::string& file, const std::string& instrumentDirectory);
// The extension after the last dot of the name part, upper-cased ("" when there is none).
std::string upperExtension(const std::string& path);
// The path without the extension of its name part and its dot.
std::string withoutExtension(const std::string& path);
// The name part of a path (after the last "/").
std::string namePart(const std::string& path);
