/*
 * Turns the mail client's events into calls of the std::function handlers on the sink classes.
 * Each constructor passes its object's class id, interface id and event interface id to the
 * OleServer base. invokeEvent then receives each event by dispatch id, picks out the ones it
 * handles, and calls the bound handler through fire, with any object parameter taken out by
 * objectParam.
 */
#include "uOutlookEvents.h"

using namespace automation::outlook;
using automation::Variant;

namespace {
// Returns parameter i as an object, or null when there are fewer parameters or it holds no object;
// e.g. a NewExplorer event without parameters gives the handler a null explorer.
ObjectPtr objectParam(const Params& params, size_t i) {
    return i < params.size() && params[i].isObject() ? params[i].toObject() : nullptr;
}

// A handler that is not bound, or an event raised after the handler's owner went, does nothing.
template <class F, class... A> void fire(const F& handler, A&&... args) {
    // An empty std::function is skipped, so an unbound event is dropped instead of throwing
    // std::bad_function_call.
    if (handler)
        handler(std::forward<A>(args)...);
}
} // namespace

TOutlookApplication::TOutlookApplication()
    : TOutlookServer({CLASS_Application, IID_Application, DIID_ApplicationEvents}) {}

void TOutlookApplication::invokeEvent(int dispId, Params& params) {
    if (dispId == DISPID_OptionsPagesAdd)
        fire(OnOptionsPagesAdd, objectParam(params, 0));
}

TOutlookExplorers::TOutlookExplorers()
    : TOutlookServer({CLASS_Explorers, IID_Explorers, DIID_ExplorersEvents}) {}

void TOutlookExplorers::invokeEvent(int dispId, Params& params) {
    if (dispId == DISPID_NewExplorer)
        fire(OnNewExplorer, objectParam(params, 0));
}

TOutlookExplorer::TOutlookExplorer() : TOutlookServer({CLASS_Explorer, IID_Explorer, DIID_ExplorerEvents}) {}

// These three handlers take no arguments, so the parameters are not read.
void TOutlookExplorer::invokeEvent(int dispId, Params&) {
    switch (dispId) {
    case DISPID_ExplorerActivate:
        fire(OnActivate);
        break;
    case DISPID_SelectionChange:
        fire(OnSelectionChange);
        break;
    case DISPID_Close:
        fire(OnClose);
        break;
    default:
        break;
    }
}

TOutlookInspectors::TOutlookInspectors()
    : TOutlookServer({CLASS_Inspectors, IID_Inspectors, DIID_InspectorsEvents}) {}

void TOutlookInspectors::invokeEvent(int dispId, Params& params) {
    if (dispId == DISPID_NewInspector)
        fire(OnNewInspector, objectParam(params, 0));
}

TOutlookInspector::TOutlookInspector()
    : TOutlookServer({CLASS_Inspector, IID_Inspector, DIID_InspectorEvents}) {}

void TOutlookInspector::invokeEvent(int dispId, Params&) {
    if (dispId == DISPID_Close)
        fire(OnClose);
}

TOutlookCommandBarButton::TOutlookCommandBarButton()
    : TOutlookServer({CLASS_CommandBarButton, IID_CommandBarButton, DIID_CommandBarButtonEvents}) {}

void TOutlookCommandBarButton::invokeEvent(int dispId, Params& params) {
    if (dispId != DISPID_Click)
        return;
    bool ignored = false;
    // The handler always gets a writable flag: the client's by-reference second parameter when it
    // is present, else a local whose value is discarded when this returns.
    bool* cancel = params.size() > 1 && params[1].boolRef() ? params[1].boolRef() : &ignored;
    fire(OnClick, objectParam(params, 0), cancel);
}
