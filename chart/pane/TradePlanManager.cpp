/*
 * Holds saved plans by goods and one draft in a single process-wide object.
 */
#include "chart/pane/TradePlanManager.h"

CTradePlanManager* CTradePlanManager::GetInstance()
{
    static CTradePlanManager s_manager;
    return &s_manager;
}

int CTradePlanManager::GetActivePlan(DWORD dwGoodsID, CTradePlanData& plan) const
{
    auto it = m_plans.find(dwGoodsID);
    // A missing or inactive plan returns 0 and leaves the caller's plan untouched, so check the
    // result before reading it.
    if (it == m_plans.end() || !it->second.m_bActive)
        return 0;
    plan = it->second;
    return 1;
}

void CTradePlanManager::SetPlan(const CTradePlanData& plan)
{
    if (plan.m_dwGoodsID != 0)
        m_plans[plan.m_dwGoodsID] = plan;
}

void CTradePlanManager::RemovePlans()
{
    m_plans.clear();
}

void CTradePlanManager::SetDraftPlan(const CTradePlanData& plan)
{
    if (plan.m_dwGoodsID != 0)
        m_draft = plan;
}
