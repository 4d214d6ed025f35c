/*
 * Frees a device record and everything hanging off it. FreePdev acts only on a record whose two
 * signatures check out, releases its buffers, job information, module and palette, and clears both
 * signatures before freeing the record. Release nulls each pointer, so a later pass skips it.
 */
#include "pdev.h"

#include "colormj.h"
#include "page.h"

#include <keld/device_fonts.h>

#include <win32/module.h>

namespace keld::render {

namespace {

template <typename T>
void Release(T*& memory) {
  if (memory) EngFreeMem(memory);
  memory = nullptr;
}

}  // namespace

void FreeDocBuffers(PDEV* p) {
  Release(p->spool);
  Release(p->command);
  for (auto& line : p->lineBuffer) Release(line);
  Release(p->greyRow);
  FreeZevColor(p);
  Release(p->rowScratch);
  p->rowScratchSize = 0;
  p->spoolCount = p->commandCount = 0;
}

void FreePdev(PDEV* p) {
  if (!bValidatePDEV(p)) return;
  FreeSurfaces(p);
  FreeDocBuffers(p);
  FreeJobInfo(&p->job);
  Release(p->ditherMatrix);
  Release(p->heapBrush);
  if (p->fontData) DestructDataObject(p->fontData);
  if (p->ownModule) FreeLibrary(p->ownModule);
  if (p->palette) EngDeletePalette(p->palette);
  // With the signatures cleared, bValidatePDEV rejects this handle if it comes back.
  p->signature1 = p->signature2 = 0;
  EngFreeMem(p);
}

}  // namespace keld::render
