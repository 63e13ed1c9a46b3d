// A settings file that cannot be written is said, with the file and the system's reason, once.

#include "app/Harvest.h"
#include "support/RecordingView.h"
#include "support/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

TEST(SettingsNotSaved, IsSaidOnceWithTheReason) {
    TempDir folder;
    QDir().mkpath(folder.file(QStringLiteral("soft.dat")));  // a folder where the file goes
    RecordingView view;
    Harvest harvest(folder.path());
    harvest.SetView(&view);
    harvest.LoadSettingsFile();
    harvest.UpdateSettings([](SettingsBlock& block) { block.saveRules[1].fileSuffix = "x"; });
    const QStringList messages =
        view.EventsStartingWith(QStringLiteral("message: 提示: 设置无法保存："));
    ASSERT_EQ(messages.size(), 1) << view.Events().join(u'\n').toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("soft.dat: "))) << messages[0].toStdString();
    EXPECT_EQ(harvest.Settings().saveRules[1].fileSuffix, QStringLiteral("x"));  // kept in memory
}

}  // namespace
