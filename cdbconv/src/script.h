// Converter layer: the process-wide state of the converter (the application
// path of the current call, the script stream and its file name) and the
// script file's life: open (a temporary beside its name), trailer, put in
// place, discard. Touches only the script file in the current directory.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace cdbconv {

class TextStream;

// Remembers the application path of the current call: 0 or -2.
int rememberApplication(const char *path);
// The application path of the last call ("" before the first one).
const char *rememberedApplication();

// Starts the script named after the remembered application path in the
// current directory (a temporary until placeScript): 0, 29 when it
// already exists, 30 when it cannot be created, -2. Never overwrites a file.
int openScript();
// The open script's stream (null when none is open).
TextStream *currentScript();
// The script's file name, without folder ("" before the first script).
const char *scriptFileName();
// Writes the script's trailer and pushes everything to the file: 0, or 30
// when the file did not take all the text.
int finishScript();
// The stat of the script's file (its device, inode and write time stay when
// it is put in place): false when no script is open.
bool scriptIdentity(struct stat &info);
// Puts the finished script in place under its name, never over an existing
// file: 0, 29 when a file of that name appeared, 30 when it cannot be
// written.
int placeScript();
// Forgets the script file (a script not put in place is removed).
void closeScript();
// Removes the unfinished script.
void discardScript();

}  // namespace cdbconv
