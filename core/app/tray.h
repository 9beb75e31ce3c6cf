#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/app_context.h"

namespace corvane {

enum class MouseButton { Left, Right, Middle };
enum class ButtonState { Up, Down };

struct TrayIconEvent {
    enum class Kind { Click, DoubleClick, Enter, Move, Leave };
    Kind kind = Kind::Click;
    MouseButton button = MouseButton::Left;
    ButtonState state = ButtonState::Up;
};

// Only a released left click brings the window forward.
void handle_tray_icon_event(AppHandle& app, const TrayIconEvent& event);

// "show", "sign_out", "quit", "pause_watching", "resume_watching",
// "pause_uploads" or "resume_uploads"; any other id is ignored.
void handle_tray_menu_choice(AppContext& context, std::string_view item_id);

// The tray menu's entries for watched folders: a line that says how many
// there are ("Watching 2 folders", "Watching paused: 2 folders"), and the
// choice that pauses or resumes watching. None while no folder is watched
// (nobody signed in, or no folder chosen).
struct WatchingMenu {
    std::string label;
    std::string choice_text;  // "Pause watching" or "Resume watching"
    std::string choice_id;    // "pause_watching" or "resume_watching"

    bool operator==(const WatchingMenu&) const = default;
};

std::optional<WatchingMenu> watching_menu(const WatchingSummary& summary);

// The tray menu's choice that pauses or resumes the page's batch; none while
// no batch runs.
struct UploadBatchMenu {
    std::string choice_text;  // "Pause uploads" or "Resume uploads"
    std::string choice_id;    // "pause_uploads" or "resume_uploads"

    bool operator==(const UploadBatchMenu&) const = default;
};

std::optional<UploadBatchMenu> upload_batch_menu(UploadBatchState state);

}  // namespace corvane
