#pragma once

#include "automation/Object.h"
#include "automation/OutlookIds.h"

#include <functional>
#include <memory>
#include <vector>

// The mail client's object model as a host supplies it: the application with its explorer and
// inspector windows, their selections and items, the command bars with their controls, and the
// events of each. Hosts build and drive it (open and close windows, select, click); add-ins reach
// it only by member name.
namespace automation::outlook {

// An object that can be told to refuse a member, as the client does when a property cannot be read.
class HostObject : public Object {
  public:
    void refuse(const QString& member, const QString& message, HResult code = DISP_E_EXCEPTION);
    void allow(const QString& member);

    Variant get(const QString& member, const Params& index = {}) final;
    void put(const QString& member, const Variant& value) final;
    Variant call(const QString& member, const Params& args = {}, const NamedArgs& named = {}) final;

  protected:
    virtual Variant doGet(const QString& member, const Params& index);
    virtual void doPut(const QString& member, const Variant& value);
    virtual Variant doCall(const QString& member, const Params& args, const NamedArgs& named);

  private:
    void check(const QString& member) const;
    struct Refusal {
        QString member;
        QString message;
        HResult code;
    };
    std::vector<Refusal> m_refusals;
};

// An object made of named values and methods: items, editors' documents, ranges.
class Expando : public HostObject {
  public:
    using Method = std::function<Variant(const Params&, const NamedArgs&)>;
    static std::shared_ptr<Expando> make() { return std::make_shared<Expando>(); }
    void setProperty(const QString& name, const Variant& value);
    void setMethod(const QString& name, Method method);
    Variant property(const QString& name) const;

  protected:
    Variant doGet(const QString& member, const Params& index) override;
    void doPut(const QString& member, const Variant& value) override;
    Variant doCall(const QString& member, const Params& args, const NamedArgs& named) override;

  private:
    std::vector<std::pair<QString, Variant>> m_props;
    std::vector<std::pair<QString, Method>> m_methods;
};

// A mail item with its subject and body text.
std::shared_ptr<Expando> makeMailItem(const QString& subject, const QString& body);
// The document of an HTML editor: Selection.createRange().text is the selected text,
// body.createTextRange().text the whole text.
std::shared_ptr<Expando> makeHtmlDocument(const QString& selectedText, const QString& wholeText);
// A word processor's document: Content.Text is the whole text.
std::shared_ptr<Expando> makeWordDocument(const QString& wholeText);

class CommandBarControls;

class CommandBarControl : public HostObject {
  public:
    CommandBarControl(int type, bool temporary);
    bool supports(const QUuid& iid) const override;
    ConnectionPoint* findConnectionPoint(const QUuid& eventIid) override;

    int type() const { return m_type; }
    bool temporary() const { return m_temporary; }
    QString caption() const { return m_caption; }
    QString tag() const { return m_tag; }
    bool enabled() const { return m_enabled; }
    bool beginGroup() const { return m_beginGroup; }
    void setCaption(const QString& caption) { m_caption = caption; }
    // The controls of a popup; null for a button.
    std::shared_ptr<CommandBarControls> controls() const { return m_controls; }
    int clickSinkCount() const { return m_click.sinkCount(); }

    // A click by the user: raises Click(control, CancelDefault) on an enabled button. Returns
    // false when the control cannot be clicked (a popup or a disabled button).
    bool click();

  protected:
    Variant doGet(const QString& member, const Params& index) override;
    void doPut(const QString& member, const Variant& value) override;

  private:
    int m_type;
    bool m_temporary;
    QString m_caption;
    QString m_tag;
    bool m_enabled = true;
    bool m_beginGroup = false;
    std::shared_ptr<CommandBarControls> m_controls;
    ConnectionPoint m_click{*this, DIID_CommandBarButtonEvents};
};

class CommandBarControls : public HostObject {
  public:
    const std::vector<std::shared_ptr<CommandBarControl>>& items() const { return m_items; }
    std::shared_ptr<CommandBarControl> add(int type, bool temporary);
    // The first control with this caption, or null.
    std::shared_ptr<CommandBarControl> find(const QString& caption) const;

  protected:
    Variant doGet(const QString& member, const Params& index) override;
    Variant doCall(const QString& member, const Params& args, const NamedArgs& named) override;

  private:
    std::vector<std::shared_ptr<CommandBarControl>> m_items;
};

class CommandBar : public HostObject {
  public:
    explicit CommandBar(const QString& name);
    QString name() const { return m_name; }
    std::shared_ptr<CommandBarControls> controls() const { return m_controls; }

  protected:
    Variant doGet(const QString& member, const Params& index) override;

  private:
    QString m_name;
    std::shared_ptr<CommandBarControls> m_controls = std::make_shared<CommandBarControls>();
};

class CommandBars : public HostObject {
  public:
    // A window's bars: "Standard" unless told otherwise.
    explicit CommandBars(const QStringList& names = {QStringLiteral("Standard")});
    std::shared_ptr<CommandBar> bar(const QString& name) const;

  protected:
    Variant doGet(const QString& member, const Params& index) override;

  private:
    std::vector<std::shared_ptr<CommandBar>> m_bars;
};

class Application;

// What explorers and inspectors share: the command bars, a window handle and the window's events.
class WindowObject : public HostObject {
  public:
    WindowObject(const QUuid& iid, const QUuid& eventIid);
    bool supports(const QUuid& iid) const override;
    ConnectionPoint* findConnectionPoint(const QUuid& eventIid) override;
    WindowHandle window() override;

