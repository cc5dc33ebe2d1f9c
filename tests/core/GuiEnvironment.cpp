// This program mixes tests of window code with tests of network code. The window layer needs
// the process's Qt application to be a GUI application, while the network layer makes a plain
// event-loop application when none exists; so the GUI one is made first, before any test.
#include "platform/win/user/GuiApplication.h"

#include <gtest/gtest.h>

namespace
{

class GuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { pelvar::EnsureGuiApplication(); }
};

const ::testing::Environment* const g_guiEnvironment =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

} // namespace
