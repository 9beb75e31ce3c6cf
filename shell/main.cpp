// corvane: the desktop app. One window showing the embedded page, a tray
// icon, and the core behind both.
#include <QApplication>
#include <QDBusConnection>
#include <QQuickWindow>
#include <QDir>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScriptCollection>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/application.h"
#include "app/xdg_autostart.h"
#include "bridge/bridge_script.h"
#include "bridge/page_bridge.h"
#include "config/build_config.h"
#include "desktop/batch_notice.h"
#include "desktop/file_drop_filter.h"
#include "desktop/file_manager.h"
#include "desktop/file_open_events.h"
#include "desktop/launch_arguments.h"
#include "desktop/single_instance.h"
#include "desktop/tray.h"
#include "desktop/window_attention_watch.h"
#include "log/file_logging.h"
#include "log/log.h"
#include "page/app_page.h"
#include "page/page_scheme.h"
#include "page/page_timer_flags.h"
#include "page/remote_debugging.h"
#include "services/keychain/platform_credential_store.h"
#include "window/app_view.h"
#include "window/app_window.h"
#include "window/shell_app_handle.h"
#include "window/window_requests.h"

namespace {

using namespace corvane;
using namespace corvane::shell;

[[noreturn]] void fail_start(const QString& message) {
    log::warn("startup_failed", {{"error", message.toStdString()}});
    log::flush_file_logging();
    std::fprintf(stderr, "Corvane could not start: %s\n", qUtf8Printable(message));
    std::_Exit(1);
}

// Drags of files over the window reach the page as the shell's own events.
void forward_drops(FileDropFilter& drops, PageBridge& bridge) {
    QObject::connect(&drops, &FileDropFilter::dragEntered, &bridge,
                     [&bridge] { bridge.deliver(QStringLiteral("drag-enter"), nullptr); });
    QObject::connect(&drops, &FileDropFilter::dragMoved, &bridge,
                     [&bridge] { bridge.deliver(QStringLiteral("drag-over"), nullptr); });
    QObject::connect(&drops, &FileDropFilter::dragLeft, &bridge,
                     [&bridge] { bridge.deliver(QStringLiteral("drag-leave"), nullptr); });
    QObject::connect(&drops, &FileDropFilter::dropped, &bridge, [&bridge](const QStringList& paths) {
        Json payload_paths = Json::array();
        for (const QString& path : paths) payload_paths.push_back(path.toStdString());
        bridge.deliver(QStringLiteral("drag-drop"), Json{{"paths", payload_paths}});
    });
}

// The core's state, with the autostart entry naming this program.
AppState state_starting_at_login_as(const QString& program) {
    AppState state = make_default_state();
    if (const auto directory = autostart_directory(log::process_environment)) {
        state.login_item = std::make_shared<XdgAutostart>(*directory, program.toStdString());
    }
    return state;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Before the log and Qt: a mistyped option must not open a window.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(QString::fromLocal8Bit(argv[i]));
    const LaunchRequest launch = read_launch_arguments(arguments);
    if (const std::optional<int> status = answer_without_window(launch)) return *status;

    if (auto started = log::start_file_logging(log::log_directory()); !started) {
        std::fprintf(stderr, "%s\n", started.error().c_str());
        return 1;
    }

    apply_remote_debugging_rule(argc, argv);
    register_page_scheme();
    keep_page_timers_exact();
    // One simple page needs no GPU: drawn in software, the first frame no
    // longer waits on a shader compiler (with a software OpenGL that held the
    // UI thread, and every answer to the page, for half a second) and no GL
    // context is kept.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication qt(argc, argv);
    QApplication::setApplicationName(QStringLiteral("corvane"));
    QApplication::setApplicationDisplayName(QString::fromLatin1(config::kProductName));
    QApplication::setApplicationVersion(QString::fromLatin1(config::kVersion));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(config::kAppIdentifier));
    const QIcon app_icon(QStringLiteral(":/resources/corvane.png"));
    QApplication::setWindowIcon(app_icon);
    // Only the core ends the app: closing the window may just hide it.
    QApplication::setQuitOnLastWindowClosed(false);

    const std::vector<std::string> launch_urls = opened_urls_from_files(launch.files, QDir::current());
    SingleInstance instance(SingleInstance::default_server_name());
    if (instance.claim(launch_urls) == SingleInstance::Role::HandedOver) {
        log::flush_file_logging();
        return 0;
    }

