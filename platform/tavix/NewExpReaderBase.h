#pragma once
// CNewExpReaderBase: the reader through which the engine reaches beyond one indicator (other
// goods, other indicators) and which checks and compiles single statements for the screening
// records. The program derives its CNewExpReader from it.
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

class CQNIndBase;
class CQNExp;

class CNewExpReaderBase
{
public:
    virtual ~CNewExpReaderBase();
    // 1 when the goods exists (a formula may name it: "SH600000$CLOSE"); 0 by default.
    virtual int IsGoodsValid(int nGoodsID);
    // A new heap copy of the indicator of that name (the caller deletes it), or null. None by
    // default.
    virtual CQNIndBase* NewIndicator(LPCSTR szName);

    // Checks one statement ("K > 10;", "CROSS(K, D);") in the context of the indicator (its
    // parameters and its lines may be named). On success returns 0 and, when nFlag is set,
    // makes pExp the compiled line: its expression text becomes the statement's expression
    // and bars without a value will hold dInvalid. Name, draw type and colours of pExp stay
    // as the caller set them. On an error returns 1 and leaves pExp alone; pstrError (when
    // given) receives the message. Appending pExp to the indicator's lines makes the next
    // Calc compute it.
    int CheckExp(LPCSTR szStatement, CQNIndBase* pInd, CQNExp* pExp, double dInvalid, int nFlag,
                 CString* pstrError = nullptr);
};
