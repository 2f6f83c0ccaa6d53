/*
 * Points XDG_CONFIG_HOME at a temporary directory and checks that SettingsDir gives a path below
 * it, ending in a slash.
 */
#include "platform/settingsdir.h"

#include <QOperatingSystemVersion>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(SettingsDirectory, IsThePerUserConfigurationLocation) {
    if (QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows)
        GTEST_SKIP() << "Windows keeps its fixed settings directory";
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());

    const std::string dir = SettingsDir();

    // Put back before the check, so a failure leaves the environment as it was; a variable that
    // was unset does not become an empty one.
    if (wasSet)
        qputenv("XDG_CONFIG_HOME", saved);
    else
        qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(dir, config.path().toStdString() + "/veskhandler/");
}

} // namespace
} // namespace vesk
