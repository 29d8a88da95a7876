#pragma once
// The Instrument menu's Settings and Library commands.
void installInstrumentCommands();
