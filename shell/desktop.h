#pragma once
// The tracker's screen: its own glyphs and colours, the desktop behind every screen and dialog,
// and the notices start-up shows on it.

// Glyphs 20 (both character sets) and 224..255 (second set), palette entries 1, 5 and 6.
// Part of the 132-column set-up (stage VGA_Init2); again after every mode change.
void setupFontAndColors();
// Menu bar on row 0, the desktop colour on rows 1..32, the status line on row 33.
void drawDesktop();
// The start-up notice.
void showBetaWarning();
