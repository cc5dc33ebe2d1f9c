#pragma once
// The reader of compressed diagnosis documents, shared by the document reply and its store.
#include "platform/win/base/String.h"
#include "platform/wqc/Buffer.h"

// Reads a status (i32); when it is 0, the goods id and type (i32 each), a length n (i32) and n
// bytes packed by CCompress holding a CBuffer string. On success the text is set and its long
// string form is stored in the diagnosis document store. Errors of the buffer propagate (an
// int); a length beyond the remaining bytes throws CBuffer::ErrBadLength before anything is
// allocated.
// An unpacked length above nMaxLength is not unpacked (nothing is allocated for it).
void ReadCompressedDocument(CBuffer& buffer, int& nStatus, int& nGoodsID, int& nType,
                            CString& strText, int nMaxLength = 0x10000000);
