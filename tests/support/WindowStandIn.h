#pragma once

#include "support/TestFolder.h"

// Stands in for the main window: shows the detail lists, gives the typed comments, and logs every
// record event by name with its values, oldest first.
class WindowStandIn : public RecordingHost {
  public:
    void watch(Tdm1& dm);
    QString taskComment;
    QString projectComment;
    QStringList events;
};
