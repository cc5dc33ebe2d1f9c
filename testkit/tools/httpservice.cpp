// httpservice: the test kit's HTTP service as a program. Usage: httpservice [--port N]
#include "testkit/CloudPages.h"
#include "testkit/HttpService.h"
#include "testkit/IndexReportPages.h"
#include "testkit/LoginPages.h"
#include "testkit/MLXTipPages.h"
#include "testkit/UserCenterPages.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    int port = 0;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc)
            port = std::atoi(argv[++i]);
        else
        {
            std::fprintf(stderr, "usage: %s [--port N]\n", argv[0]);
            return 2;
        }
    }
    if (port < 0 || port > 65535)
    {
        std::fprintf(stderr, "bad port %d\n", port);
        return 2;
    }
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    testkit::HttpService service;
    testkit::AddLoginPages(service);
    testkit::AddUserCenterPages(service);
    testkit::AddIndexReportPages(service);
    testkit::AddMLXTipPages(service);
    testkit::AddCloudPages(service);
    if (!service.Start(static_cast<uint16_t>(port)))
    {
        std::fprintf(stderr, "cannot listen on port %d\n", port);
        return 1;
    }
    std::printf("httpservice listening on %s\n", service.BaseUrl().c_str());
    std::fflush(stdout);
    int sig = 0;
    sigwait(&signals, &sig);
    service.Stop();
    return 0;
}
