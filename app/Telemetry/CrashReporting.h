#pragma once

#include "Error.h"

namespace pinora {

class TelemetryReporter;

// The only way the program talks to a crash reporter. Collection is switched on only when
// asked, and never with a user identifier; a non-fatal error goes as its bare domain and
// code with one "context" entry naming the operation, nothing else of it.
namespace CrashReporting {

// With true: collection on, then no user identifier. With false: no call at all.
void configure(bool enabled);

// `context` is one of the fixed operation labels ("clip_store.open", "clip_store.reset",
// "usage_ledger.ingest"); the error's message never leaves this function.
void record(const Error& error, const char* context);

} // namespace CrashReporting

// The same switch for the analytics reporter.
namespace AnalyticsService {
void configure(bool enabled);
} // namespace AnalyticsService

namespace Telemetry {
// The reporter behind both namespaces: the log unless replaced (tests). Not owned; the
// replacement must outlive its use. nullptr puts the log back.
void setReporter(TelemetryReporter* reporter);
TelemetryReporter& reporter();
} // namespace Telemetry

} // namespace pinora
