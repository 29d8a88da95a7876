#pragma once
// The main loop: the menu bar returns a command identifier, which is dispatched to the command
// that other parts of the program register for it. Identifiers nobody registered do nothing.

// A command; called with its identifier.
using CommandHandler = void (*)(int commandId);
// Registers (or, with nullptr, removes) the handler of a command identifier.
void setCommandHandler(int commandId, CommandHandler handler);

// What "~R~estore" runs between saving and restoring the screen: reading KORVAN.INI again and
// applying it as at start-up (video mode, fonts, drivers, row highlight).
using ConfigurationHandler = void (*)();
void setRestoreHandler(ConfigurationHandler handler);

// Runs one command as the menu would; returns 1 when it was a confirmed Quit.
int dispatchCommand(int commandId);
// Runs until Quit is confirmed and the screen has been handed back; returns 1.
int mainLoop();

// How a module named on the command line is opened (as the Open command does with a given
// name); set by the file commands. Without one the name is ignored.
using OpenModuleHandler = void (*)(const char* path);
void setOpenModuleHandler(OpenModuleHandler handler);
void openModuleFromCommandLine(const char* path);
