// What one kind of menu page does of its own: on loading, on leaving, every frame, and
// which choice Left and Right step through. The menu canvas picks one MenuPage when a
// page is loaded (MenuPageTable) and hands these moments to it; the base class is the
// plain page that has nothing of its own. Pages hold no state: it stays on the canvas.
#pragma once

class MenuCanvas;

// The two arrow buttons of a chooser page and the list they step through.
struct ChoiceArrows {
  bool vehicles;             // the vehicle list, else the track list
  const char16_t* previous;  // the button Left presses
  const char16_t* next;      // the button Right presses
};

class MenuPage {
 public:
  virtual ~MenuPage() = default;

  // The page's template is loaded and the curtain found; a plain page starts frames.
  virtual void onLoaded(MenuCanvas& canvas) const;
  // The page is about to go (before its content is released).
  virtual void onUnload(MenuCanvas& /*canvas*/) const {}
  // Every frame, before the scenes are drawn.
  virtual void onFrame(MenuCanvas& /*canvas*/, float /*frameTimeSeconds*/) const {}
  // The arrows Left and Right press, or null where they only move the focus.
  virtual const ChoiceArrows* choiceArrows() const { return nullptr; }

 protected:
  // A stored choice brought into 0 .. count - 1.
  static int clampIndex(int index, int count);
};

// The page that has nothing of its own: unknown pages, the options page, and
// templates merged over a page (the message box).
const MenuPage& plainMenuPage();
