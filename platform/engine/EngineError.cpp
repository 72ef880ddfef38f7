/*
 * Builds an exception that holds an error code and its text.
 */
#include "engine/EngineError.h"

namespace engine {

EngineError::EngineError(int code, const QString& message)
    : std::runtime_error(message.toStdString()), m_code(code), m_message(message) {}

} // namespace engine
