#pragma once
// A fresh program folder with empty goods, fundamentals and dividend stores for each test.
#include "core/goods/FHSP.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsJBM.h"
#include "core/goods/GoodsTable.h"
#include "core/base/SystemInfo.h"
#include "tests/core/CoreTestSupport.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

namespace goodstest
{

class GoodsFixture : public coretest::ProgramFolderTest
{
protected:
    GoodsFixture()
    {
        std::filesystem::create_directories(m_app.path() / "Dat");
        ResetStores();
    }
    ~GoodsFixture() override { ResetStores(); }

    static void ResetStores()
    {
        DestroyGoodsTable();
        GetFHSPStore().Clear();
        CGoodsJBMTable& jbm = GetGoodsJBMTable();
        jbm.m_arrJBM.RemoveAll();
        jbm.m_dwVersion1 = jbm.m_dwVersion2 = 0;
    }
};

// Puts a GBK name into the 8-byte name field (cut at 8 bytes, no terminator when full).
inline void SetName(CGoods& goods, const char* pszName)
{
    std::memset(goods.m_szName, 0, sizeof(goods.m_szName));
    std::memcpy(goods.m_szName, pszName, std::min(std::strlen(pszName), sizeof(goods.m_szName)));
}

} // namespace goodstest
