#pragma once

// While it lives, every box of the program is answered by script instead of shown. A box the test
// never took (by reading and clearing the shown boxes) fails the test when it goes.
class ScriptedDialogs {
  public:
    ScriptedDialogs();
    ~ScriptedDialogs();
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;
};
