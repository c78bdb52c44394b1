// Carrying one copy's changes of the market into the market as another copy left it.
//
// Every copy of the game plays on its own image of market.dat, but the file is shared: while
// one caller trades, others trade too and the sysop may edit a company. So a copy never
// writes its image back whole. It keeps the image as it last read it (the base) and, under
// the lock, carries only the difference into the file as it stands at that moment.
#pragma once

#include "common/records.h"

// Into *stored: each available count moves by the copy's own amount (image - base), kept
// within 0 and the int32 range; every other field the copy changed (image differs from base:
// an edit) takes the copy's value; everything else, the date included, stays as stored.
void market_merge(const Market *base, const Market *image, Market *stored);

// 1 when the copy changed anything at all (image differs from base in any field).
int market_changed(const Market *base, const Market *image);
