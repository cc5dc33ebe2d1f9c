#pragma once
// The order-queue update encoder (core/goods/QueueMatrix.h), for the test server and the
// tests.
#include "core/goods/QueueMatrix.h"

class CBitWriter;

// Writes the update that brings a client holding *pFrom to `to`; without pFrom (a client whose
// state is not known) both sides go whole, against base time 0, every level with its body. A side
// equal in time and levels to the one held is left out. `to` must keep each side strictly in its
// price order, a detail on its first level only, flags of 0 or 1 and statuses 0-7; prices go in
// units of 10 when they all allow it. FALSE when something cannot be coded (the writer then holds a
// partial stream).
BOOL EncodeQueueMatrix(CBitWriter& writer, const CQueueMatrix* pFrom, const CQueueMatrix& to,
                       BOOL bFlagLimited = FALSE);