    void setWindow(WindowHandle handle) { m_window = handle; }
    std::shared_ptr<CommandBars> commandBars() const { return m_bars; }
    void setCommandBars(std::shared_ptr<CommandBars> bars) { m_bars = std::move(bars); }
    int sinkCount() const { return m_events.sinkCount(); }
    bool isOpen() const { return m_open; }
    // Raises any event of the window's event interface, known to the add-in or not.
    void raise(int dispId, Params params = {});
    // Raises Close and leaves the application's list of windows.
    void close();

  protected:
    Variant doGet(const QString& member, const Params& index) override;
    virtual void closed() = 0;

  private:
    QUuid m_iid;
    WindowHandle m_window = 0;
    std::shared_ptr<CommandBars> m_bars = std::make_shared<CommandBars>();
    ConnectionPoint m_events;
    bool m_open = true;
};

class Explorer : public WindowObject {
  public:
    explicit Explorer(Application& app);
    // Raises Activate.
    void activate();
    // Sets the selected items and raises SelectionChange.
    void select(const std::vector<Variant>& items);

  protected:
    Variant doGet(const QString& member, const Params& index) override;
    void closed() override;

  private:
    Application* m_app;
    std::shared_ptr<Expando> m_selection;
    std::vector<Variant> m_items;
};

class Inspector : public WindowObject {
  public:
    Inspector(Application& app, Variant item);
    Variant currentItem() const { return m_item; }
    // The editors the inspector offers: an object, or empty for none.
    void setHtmlEditor(Variant document) { m_html = std::move(document); }
    void setWordEditor(Variant document) { m_word = std::move(document); }

  protected:
    Variant doGet(const QString& member, const Params& index) override;
    void closed() override;

  private:
    Application* m_app;
    Variant m_item;
    Variant m_html;
    Variant m_word;
};

// Explorers and Inspectors: counted from 1, raising New... when a window opens.
template <class W> class WindowCollection : public HostObject {
  public:
    WindowCollection(const QUuid& iid, const QUuid& eventIid) : m_iid(iid), m_events(*this, eventIid) {}
    bool supports(const QUuid& iid) const override { return iid == m_iid || HostObject::supports(iid); }
    ConnectionPoint* findConnectionPoint(const QUuid& eventIid) override {
        return eventIid == m_events.eventInterface() ? &m_events : nullptr;
    }
    const std::vector<std::shared_ptr<W>>& items() const { return m_items; }
    int sinkCount() const { return m_events.sinkCount(); }
    // Adds a window that is open already, raising nothing (the state before a connection).
    void addSilently(std::shared_ptr<W> w) { m_items.push_back(std::move(w)); }
    void add(std::shared_ptr<W> w) {
        m_items.push_back(w);
        Params p{Variant(w)};
        m_events.fire(0xF001, p);
    }
    void remove(const W* w) {
        std::erase_if(m_items, [w](const std::shared_ptr<W>& x) { return x.get() == w; });
    }
    void raise(int dispId, Params params = {}) { m_events.fire(dispId, params); }

  protected:
    Variant doGet(const QString& member, const Params& index) override;

  private:
    QUuid m_iid;
    std::vector<std::shared_ptr<W>> m_items;
    ConnectionPoint m_events;
};

using Explorers = WindowCollection<Explorer>;
using Inspectors = WindowCollection<Inspector>;

// The page list that the options dialog offers add-ins.
class PropertyPages : public HostObject {
  public:
    bool supports(const QUuid& iid) const override;
    const QList<QPair<QString, QString>>& pages() const { return m_pages; } // ProgID, title

  protected:
    Variant doGet(const QString& member, const Params& index) override;
    Variant doCall(const QString& member, const Params& args, const NamedArgs& named) override;

  private:
    QList<QPair<QString, QString>> m_pages;
};

class Application : public HostObject {
  public:
    Application();
    bool supports(const QUuid& iid) const override;
    ConnectionPoint* findConnectionPoint(const QUuid& eventIid) override;

    std::shared_ptr<Explorers> explorers() const { return m_explorers; }
    std::shared_ptr<Inspectors> inspectors() const { return m_inspectors; }
    // Opens a window, raising NewExplorer or NewInspector (nothing when silently, as for windows
    // that were open before an add-in connected).
    std::shared_ptr<Explorer> openExplorer(bool silently = false);
    std::shared_ptr<Inspector> openInspector(Variant item, bool silently = false);
    // The inspector last opened or activated that is still open.
    std::shared_ptr<Inspector> activeInspector() const;
    void setActiveInspector(const std::shared_ptr<Inspector>& inspector) { m_active = inspector; }
    int sinkCount() const { return m_events.sinkCount(); }
    // Raises OptionsPagesAdd with the pages; returns them.
    std::shared_ptr<PropertyPages> showOptions();
    void raise(int dispId, Params params = {}) { m_events.fire(dispId, params); }

  protected:
    Variant doGet(const QString& member, const Params& index) override;

  private:
    std::shared_ptr<Explorers> m_explorers;
    std::shared_ptr<Inspectors> m_inspectors;
    std::weak_ptr<Inspector> m_active;
    ConnectionPoint m_events{*this, DIID_ApplicationEvents};
};

} // namespace automation::outlook
