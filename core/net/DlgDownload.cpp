/*
 * Runs a first-in, first-out queue of static-data requests over one network connection and turns
 * their progress reports into a text line and a bar. BeginChain marks a new chain, AddRequest
 * fills the queue, and each SendNextRequest call takes one request off until it finds the queue
 * empty, which ends the chain. Text, range and position are kept here as well as passed on, so the
 * state stays readable with no window attached. The instance and the window factory sit in
 * function-local statics.
 */
#include "core/net/DlgDownload.h"

#include "core/base/Debugger.h"
#include "core/base/ShellServices.h"
#include "core/net/StaticData.h"
#include "platform/wqc/Network.h"

#include <algorithm>
#include <memory>

namespace
{

// The static-data kind of the update package, which shows the dialog even after a hide.
constexpr int kUpdatePackageKind = 4;

std::unique_ptr<CDlgDownload>& DownloadInstanceSlot()
{
    static std::unique_ptr<CDlgDownload> s_pInstance;
    return s_pInstance;
}

DownloadWindowFactory& FactorySlot()
{
    static DownloadWindowFactory s_pFactory = nullptr;
    return s_pFactory;
}

} // namespace

void SetDownloadWindowFactory(DownloadWindowFactory pFactory)
{
    FactorySlot() = pFactory;
}

CDlgDownload* CDlgDownload::GetInstance()
{
    auto& slot = DownloadInstanceSlot();
    if (!slot)
        slot = std::make_unique<CDlgDownload>();
    CDlgDownload* pDialog = slot.get();
    // Tested on each call, so a factory installed after the instance was made, or a window
    // detached since, still leads to a window here.
    if (pDialog->m_pWindow == nullptr && FactorySlot() != nullptr)
        pDialog->m_pWindow = FactorySlot()(pDialog);
    return pDialog;
}

void CDlgDownload::DeleteInstance()
{
    DownloadInstanceSlot().reset();
}

CDlgDownload::~CDlgDownload()
{
    RemoveAllRequest();
    if (IDownloadWindow* pWindow = m_pWindow)
    {
        // Cleared first, so that a DetachWindow call made during DestroyDialog matches nothing.
        m_pWindow = nullptr;
        pWindow->DestroyDialog();
    }
}

void CDlgDownload::DetachWindow(IDownloadWindow* pWindow)
{
    if (m_pWindow == pWindow)
        m_pWindow = nullptr;
}

void CDlgDownload::AddRequest(CDS_StaticData* pRequest)
{
    // A pointer queued twice would be sent or released twice on a single reference.
    if (pRequest == nullptr || std::find(m_queue.begin(), m_queue.end(), pRequest) != m_queue.end())
        return;
    m_queue.push_back(pRequest);
}

void CDlgDownload::RemoveAllRequest()
{
    while (!m_queue.empty())
    {
        CDS_StaticData* pRequest = m_queue.front();
        m_queue.pop_front();
        pRequest->Release();
    }
}

BOOL CDlgDownload::IsShown() const
{
    return m_pWindow ? m_pWindow->IsDialogVisible() : m_bShown;
}

void CDlgDownload::Show(BOOL bShow)
{
    if (bShow != IsShown())
        CDebugger::GetInstance().Log(CDebugger::LEVEL_INFO, "CDlgDownload: %s\r\n",
                                     bShow ? "shown" : "hidden");
    m_bShown = bShow;
    if (bShow)
        m_strText = "数据更新,请稍候...";
    if (m_pWindow)
        m_pWindow->ShowDialog(bShow);
}

void CDlgDownload::SetText(const CString& strText)
{
    m_strText = strText;
    if (m_pWindow)
        m_pWindow->SetDialogText(strText);
}

void CDlgDownload::BeginChain()
{
    m_bChainBegun = TRUE;
    m_bChainEnded = FALSE;
}

void CDlgDownload::SendNextRequest()
{
    if (m_queue.empty())
    {
        m_wPacketID = 0;
        m_bChainEnded = TRUE;
        Show(FALSE);
        return;
    }
    CDS_StaticData* pRequest = m_queue.front();
    m_queue.pop_front();
    // Read before Send, while the queue's reference still holds the request; OnCancel later names
    // the request to the connection by this id.
    m_wPacketID = pRequest->GetRequestPacketID();

    INetwork** ppNetwork = GetDSNetworkSlot();
    if (*ppNetwork == nullptr)
        *ppNetwork = INetwork::CreateNetwork(1);
    if (*ppNetwork == nullptr)
    {
        pRequest->Release();
        m_wPacketID = 0;
        return;
    }
    // The connection adopts the creation reference.
    (*ppNetwork)->Send(pRequest);
    // A reported total is at least 1 once past the guard in OnDownloadProgress, so after this
    // reset the next download's first report counts as new, even 500 of 500 right after another
    // 500 of 500.
    m_nLastReceivedK = m_nLastTotalK = 0;
    if (m_pWindow)
        m_pWindow->TakeFocus();
}

void CDlgDownload::OnDownloadProgress(CDS_StaticData* pRequest, int nReceivedK, int nTotalK)
{
    if (pRequest == nullptr || nTotalK <= 0)
        return;
    if (!(m_pWindow && m_pWindow->IsOpeningWindowUp()) && !IsShown() &&
        (!m_bHiddenByUser || pRequest->m_nType == kUpdatePackageKind))
        Show(TRUE);
    CString strText = m_strText;
    if (nTotalK != m_nLastTotalK || nReceivedK != m_nLastReceivedK)
    {
        m_nLastTotalK = nTotalK;
        m_nLastReceivedK = nReceivedK;
        m_nRange = nTotalK;
        // The stored position stops at the range: 130 of 120 gives 120.
        m_nPos = nReceivedK < nTotalK ? nReceivedK : nTotalK;
        if (m_pWindow)
            m_pWindow->SetProgress(m_nRange, nReceivedK);
        if (nReceivedK >= nTotalK)
        {
            strText = "数据更新完成";
            CDebugger::GetInstance().Log(CDebugger::LEVEL_INFO, "CDlgDownload: %s (%dK)\r\n",
                                         strText.GetString(), nTotalK);
        }
        else
            strText.Format(pRequest->GetProgressText(), nTotalK, nReceivedK);
    }
    SetText(strText);
}

void CDlgDownload::OnHide()
{
    m_bHiddenByUser = TRUE;
    Show(FALSE);
}

void CDlgDownload::OnCancel()
{
    Show(FALSE);
    m_bHiddenByUser = TRUE;
    if (m_wPacketID != 0)
    {
        if (INetwork* pNetwork = *GetDSNetworkSlot())
            pNetwork->RemoveRequest(m_wPacketID);
    }
    // RemoveRequest was given only the id of the request already sent; those still waiting are
    // released here, and the cleared id keeps a second cancel from going to the connection again.
    RemoveAllRequest();
    m_wPacketID = 0;
    m_bChainEnded = TRUE;
}
