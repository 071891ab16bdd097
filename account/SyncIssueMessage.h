#pragma once

#include <QString>

#include <optional>

namespace pinora::SyncIssueMessage {

// The sentence for a sync error code; an unknown code, or none, gets the generic one.
// Codes are compared exactly, letter case included.
QString message(const std::optional<QString>& code);

// As message, but an unknown code adds a line naming it, for a problem report.
QString detailedMessage(const std::optional<QString>& code);

} // namespace pinora::SyncIssueMessage
