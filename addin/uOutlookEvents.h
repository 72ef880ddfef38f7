#pragma once

#include "automation/OleServer.h"
#include "automation/OutlookIds.h"

#include <functional>

// Event sinks on the mail client's objects: each attaches to one object it is given and turns the
// events the add-in uses into calls of its handlers. Ids it does not know are ignored.
using automation::ObjectPtr;
using automation::Params;

class TOutlookServer : public automation::OleServer {
  public:
    using automation::OleServer::OleServer;
};

class TOutlookApplication : public TOutlookServer {
  public:
    TOutlookApplication();
    std::function<void(const ObjectPtr& pages)> OnOptionsPagesAdd;

  protected:
    void invokeEvent(int dispId, Params& params) override;
};

class TOutlookExplorers : public TOutlookServer {
  public:
    TOutlookExplorers();
    std::function<void(const ObjectPtr& explorer)> OnNewExplorer;

  protected:
    void invokeEvent(int dispId, Params& params) override;
};

class TOutlookExplorer : public TOutlookServer {
  public:
    TOutlookExplorer();
    std::function<void()> OnActivate;
    std::function<void()> OnSelectionChange;
    std::function<void()> OnClose;

  protected:
    void invokeEvent(int dispId, Params& params) override;
};

class TOutlookInspectors : public TOutlookServer {
  public:
    TOutlookInspectors();
    std::function<void(const ObjectPtr& inspector)> OnNewInspector;

  protected:
    void invokeEvent(int dispId, Params& params) override;
};

class TOutlookInspector : public TOutlookServer {
  public:
    TOutlookInspector();
    std::function<void()> OnClose;

  protected:
    void invokeEvent(int dispId, Params& params) override;
};

class TOutlookCommandBarButton : public TOutlookServer {
  public:
    TOutlookCommandBarButton();
    // The clicked control and the flag that, set, stops the client's own handling.
    std::function<void(const ObjectPtr& control, bool* cancelDefault)> OnClick;

  protected:
    void invokeEvent(int dispId, Params& params) override;
};
