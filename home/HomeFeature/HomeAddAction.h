#pragma once

#include "CaptureSnapshot.h"

#include <variant>

namespace pinora {

struct AppAction;

// What was dropped on the window, read when the drop happened.
struct DroppedContent {
    ClipboardCapture::Snapshot snapshot;
};

// The home screen's content actions; every one runs through HomeScreen::perform.
struct HomeAddAction {
    enum class Kind { drop, paste, newText, newImage, newScan };

    Kind kind = Kind::paste;
    // For drop only.
    DroppedContent content;

    static HomeAddAction of(Kind kind) { return {kind, {}}; }
    static HomeAddAction drop(DroppedContent content) { return {Kind::drop, std::move(content)}; }
};

} // namespace pinora
