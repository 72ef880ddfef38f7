#pragma once

namespace controls {

// Gives assistive tools what the program's controls mean rather than what they happen to show.
// The program's combo boxes (those with an accessible name, and its own combo classes) are named
// by their accessible name, or else by their buddy label; the chosen item stays readable as the
// selected entry of the list child and as the value. The standard interface on Linux names a
// combo box by its chosen text, so that a screen reader never says which field it is; other combo
// boxes, such as those in Qt's own dialogs, keep it. Takes effect for combo boxes asked about from
// then on; call it once the application object exists (calling it again does nothing).
void installAccessibility();

} // namespace controls
