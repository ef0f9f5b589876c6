// cfgsh: what a result code of the script server or of the COM layer
// means, in words for the person at the console. Pure data.
#ifndef ORV_CFGSH_RESULT_TEXT_H
#define ORV_CFGSH_RESULT_TEXT_H

#include "orvcom.h"

// The meaning of `hr`; "unknown result" for codes nobody here gives.
const char *ResultMeaning(HRESULT hr);
// Whether `hr` says the connection to the server is lost for good (no
// later call can succeed).
bool ConnectionLost(HRESULT hr);

#endif
