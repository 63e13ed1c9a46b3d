// Requests as a script can make them gentle and its own: a rate limit for all transfers
// together, a pause between two requests to one host, a proxy and an agent text of the run's.

#include "fakeservice/FakeService.h"
#include "support/CliRun.h"
#include "support/TempDir.h"
#include "support/TestTls.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

class PoliteRequests : public ::testing::Test {
protected:
    QStringList Download(const QString& forum, const QStringList& extra) const {
        return QStringList{QStringLiteral("download"),
                           QStringLiteral("http://tieba.baidu.com/photo/g?kw=") + forum,
                           QStringLiteral("--save"),
                           save.path(),
                           QStringLiteral("--settings-dir"),
                           settings.path()} +
               extra;
    }
    // When the requests to the host arrived, in order.
    static std::vector<Clock::time_point> Arrivals(FakeService& service, const char* host) {
        std::vector<Clock::time_point> times;
        for (const HttpRequest& request : service.server().requests()) {
            if (request.host == host) {
                times.push_back(request.arrived);
            }
        }
        std::sort(times.begin(), times.end());
        return times;
    }

    TempDir settings;
    TempDir save;
};

// 12 pictures of 256 KiB through 4 transfers at 1 MiB/s together: three seconds from the first
// picture request to the last byte written, within 10 %.
TEST_F(PoliteRequests, LimitRateHoldsForAllTransfersTogether) {
    FakeOptions options;
    options.pictureBytes = 256 * 1024;
    FakeService service(options);
    const CliResult result = RunCli(
        Download(QStringLiteral("gen-1x12"), {QStringLiteral("--limit-rate"), QStringLiteral("1M"),
                                              QStringLiteral("--threads"), QStringLiteral("4")}),
        service.proxyUrl());
    ASSERT_EQ(result.exitCode, 0) << result.err.constData();
    const std::vector<Clock::time_point> pictures = Arrivals(service, "imgsrc.baidu.com");
    ASSERT_EQ(pictures.size(), 12u);
    // The last byte: the newest picture file's time (the program's own start and end, slow
    // under sanitizers, stay out), on the steady clock.
    QDateTime lastWrite;
    QDirIterator files(save.path(), {QStringLiteral("*.jpg")}, QDir::Files,
                       QDirIterator::Subdirectories);
    int count = 0;
    while (files.hasNext()) {
        lastWrite = std::max(lastWrite, QFileInfo(files.next()).lastModified());
        ++count;
    }
    ASSERT_EQ(count, 12);
    const auto sinceWrite =
        std::chrono::milliseconds(lastWrite.msecsTo(QDateTime::currentDateTime()));
    const double seconds =
        std::chrono::duration<double>(Clock::now() - sinceWrite - pictures.front()).count();
    const double rate = 12.0 * 256 * 1024 / seconds / (1024 * 1024);
    EXPECT_NEAR(rate, 1.0, 0.1) << seconds << " s";
}

// Two requests to one host start at least the pause apart, pages and pictures alike.
TEST_F(PoliteRequests, SleepRequestPausesBetweenRequestsToOneHost) {
    FakeService service;
    const CliResult result =
        RunCli(Download(QStringLiteral("gen-1x4"),
                        {QStringLiteral("--sleep-request"), QStringLiteral("0.4")}),
               service.proxyUrl());
    ASSERT_EQ(result.exitCode, 0) << result.err.constData();
    const auto gaps = [](const std::vector<Clock::time_point>& times) {
        std::vector<double> seconds;
        for (size_t i = 1; i < times.size(); ++i) {
            seconds.push_back(std::chrono::duration<double>(times[i] - times[i - 1]).count());
        }
        return seconds;
    };
    const std::vector<double> pictures = gaps(Arrivals(service, "imgsrc.baidu.com"));
    ASSERT_EQ(pictures.size(), 3u);
    for (const double gap : pictures) {
        EXPECT_GE(gap, 0.36);
    }
    // The pages come through TLS tunnels: the first one's handshake may eat into its pause.
    const std::vector<double> pages = gaps(Arrivals(service, "tieba.baidu.com"));
    ASSERT_GE(pages.size(), 1u);
    for (const double gap : pages) {
        EXPECT_GE(gap, 0.2);
    }
}

// --proxy takes every request, whatever the environment names; --user-agent is the agent text
// of every one.
TEST_F(PoliteRequests, ProxyAndAgentOfTheRun) {
    FakeService service;
    CliRunOptions trusted;  // the environment's proxies lead nowhere
    trusted.environment << QStringLiteral("QUORVIX_CA_BUNDLE=") + TestCaBundleFile();
    const QStringList one = {QStringLiteral("--albums"), QStringLiteral("1"),
                             QStringLiteral("--retries"), QStringLiteral("0")};
    const CliResult nowhere = RunCliWith(Download(QStringLiteral("demo"), one), QString(), trusted);
    EXPECT_EQ(nowhere.exitCode, 4) << nowhere.err.constData();
    EXPECT_EQ(service.totalRequests(), 0);
    const CliResult through =
        RunCliWith(Download(QStringLiteral("demo"),
                            one + QStringList{QStringLiteral("--proxy"), service.proxyUrl(),
                                              QStringLiteral("--user-agent"),
                                              QStringLiteral("Quorvix-Test/1")}),
                   QString(), trusted);
    ASSERT_EQ(through.exitCode, 0) << through.err.constData();
    EXPECT_EQ(service.requestCount(FakePathKind::ForumPicture), 3);
    for (const HttpRequest& request : service.server().requests()) {
        EXPECT_EQ(request.header("User-Agent"), "Quorvix-Test/1") << request.address().constData();
    }
}

}  // namespace
