#pragma once

// The test programs' guard against long SQLite statements on the GUI thread.
namespace pinora::testing {

// Makes a SQLite statement, or one step of it, that does more than a frame's work on the GUI
// thread (GuiThreadGuard::StatementWatch) fail the running test with its SQL and the caller's
// stack. A fixture that fills a store on purpose opts out with GuiThreadGuard::AllowLongStatements.
void failTestsOnLongGuiStatements();

// That guard for every test when PINORA_GUI_STATEMENT_GUARD is 1, else none: test programs
// start with it.
void guardLongGuiStatementsAsConfigured();

// Makes long statements on the GUI thread fail the running test while it lives, also in a
// run that does not guard every test.
class FailOnLongGuiStatements {
public:
    FailOnLongGuiStatements() { failTestsOnLongGuiStatements(); }
    ~FailOnLongGuiStatements() { guardLongGuiStatementsAsConfigured(); }
    FailOnLongGuiStatements(const FailOnLongGuiStatements&) = delete;
    FailOnLongGuiStatements& operator=(const FailOnLongGuiStatements&) = delete;
};

} // namespace pinora::testing
