// cfgsh: what a result code of the script server or of the COM layer
// means, in words for the person at the console. Reads the registry only
// to say what is wrong with its file.
#ifndef ORV_CFGSH_RESULT_TEXT_H
#define ORV_CFGSH_RESULT_TEXT_H

#include <string>

#include "orvcom.h"

// The meaning of `hr`; "unknown result" for codes nobody here gives.
const char *ResultMeaning(HRESULT hr);
// The meaning, and for REGDB_E_READREGDB what is wrong with the registry
// file ("the registry cannot be read: PATH: not a registry database").
std::string ResultExplained(HRESULT hr);
// Whether `hr` says the connection to the server is lost for good (no
// later call can succeed).
bool ConnectionLost(HRESULT hr);

#endif
