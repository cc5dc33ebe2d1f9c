#pragma once
// CQNInd: an indicator of the library. The formula engine's CQNIndBase with the program's
// answers to what the engine asks while it computes: quote values, fundamentals and kind of a
// goods, bars of another period or of another goods, and the parameter values the user set.
//
// An indicator may be attached to a goods (SetStockID); while attached it holds one use of
// that goods' tool-parameter list, and so does every copy of it: the destructor gives one use
// back. Goods records live in the goods table until exit, so the pointers stay valid.
#include "platform/tavix/QNIndBase.h"

class CGoods;

class CQNInd : public CQNIndBase
{
public:
    CQNInd() = default;
    CQNInd(const CQNInd& other);
    CQNInd& operator=(const CQNInd& other);
    ~CQNInd() override;

    void SetStockID(int nGoodsID) override;
    double GetDynaValue(int nGoodsID, int nIndex) override;
    double GetFinValue(int nGoodsID, int nItem) override;
    BYTE GetStockKind(int nGoodsID) override;
    int GetMinuteIndex(int nGoodsID, DWORD dwTime) override;
    double GetLimitRatio(int nGoodsID) override;
    int IsStockExist(int nGoodsID) override;
    void GetPeriodData(short nDataType, short nPeriod, void*& pBars, int& nCount) override;
    void GetStockData(int nGoodsID, short nDataType, short nPeriod, void*& pBars,
                      int& nCount) override;
    CNewExpReaderBase* NewExpReader() override;
    double GetParamValue(int nIndex) override;
    double GetCapital(int nGoodsID) override;

    // Stores a value of parameter nIndex for the attached goods; nothing without one or for an
    // index outside the parameters.
    void StoreParamValue(int nIndex, double dValue);

    // The goods attached, or null.
    CGoods* GetGoods() const { return m_pGoods; }
    // The key of a stored value of parameter nIndex (id, names, data type, period).
    void MakeParamKey(int nIndex, CParamValue& key) const;
    // The quote field id that GetDynaValue reads for an index; -9999 (no field) for the others.
    static int GetDynaFieldID(int nIndex);

private:
    void Attach(CGoods* pGoods);
    // The goods of that id: the attached one, the cached one, else the goods table's (which
    // then becomes the cache); null when there is none.
    CGoods* FindGoods(int nGoodsID);

    CGoods* m_pGoods = nullptr;
    int m_nCacheID = 0;
    CGoods* m_pCacheGoods = nullptr;
};
