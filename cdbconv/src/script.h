// Converter layer: the process-wide state of the converter (the application
// path of the current call, the script stream and its file name) and the
// script file's life: open, trailer, close, discard. Touches only the script
// file in the current directory.
#pragma once

class TextStream;

// Remembers the application path of the current call: 0 or -2.
int UPD_rememberApplication(const char *path);
// The application path of the last call ("" before the first one).
const char *UPD_rememberedApplication();

// Creates the script named after the remembered application path in the
// current directory: 0, 29 when it already exists, 30 when it cannot be
// created, -2. Never overwrites a file.
int UPD_openScript();
// The open script's stream (null when none is open).
TextStream *UPD_script();
// The script's file name, without folder ("" before the first script).
const char *UPD_scriptFileName();
// Writes the script's trailer and pushes everything to the file: 0, or 30
// when the file did not take all the text.
int UPD_finishScript();
// Closes the script file.
void UPD_closeScript();
// Closes the script file and deletes it.
void UPD_discardScript();
