/*
 * Builds the tray icon's menu and passes choices and clicks to `Application`. The constructor
 * creates all entries once, in display order; `show_watching` and `show_upload_batch` later
 * reword, show or hide them as state changes. The choice ids they store are what a click on those
 * entries sends.
 */
#include "desktop/tray.h"

#include "log/log.h"

namespace corvane::shell {

std::optional<TrayIconEvent> tray_icon_event_for(QSystemTrayIcon::ActivationReason reason) {
    using Kind = TrayIconEvent::Kind;
    switch (reason) {
        case QSystemTrayIcon::Trigger:
            // Qt's activation reasons don't tell press from release, so each event is reported
            // with the button up.
            return TrayIconEvent{Kind::Click, MouseButton::Left, ButtonState::Up};
        case QSystemTrayIcon::Context:
            return TrayIconEvent{Kind::Click, MouseButton::Right, ButtonState::Up};
        case QSystemTrayIcon::MiddleClick:
            return TrayIconEvent{Kind::Click, MouseButton::Middle, ButtonState::Up};
        case QSystemTrayIcon::DoubleClick:
            return TrayIconEvent{Kind::DoubleClick, MouseButton::Left, ButtonState::Up};
        case QSystemTrayIcon::Unknown:
            break;
    }
    return std::nullopt;
}

Tray::Tray(Application& application, const QIcon& icon, QObject* parent) : QObject(parent), icon_(icon) {
    // Keeps the `item_id` pointer, not a copy of the text, so pass string literals. `application`
    // is held by reference and must outlive the tray.
    const auto add_choice = [this, &application](const QString& text, const char* item_id) {
        connect(menu_.addAction(text), &QAction::triggered, this,
                [&application, item_id] { application.on_tray_menu_choice(item_id); });
    };
    add_choice(QStringLiteral("Show Window"), "show");
    menu_.addSeparator();
    batch_choice_ = menu_.addAction(QString());
    // The id is read at the time of the click, so this one connection serves whichever choice the
    // entry currently offers.
    connect(batch_choice_, &QAction::triggered, this,
            [this, &application] { application.on_tray_menu_choice(batch_choice_id_); });
    batch_separator_ = menu_.addSeparator();
    // A tray is made once the page has loaded, before it can start a batch.
    show_upload_batch(UploadBatchState::Idle);
    watching_label_ = menu_.addAction(QString());
    // Disabled because it only states what is watched and has nothing to invoke.
    watching_label_->setEnabled(false);
    watching_choice_ = menu_.addAction(QString());
    connect(watching_choice_, &QAction::triggered, this,
            [this, &application] { application.on_tray_menu_choice(watching_choice_id_); });
    watching_separator_ = menu_.addSeparator();
    // Must come after the three watching actions exist, as it dereferences each of them. It sets
    // their first texts from the current state, since watching may already be on.
    show_watching(application.watching().summary());
    add_choice(QStringLiteral("Sign Out"), "sign_out");
    add_choice(QStringLiteral("Quit"), "quit");

    icon_.setToolTip(QStringLiteral("Corvane"));
    // The icon doesn't own the menu. `menu_` is declared before `icon_`, so the icon is destroyed
    // first and never points to a dead menu.
    icon_.setContextMenu(&menu_);
    connect(&icon_, &QSystemTrayIcon::activated, this, [&application](QSystemTrayIcon::ActivationReason reason) {
        if (const auto event = tray_icon_event_for(reason)) application.on_tray_icon_event(*event);
    });
    // Without a tray host (a bare X server, some desktops) the window alone
    // carries the app; the icon appears if a host turns up later.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) log::warn("tray_host_unavailable");
    icon_.show();
}

void Tray::show_watching(const WatchingSummary& summary) {
    const std::optional<WatchingMenu> entries = watching_menu(summary);
    // The separator hides with its entries, so two separators never stand together.
    for (QAction* action : {watching_label_, watching_choice_, watching_separator_}) action->setVisible(entries.has_value());
    if (!entries) return;
    watching_label_->setText(QString::fromStdString(entries->label));
    watching_choice_->setText(QString::fromStdString(entries->choice_text));
    watching_choice_id_ = entries->choice_id;
}

void Tray::show_upload_batch(UploadBatchState state) {
    const std::optional<UploadBatchMenu> entry = upload_batch_menu(state);
    for (QAction* action : {batch_choice_, batch_separator_}) action->setVisible(entry.has_value());
    // With no entry the old text and id remain, unreachable while the action is hidden, until the
    // next state with an entry replaces them.
    if (!entry) return;
    batch_choice_->setText(QString::fromStdString(entry->choice_text));
    batch_choice_id_ = entry->choice_id;
}

}  // namespace corvane::shell
