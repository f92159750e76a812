// The plug-in's side of the protocol, for its own handlers: the host routines it
// was handed, the host-link check and its fault report. Also what the protocol
// code needs from the window layer.
#pragma once

#include <cstdint>

#include "incw/source_line.h"
#include "plugin/plugin_protocol.h"

// The routines handed over by _export_common_routines (all null before).
extern vexaCommonRoutines host_routines;

// The host's command record of that name through routine 7; null when the host
// has none or routine 7 was never handed over.
vexaCmd *host_get_command(vexaInterp *interp, const char *name);
// Sets the interpreter result through routine 10 (a copy is taken; len below 1
// means up to the first NUL); does nothing without routine 10. Answers 0.
int host_set_result(vexaInterp *interp, const char *text, int32_t len = 0);

// The host-link check that win, ini, get_csidl and bellcode run first: 0 when the
// host has the commands the plug-in relies on, else 1 after a printed report (the
// command then answers 1 and leaves the result alone).
int vexa_init(vexaInterp *interp);
// Tests only: forget a successful check (a fresh load does this by itself).
void vexa_init_reset();

// The plug-in's fault report: always printed, in light red, with the place in
// square brackets and the plug-in's own _source_line. Answers 1.
int report_exception(const char *place, const char *detail);

// ---- Provided by the window layer ----
// 255 while a window is open (from "win create" until "win close"), else 0.
int32_t window_busy();
// Dispatches the waiting events of the plug-in's window (the plug-in's own copy of
// the message pump); the _pump_messages export calls it for the host.
void pump_messages();
