#pragma once

namespace controls {

// Gives assistive tools what the program's controls mean rather than what they happen to show.
// A combo box is named by its accessible name, or else by its buddy label, and its chosen text
// is its value; the standard interface on Linux names it by the chosen text, so that a screen
// reader never says which field it is. Takes effect for combo boxes asked about from then on;
// call it once the application object exists (calling it again does nothing).
void installAccessibility();

} // namespace controls
