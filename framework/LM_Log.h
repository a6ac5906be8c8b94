// Logging: the debug output (dbgprintf, platform/ose/ose.h) and the host's event log.
#pragma once

// Formats into one static 1000-byte buffer (at most 999 characters, longer output is cut) and
// returns the number of characters held. With LM_Phapi initialised and "Debug Messages in
// Eventlog" on the text goes to Post2EvtLog, otherwise unchanged to the debug output.
// Not reentrant.
int kv_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Posts a text of any length to the event log: split at line breaks (a line feed is looked for
// first, a carriage return only in a rest without any line feed; a run of breaks ends one line)
// and into pieces of at most 85 characters; empty lines are not posted. The text is not changed.
void Post2EvtLog(const char* text);
