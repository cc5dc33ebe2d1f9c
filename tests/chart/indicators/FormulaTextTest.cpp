// The formula text the library rebuilds from an indicator's lines and drawing functions.
#include "chart/indicators/QNIndClass.h"

#include <gtest/gtest.h>

namespace
{

// Builds small indicators in memory, has CQNIndClass turn their lines back into formula text and
// checks that text. The first two tests pass hand-made lines through FormulaOf and compare the
// whole string, line ends included. The last one goes full circle: formula to lines, lines to text
// and text to lines again, after which both sets of lines and drawing functions must agree.
CQNExp FormulaLine(const char* pszName, const char* pszExp, short nDrawType)
{
    CQNExp line;
    line.SetTexts(pszName, pszExp);
    line.m_nDrawType = nDrawType;
    line.m_bColor = FALSE;
    line.m_nThick = 1;
    line.m_nLayer = 4;
    line.m_nPrecis = 3;
    return line;
}

std::string FormulaOf(std::initializer_list<CQNExp> lines)
{
    CQNInd ind;
    for (const CQNExp& line : lines)
        ind.m_aExp.Add(line);
    CQNIndClass().BuildFormulaText(ind);
    return ind.m_strFormula.StdString();
}

TEST(FormulaTextTest, PlainLinesHaveNoSuffix)
{
    // Thickness 1, layer 4 and precision 3 from FormulaLine bring no suffix. Draw type 1 puts a
    // colon after the name, 0 and -1 put an equals sign, and an empty name drops the sign as well.
    EXPECT_EQ("MA5 : MA(C,5); \r\n", FormulaOf({FormulaLine("MA5", "MA(C,5)", 1)}));
    EXPECT_EQ("T = C*2; \r\nC>O; \r\n",
              FormulaOf({FormulaLine("T", "C*2", 0), FormulaLine("", "C>O", 1)}));
    EXPECT_EQ("H = C; \r\n", FormulaOf({FormulaLine("H", "C", -1)}));
}

TEST(FormulaTextTest, EverySuffixInOrder)
{
    // Indexed by draw type: type 2 gives VOLSTICK and type 10 TRIGONLINE, while 1 and 11 give no
    // style. Entry 0 only fills the place the loop skips.
    const char* const styles[] = {"",           "",           ",VOLSTICK",   ",COLORSTICK",
                                  ",STICK",     ",CIRCLEDOT", ",POINTDOT",   ",CROSSDOT",
                                  ",LINESTICK", ",COLOR3D",   ",TRIGONLINE", ""};
    for (short nType = 1; nType <= 11; ++nType)
    {
        CQNExp line = FormulaLine("X", "C", nType);
        line.m_bColor = TRUE;
        // A colour value holds red in its lowest byte, so these parts print as AB2211, blue first.
        line.m_crColor = RGB(0x11, 0x22, 0xAB);
        line.m_nThick = 3;
        line.m_nLayer = 0;
        line.m_nPrecis = 2;
        EXPECT_EQ(std::string("X : C") + styles[nType] +
                      ",COLORAB2211,LINETHICK3,LAYER0,PERCIS2; \r\n",
                  FormulaOf({line}))
            << nType;
    }
}

TEST(FormulaTextTest, RebuiltFormulaWithDrawingFunctionsCompilesAlike)
{
    CQNInd ind;
    ind.m_strName = "TEST";
    ind.m_strParam = "N,1,100,5";
    ind.m_strFormula = "MA1:MA(C,N),COLOR0000FF,LINETHICK2;\r\n"
                       "V:=VOL;\r\n"
                       "DRAWICON(CROSS(C,MA1),L*0.98,1);\r\n"
                       "DRAWTEXT(C>O,H,'阳'),COLORRED,LAYER3;\r\n"
                       "VOL,VOLSTICK";
    CString err;
    int nPos = 0, nLen = 0;
    ASSERT_TRUE(ind.Str2Param(ind.m_strParam, err, nPos, nLen));
    ASSERT_TRUE(ind.Str2Exp(ind.m_strName, err, nPos, nLen)) << err.StdString();
    // BuildFormulaText overwrites m_strFormula, so it works on a copy and ind keeps the first
    // parse for the comparison below.
    CQNInd rebuilt = ind;
    CQNIndClass().BuildFormulaText(rebuilt);
    EXPECT_NE(-1, rebuilt.m_strFormula.Find("DRAWICON(CROSS(C,MA1),L*0.98,1);"));
    ASSERT_TRUE(rebuilt.Str2Exp(rebuilt.m_strName, err, nPos, nLen))
        << err.StdString() << "\n"
        << rebuilt.m_strFormula.StdString();

    ASSERT_EQ(ind.m_aExp.GetSize(), rebuilt.m_aExp.GetSize());
    for (INT_PTR i = 0; i < ind.m_aExp.GetSize(); ++i)
    {
        const CQNExp& a = ind.m_aExp[i];
        const CQNExp& b = rebuilt.m_aExp[i];
        EXPECT_EQ(a.m_strName, b.m_strName);
        EXPECT_EQ(a.m_strExp, b.m_strExp);
        EXPECT_EQ(a.m_nDrawType, b.m_nDrawType);
        EXPECT_EQ(a.m_bColor, b.m_bColor);
        EXPECT_EQ(a.m_crColor, b.m_crColor);
        EXPECT_EQ(a.m_nThick, b.m_nThick);
    }
    ASSERT_EQ(2, rebuilt.m_aDrawFunc.GetSize());
    for (INT_PTR i = 0; i < ind.m_aDrawFunc.GetSize(); ++i)
    {
        EXPECT_EQ(ind.m_aDrawFunc[i].m_nKind, rebuilt.m_aDrawFunc[i].m_nKind);
        EXPECT_EQ(ind.m_aDrawFunc[i].m_strText, rebuilt.m_aDrawFunc[i].m_strText);
        // Compares the number of arguments each function owns, not where they start.
        EXPECT_EQ(ind.m_aDrawFunc[i].m_nEnd - ind.m_aDrawFunc[i].m_nFirst,
                  rebuilt.m_aDrawFunc[i].m_nEnd - rebuilt.m_aDrawFunc[i].m_nFirst);
    }
    EXPECT_EQ(ind.m_aArg.GetSize(), rebuilt.m_aArg.GetSize());
    EXPECT_EQ(ind.m_aArg[3].m_nLayer, rebuilt.m_aArg[3].m_nLayer);
}

} // namespace
