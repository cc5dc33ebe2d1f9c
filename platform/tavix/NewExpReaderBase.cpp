/*
 * Gives the default answers of a reader that knows no goods and no other indicators, and checks a
 * single statement by compiling it behind the indicator's own lines. The compiled program is
 * dropped at the end of the check. Only the expression text goes into the caller's line, and only
 * once everything has passed.
 */
#include "platform/tavix/NewExpReaderBase.h"

#include "platform/tavix/Program.h"
#include "platform/tavix/QNIndBase.h"
#include "platform/tavix/Syntax.h"

CNewExpReaderBase::~CNewExpReaderBase() = default;

int CNewExpReaderBase::IsGoodsValid(int)
{
    return 0;
}

CQNIndBase* CNewExpReaderBase::NewIndicator(LPCSTR)
{
    return nullptr;
}

int CNewExpReaderBase::CheckExp(LPCSTR szStatement, CQNIndBase* pInd, CQNExp* pExp, double dInvalid,
                                int nFlag, CString* pstrError)
{
    if (!pInd || !szStatement)
    {
        if (pstrError)
            *pstrError = "没有要检查的指标或语句";
        return 1;
    }
    std::string src = szStatement;
    std::string exprText;
    try
    {
        tavix::CompileContext ctx = pInd->MakeCompileContext();
        // Lets two of the indicator's lines share a name; otherwise AddLine would refuse the
        // second and the check would fail before reaching the statement.
        ctx.allowRedefine = true;
        tavix::Compiler compiler(ctx);
        // The lines go in first and in order, because later lines and the statement look their
        // names up in this compiler.
        for (const CQNExp& e : pInd->m_aExp)
        {
            tavix::NodePtr node = tavix::ParseExpression(e.m_strExp.View());
            compiler.AddLine(e.m_strName.StdString(), e.m_strExp.StdString(), *node);
        }
        auto statements =
            tavix::ParseFormula(src, [&](const std::string& key) { return compiler.IsKnown(key); });
        if (statements.size() != 1)
            throw tavix::FormulaError(statements.empty() ? "缺少表达式" : "只能有一个语句",
                                      statements.size() > 1 ? statements[1].pos
                                                            : tavix::SourcePos{},
                                      static_cast<int>(src.size()));
        tavix::Statement& st = statements[0];
        if (st.drawKind >= 0)
            throw tavix::FormulaError("绘图函数不能作为条件", st.expr->pos, st.expr->end);
        // With an empty name the statement is compiled but never entered in the name table, so it
        // cannot clash with a line.
        compiler.AddLine("", st.exprText, *st.expr);
        exprText = st.exprText;
    }
    catch (const tavix::FormulaError& e)
    {
        if (pstrError)
            *pstrError = CString(e.Describe());
        return 1;
    }
    if (nFlag && pExp)
    {
        pExp->SetExp(CString(exprText));
        pExp->m_dInvalid = dInvalid;
        pExp->ClearValues();
    }
    return 0;
}
