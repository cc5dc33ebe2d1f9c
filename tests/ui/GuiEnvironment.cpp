// The controls need the process's Qt application to be a GUI application before any test.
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
