#pragma once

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

// "show", "sign_out" or "quit"; any other id is ignored.
void handle_tray_menu_choice(AppContext& context, std::string_view item_id);

}  // namespace corvane
