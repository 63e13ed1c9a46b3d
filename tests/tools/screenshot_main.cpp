// Renders the main window for the README and docs/: starts the fake service, lists the demo
// forum through http_proxy and saves the window listed, with the find bar open, while it
// downloads, in the preview layout with covers of many shapes, and a message box, as PNG
// pictures in the folder given.

#include "fakeservice/FakeService.h"
#include "gui/AppLook.h"
#include "gui/ComboBox2.h"
#include "gui/MyGridCtrl.h"
#include "gui/QuorvixDlg.h"
#include "net/NetworkThread.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

bool WaitFor(const std::function<bool()>& condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return condition();
}

bool Save(QWidget& widget, const QString& folder, const char* name) {
    QCoreApplication::processEvents();
    const QString path = folder + QLatin1Char('/') + QLatin1String(name);
    if (!widget.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("wrote %s\n", qPrintable(path));
    return true;
}

// A cover picture of the size: a sky, a hill and a sun, so that a squashed one shows.
QByteArray CoverPicture(QSize size, const QColor& sky, const QColor& ground) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, size.height());
    gradient.setColorAt(0, sky);
    gradient.setColorAt(1, sky.lighter(160));
    painter.fillRect(image.rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const int side = std::min(size.width(), size.height());
    painter.setBrush(QColor(255, 214, 64));
    painter.drawEllipse(QPoint(size.width() * 3 / 4, size.height() / 3), side / 6, side / 6);
    painter.setBrush(ground);
    painter.drawEllipse(
        QRect(-size.width() / 4, size.height() * 2 / 3, size.width() * 3 / 2, size.height()));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The covers of the listed albums answer with pictures of many shapes: wide, tall, square.
void OfferCovers(FakeService& service, const AlbumList& albums) {
    const QSize shapes[] = {{400, 150}, {150, 400}, {300, 300}, {640, 180},
                            {240, 320}, {400, 300}, {120, 400}, {500, 200}};
    const QColor skies[] = {QColor(70, 130, 200), QColor(120, 80, 170), QColor(40, 160, 170),
                            QColor(230, 120, 60)};
    for (int i = 0; i < albums.size(); ++i) {
        const QString cover = albums.at(i).strCover;
        const QString file = cover.mid(cover.lastIndexOf(u'/') + 1);  // "cover1001.jpg"
        service.overrideNext({FakePathKind::ForumPicture,
                              file.toUtf8(),
                              200,
                              1,
                              {},
                              FakeFault::None,
                              "image/png",
                              CoverPicture(shapes[i % 8], skies[i % 4], QColor(60, 140, 70))});
    }
}

}  // namespace

int main(int argc, char** argv) {
    const QTemporaryDir cache;  // covers fetched here are the fake service's, never kept
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ApplyAppLook(app);
    if (argc != 2) {
        std::fprintf(stderr, "usage: quorvix-screenshot FOLDER\n");
        return 1;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    NetworkScope network;
    FakeService service;
    HttpProxyGuard proxy(service);
    QTemporaryDir settings;
    StartOptions options;
    options.settingsDir = settings.path();
    options.readClipboard = false;
    CQuorvixDlg window(options);
    if (!WaitFor([&] { return window.harvest().bReady.load() == 1; })) {
        return 1;
    }
    window.resize(960, 560);
    window.SetAddressText(QStringLiteral("http://tieba.baidu.com/photo/g?kw=demo"));
    window.OnGetAlbums();
    auto* status1 = window.findChild<QLabel*>(QStringLiteral("label1009"));
    auto* status2 = window.findChild<QLabel*>(QStringLiteral("label1006"));
    if (!WaitFor([&] { return status1->text().startsWith(QStringLiteral("获取相册列表完成")); })) {
        return 1;
    }
    window.grid()->SelectRowAndScroll(2);
    if (!Save(window, folder, "main-window.png")) {
        return 1;
    }

    // The find bar, docked below the grid, with a match found.
    window.OnFind();
    window.findChild<QLineEdit*>(QStringLiteral("edit1639"))->setText(QStringLiteral("旅行"));
    window.grid()->ClearSelection();
    window.findChild<QPushButton*>(QStringLiteral("button1006"))->click();
    if (!Save(window, folder, "find-bar.png")) {
        return 1;
    }
    window.findChild<QPushButton*>(QStringLiteral("button1699"))->click();

    // A download caught half way: pictures are answered slowly.
    FakeOptions slow = service.options();
    slow.latencyMs = 150;
    service.setOptions(slow);
    window.grid()->SelectRowAndScroll(8);  // 大相册, 250 pictures
    window.findChild<CComboBox2*>(QStringLiteral("combo1000"))->setEditText(settings.path());
    window.OnDownload();
    if (!WaitFor([&] { return status2->text().startsWith(QStringLiteral("已下载4")); }) ||
        !Save(window, folder, "downloading.png")) {
        return 1;
    }
    window.OnDownload();  // stop
    WaitFor([&] { return window.harvest().jobState.load() == JOB_IDLE; });

    // The preview layout: covers of every shape keep it inside their cells.
    slow.latencyMs = 0;
    service.setOptions(slow);
    OfferCovers(service, window.harvest().albums);
    window.findChild<QCheckBox*>(QStringLiteral("check1014"))->click();
    if (!WaitFor([&] { return window.modeState() == MODE_IDLE; }) ||
        !Save(window, folder, "preview.png")) {
        return 1;
    }

    QMessageBox box(QMessageBox::Question, QStringLiteral("提示"),
                    QStringLiteral("模式转换未完成,是否中断?"), QMessageBox::Yes | QMessageBox::No,
                    &window);
    box.show();
    if (!Save(box, folder, "message-box.png")) {
        return 1;
    }
    box.close();
    window.close();
    return 0;
}
