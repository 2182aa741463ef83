// A small program on the real application framework that relaunches itself: started
// without a page it runs a few frames and then relaunches with "ARG:second"; the second
// instance just runs until it is closed. Started with "ARG:race hops N" it waits for a
// key, then hops through N further instances ("ARG:race hopping N-1" ... "ARG:race
// hopping 0", each relaunching after a few frames); the last one runs until it is closed.
// These are race pages so that no page template is looked for (a desktop run would stop
// at the missing file's message box). The end-to-end tests watch the processes and, on a
// desktop, where their windows appear.
#include <cstdlib>
#include <string>

#include "platform/System.h"
#include "shell/Application.h"
#include "shell/Canvas.h"

namespace {

// The number after the page words of this run's command line ("ARG:race hopping 3"), or -1.
int hopsLeft(const char16_t* word) {
  os::WString page;
  if (!Application::pageArgument(os::commandLine(), page) || page.rfind(word, 0) != 0) return -1;
  return std::atoi(os::toUtf8(os::WStringView(page).substr(std::char_traits<char16_t>::length(word))).c_str());
}

class ProbeCanvas : public Canvas {
 public:
  explicit ProbeCanvas(Application* app) : Canvas(app->title().c_str(), true), app_(app) {}
  // The application then asks for the page template "<prefix><page>.properties"; the
  // probe has none, but the canvas keeps the requested name.
  void onCreated() override { resume(); }
  void update(float) override {
    ++frames_;
    if (pageName() == u"KS.cover.properties" && frames_ == 5) app_->relaunch(app_->handle(), u"ARG:second");
    const int hopping = hopsLeft(u"race hopping ");
    if (hopping > 0 && frames_ == 5) hop(hopping - 1);
  }
  void onKey(uint32_t message, uint32_t virtualKey) override {
    Canvas::onKey(message, virtualKey);
    const int hops = hopsLeft(u"race hops ");
    if (message == os::WM_KEYUP && hops > 0 && !hopped_) hop(hops - 1);
  }

 private:
  void hop(int left) {
    hopped_ = true;
    app_->relaunch(app_->handle(), os::format(u"ARG:race hopping %d", left));
  }
  Application* app_;
  int frames_ = 0;
  bool hopped_ = false;
};

class ProbeApp : public Application {
 public:
  ProbeApp() : Application(u"Relaunch Probe", u"KS.") {}
  Canvas* createRaceCanvas(Application* owner, bool) override { return new ProbeCanvas(owner); }
  Canvas* createMenuCanvas(Application* owner) override { return new ProbeCanvas(owner); }
};

}  // namespace

int main() {
  int exitCode;
  {
    ProbeApp app;
    exitCode = app.run(0.0f);
  }
  os::logEvent("exit", os::format(u"%d", exitCode));
  return exitCode;
}
