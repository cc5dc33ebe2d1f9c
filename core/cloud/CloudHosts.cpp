/*
 * Returns the cloud hosts through ReadWebHost, passing a setting key and a default.
 */
#include "core/cloud/CloudHosts.h"

#include "core/base/WebSettings.h"

CString GetCloudPortalHost()
{
    return ReadWebHost("CloudPortalHost", "http://cloud.ubpelvar.com");
}

CString GetStockServiceHost()
{
    return ReadWebHost("StockServiceHost", "http://pstock.ubpelvar.com");
}
