#pragma once

#include "dm/dm.h"

class QWindow;
namespace engine {
class Dataset;
}

// What the projects window needs of the window that opens it; the main window provides it.
class ProjectFormHost {
  public:
    // Saves (or discards) the edit in progress, showing a failure once; true when nothing is left unsaved.
    virtual bool postOrReport(engine::Dataset& ds) = 0;
    virtual void cancelOrReport(engine::Dataset& ds) = 0;
    // Enter saves and Esc discards the task or project being edited; false when nothing was.
    virtual bool DialogKey(int key) = 0;
    virtual void showMessage(const QString& text, MessageKind kind) = 0;
    virtual void copyProjectToScratchpad(qint64 projectId) = 0;
    // The window the projects window stays in front of.
    virtual QWindow* transientParentWindow() const = 0;

  protected:
    ~ProjectFormHost() = default;
};
