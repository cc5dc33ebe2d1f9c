// WqBrowser: the page window of a custom web tab (wqbrowser/WqMutiWebApp.h).
#include "wqbrowser/WqMutiWebApp.h"

namespace
{
CWqMutiWebApp theApp;
} // namespace

int main(int argc, char** argv)
{
    theApp.SetArguments(std::vector<std::string>(argv, argv + argc));
    return AfxWinMain();
}
