#include "automation/Variant.h"

#include "automation/Object.h"

namespace automation {
namespace {
// Marked noreturn so that the switch-based conversions need no return after their final call.
[[noreturn]] void mismatch() {
    throw AutomationError(DISP_E_TYPEMISMATCH, QStringLiteral("Type mismatch"));
}
} // namespace

bool Variant::toBool() const {
    switch (type()) {
    case Type::Empty:
        return false;
    case Type::Bool:
        return std::get<bool>(m_v);
    case Type::Int:
        return std::get<qint64>(m_v) != 0;
    case Type::Double:
        return std::get<double>(m_v) != 0;
    case Type::String: {
        // " TRUE " gives true, " 0 " gives false and "2.5" gives true; "yes" raises a mismatch.
        const QString s = std::get<QString>(m_v).trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        bool ok = false;
        const double d = s.toDouble(&ok);
        if (!ok)
            mismatch();
        return d != 0;
    }
    case Type::BoolRef:
        // Reads the flag as it is at the time of the call, not when the Variant was made.
        return *std::get<bool*>(m_v);
    case Type::Object:
        break;
    }
    mismatch();
}

qint64 Variant::toInt() const {
    switch (type()) {
    case Type::Empty:
        return 0;
    case Type::Bool:
        return std::get<bool>(m_v) ? -1 : 0; // as automation writes True
    case Type::Int:
        return std::get<qint64>(m_v);
    case Type::Double:
        // Truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
        return qint64(std::get<double>(m_v));
    case Type::String: {
        bool ok = false;
        const qint64 n = std::get<QString>(m_v).trimmed().toLongLong(&ok);
        if (!ok)
            mismatch();
        return n;
    }
    case Type::BoolRef:
        return *std::get<bool*>(m_v) ? -1 : 0;
    case Type::Object:
        break;
    }
    mismatch();
}

double Variant::toDouble() const {
    if (type() == Type::Double)
        return std::get<double>(m_v);
    if (type() == Type::String) {
        bool ok = false;
        const double d = std::get<QString>(m_v).trimmed().toDouble(&ok);
        if (!ok)
            mismatch();
        return d;
    }
    // Empty, Bool, Int and BoolRef go through toInt, so True gives -1.0; an object raises the
    // mismatch there.
    return double(toInt());
}

QString Variant::toString() const {
    switch (type()) {
    case Type::Empty:
        return {};
    case Type::Bool:
        return std::get<bool>(m_v) ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Int:
        return QString::number(std::get<qint64>(m_v));
    case Type::Double:
        // QString::number uses six significant digits by default: 0.1234567 gives "0.123457".
        return QString::number(std::get<double>(m_v));
    case Type::String:
        return std::get<QString>(m_v);
    case Type::BoolRef:
        return *std::get<bool*>(m_v) ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Object:
        break;
    }
    mismatch();
}

ObjectPtr Variant::toObject() const {
    // A null object reference also raises "Object required", since isObject checks for null.
    if (!isObject())
        throw AutomationError(CTL_E_OBJECTREQUIRED, QStringLiteral("Object required"));
    return std::get<ObjectPtr>(m_v);
}

bool* Variant::boolRef() const {
    return type() == Type::BoolRef ? std::get<bool*>(m_v) : nullptr;
}

} // namespace automation
