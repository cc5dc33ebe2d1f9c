// Tallyr: the usage-record uploader (tallyr/TallyrApp.h).
#include "tallyr/TallyrApp.h"

namespace
{
CTallyrApp theApp;
} // namespace

int main(int argc, char** argv)
{
    theApp.SetArguments(std::vector<std::string>(argv, argv + argc));
    return AfxWinMain();
}
