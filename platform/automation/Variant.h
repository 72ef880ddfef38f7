#pragma once

#include <QString>

#include <memory>
#include <variant>
#include <vector>

namespace automation {

class Object;
using ObjectPtr = std::shared_ptr<Object>;

// A value passed by late binding: nothing, a flag, a number, a text, an object, or a flag the
// callee may change (a by-reference parameter of an event).
class Variant {
  public:
    enum class Type { Empty, Bool, Int, Double, String, Object, BoolRef };

    Variant() = default;
    Variant(bool v) : m_v(v) {}
    Variant(int v) : m_v(qint64(v)) {}
    Variant(qint64 v) : m_v(v) {}
    Variant(double v) : m_v(v) {}
    Variant(const QString& v) : m_v(v) {}
    Variant(const char* v) : m_v(QString::fromUtf8(v)) {}
    Variant(ObjectPtr v) : m_v(std::move(v)) {}
    template <class T, class = std::enable_if_t<std::is_base_of_v<Object, T>>>
    Variant(std::shared_ptr<T> v) : m_v(ObjectPtr(std::move(v))) {}
    static Variant byRef(bool* flag) {
        Variant v;
        v.m_v = flag;
        return v;
    }

    Type type() const { return Type(m_v.index()); }
    bool isEmpty() const { return type() == Type::Empty; }
    // An object that is there; an empty object reference counts as none, as Nothing does.
    bool isObject() const { return type() == Type::Object && std::get<ObjectPtr>(m_v) != nullptr; }

    // Conversions as a late-bound caller sees them; a value that cannot convert raises a type
    // mismatch.
    bool toBool() const;
    qint64 toInt() const;
    double toDouble() const;
    QString toString() const;
    ObjectPtr toObject() const; // raises "Object required" for anything but an object
    bool* boolRef() const;      // null unless BoolRef

  private:
    std::variant<std::monostate, bool, qint64, double, QString, ObjectPtr, bool*> m_v;
};

using Params = std::vector<Variant>;

struct NamedArg {
    QString name;
    Variant value;
};
using NamedArgs = std::vector<NamedArg>;

} // namespace automation
