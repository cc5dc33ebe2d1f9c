// quoteserver: the test kit's quote server as a program. Usage: quoteserver [--port N]
#include "testkit/LoginService.h"
#include "testkit/QuoteServer.h"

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
    pthread_sigmask(SIG_BLOCK, &signals, nullptr); // the server thread inherits the mask

    testkit::QuoteServer server;
    // Load balance and data server in one: the load-balance login names this very server.
    testkit::LoginService logins(server);
    if (!server.Start(static_cast<uint16_t>(port)))
        return 1;
    std::printf("quoteserver listening on 127.0.0.1:%u\n", server.Port());
    std::fflush(stdout);
    int sig = 0;
    sigwait(&signals, &sig);
    server.Stop();
    return 0;
}
