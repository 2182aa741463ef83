// The entry of the game program: build the application, run it, report the exit code.
// A host that runs every page in one process (the browser) has the next page's run
// queued when a run ends; it starts here, as a relaunched process would, from a fresh
// application object and fresh shell state.
#include "platform/PageRuns.h"
#include "platform/System.h"
#include "shell/Shell.h"
#include "shell/game/GameApp.h"

int main() {
  int exitCode;
  do {
    shellState() = ShellState();
    {
      GameApp app(u"Kestrune - Daduze");
      exitCode = app.run(6.0f);
    }
    os::logEvent("exit", os::format(u"%d", exitCode));
  } while (os::startNextPageRun());
  return exitCode;
}