    // Off the record: the page keeps nothing on disk, as it has nothing to keep.
    auto* profile = new QWebEngineProfile(&qt);
    profile->installUrlSchemeHandler(kPageScheme, new PageSchemeHandler(profile));
    auto script = bridge_script();
    if (!script) fail_start(script.error());
    profile->scripts()->insert(*script);

    auto* view = new AppView;
    auto* page = new AppPage(profile, view);
    view->setPage(page);
    AppWindow window(view);

    WindowRequests window_requests(window);
    ShellAppHandle handle(window_requests);
    const std::unique_ptr<CredentialStore> credentials = make_platform_credential_store();
    Application application(handle, *credentials, state_starting_at_login_as(QApplication::applicationFilePath()));

    PageBridge bridge(application.dispatcher(), &window, [page] { return page->url(); });
    QObject::connect(&handle, &ShellAppHandle::eventEmitted, &bridge, &PageBridge::eventEmitted);
    auto* channel = new QWebChannel(page);
    channel->registerObject(QString::fromLatin1(kBridgeObjectName), &bridge);
    page->setWebChannel(channel);

    auto* drops = new FileDropFilter(view);
    drops->watch(view);
    forward_drops(*drops, bridge);
    auto* attention = new WindowAttentionWatch(window);
    QObject::connect(drops, &FileDropFilter::dropped, attention, &WindowAttentionWatch::files_dropped);

    QObject::connect(&window, &AppWindow::closeRequested, &window, [&application] { application.on_close_requested(); });
    page->load(page_url(QStringLiteral("/index.html")));
    // Started at login: the tray icon (made once the page has loaded) is
    // the way to the window.
    if (!launch.hidden) window.show();

    // The page's files are served on this thread, and the icon is of no use
    // before there is a page to bring forward: it waits for the first load,
    // and so does the notice of a batch that ends unseen, which speaks
    // through it.
    std::unique_ptr<Tray> tray;
    std::unique_ptr<BatchNotice> batch_notice;
    QObject::connect(
        page, &QWebEnginePage::loadFinished, &window,
        [&tray, &batch_notice, &application, &app_icon, attention, &handle](bool ok) {
            log::info("page_loaded", {{"ok", ok ? "true" : "false"}});
            tray = std::make_unique<Tray>(application, app_icon);
            batch_notice =
                std::make_unique<BatchNotice>(tray->icon(), *attention, QDBusConnection::sessionBus(), handle);
        },
        Qt::SingleShotConnection);
    // The tray reads how watching stands when it is made, and is told of
    // each change after.
    QObject::connect(&handle, &ShellAppHandle::watchingChanged, &window, [&tray](qulonglong folders, bool paused) {
        if (tray) tray->show_watching(WatchingSummary{static_cast<std::size_t>(folders), paused});
    });
    QObject::connect(&handle, &ShellAppHandle::uploadBatchChanged, &window, [&tray](int state) {
        if (tray) tray->show_upload_batch(static_cast<UploadBatchState>(state));
    });
    QObject::connect(&handle, &ShellAppHandle::noticeRequested, &window, [&batch_notice](const QString& message) {
        if (batch_notice) batch_notice->show_unless_seen(message);
    });

    auto* file_manager = new FileManager(QDBusConnection::sessionBus(), &window);
    QObject::connect(&handle, &ShellAppHandle::showInFolderRequested, file_manager, &FileManager::show_selected);

    QObject::connect(&instance, &SingleInstance::launched, &window,
                     [&application, &handle](const std::vector<std::string>& urls) {
                         if (urls.empty()) return bring_main_window_forward(handle);
                         application.on_opened_urls(urls);
                     });
    if (!launch_urls.empty()) application.on_opened_urls(launch_urls);
    auto* file_open_events = new FileOpenEvents(&qt);
    qt.installEventFilter(file_open_events);
    QObject::connect(file_open_events, &FileOpenEvents::opened, &window,
                     [&application](const std::string& url) { application.on_opened_urls({url}); });

    const int code = qt.exec();
    // As on every way out: commands still running are abandoned, not awaited.
    log::flush_file_logging();
    std::_Exit(code);
}
