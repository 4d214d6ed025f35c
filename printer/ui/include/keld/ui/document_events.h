// Document events: KELD_UI follows each printing device context through its life and hands
// the rendering module, through escapes on that context, what the job needs.
//
// State is kept per device context (its job record and switches), so contexts of one process
// print independently; the record handed out before a context is created or reset belongs to
// the calling thread. Data-layer work runs under the module lock; dialogs and escapes run
// outside it.
#pragma once

#include <keld/escapes.h>
#include <keld/qvdevmode.h>

#include <win32/base.h>
#include <win32/winddiui.h>

#include <vector>

namespace keld::ui {

// DrvDocumentEvent. Returns DOCUMENTEVENT_FAILURE when the document is aborted (no output file
// was chosen for a print-to-file job) or a before-event cannot build the record, else
// DOCUMENTEVENT_SUCCESS, for the events this driver does not follow as well.
int DocumentEvent(HANDLE printer, HDC dc, int event, ULONG inSize, void* in, ULONG outSize, void* out);

// The job record a device context prints with (false when the context is not followed).
bool DcJobRecord(HDC dc, QVDEVMODE* record);

// Whether the held-job dialog is due at the start of a document: a secure job, or a proof job
// of more than one copy collated by the driver (or without dmCollate), with "ask every time".
bool HeldJobDialogDue(QVDEVMODE const& record);

// The environment check: free disk of the spool folder and free memory (MB) against the
// record's limits for its kind of document (general or DTP).
struct EnvShortfall {
  bool disk = false;
  bool memory = false;
};
EnvShortfall CheckPcEnv(QVDEVMODE const& record, ULONGLONG freeDiskMB, ULONGLONG freeMemoryMB);

}  // namespace keld::ui
